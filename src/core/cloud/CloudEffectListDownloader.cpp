/*
 * Fetches the cloud effect list on a worker thread by a POST into a fixed-size buffer, then sorts
 * the reply into one of four outcomes. It posts a finish event that points at the parsed list.
 */
#include "core/cloud/CloudEffectListDownloader.h"

#include <curl/curl.h>

#include <cstring>
#include <new>

#include "core/cloud/CloudEvents.h"
#include "core/cloud/CloudReplies.h"
#include "core/cloud/CloudService.h"
#include "core/cloud/LibCurlHelper.h"

namespace k9 {

CCloudEffectListDownloader::CCloudEffectListDownloader()
    : m_buffer(new (std::nothrow) char[cloud::kListBufferSize]) {
    m_bufferSize = m_buffer ? cloud::kListBufferSize : 0;
}

CCloudEffectListDownloader::~CCloudEffectListDownloader() { Stop(); }

void CCloudEffectListDownloader::Run() {
    m_list.clear();
    m_error.clear();
    m_success = false;
    int n = -1;
    if (m_bufferSize > 0) {
        // Zeroed before each run so the new reply is followed by zeros, never by bytes from an
        // earlier one.
        std::memset(m_buffer.get(), 0, static_cast<size_t>(m_bufferSize));
        const std::string url = cloud::EndpointUrl(cloud::kEffectListPath);
        n = CLibCurlHelper::HttpPost(url.c_str(), cloud::kEffectListBody, m_buffer.get(), m_bufferSize,
                                     curl_easy_init(), &m_abort);
    }
    const cloud::Reply reply = cloud::ParseReply(m_buffer.get(), n);
    switch (reply.status) {
        case cloud::Reply::kFetchFailed:
            m_error = QStringLiteral("从服务器获取云音效列表失败");
            break;
        case cloud::Reply::kNotJson:
            m_error = QStringLiteral("解析json数据失败");
            break;
        case cloud::Reply::kRefused:
            // The service's own message text is shown as the error.
            m_error = reply.message;
            break;
        case cloud::Reply::kOk:
            m_list = cloud::ReadEffectList(reply.data);
            m_success = true;
            break;
    }
    // A stop request or SetRaiseEvent(false) ends the run without notifying. The event carries a
    // pointer to m_list rather than a copy, so the list is read from this object.
    if (m_abort || !m_raiseEvent) return;
    auto event = std::make_unique<EventThreadCloudEffectFinishEvent>();
    event->downloader = this;
    event->list = &m_list;
    event->success = m_success ? 1 : 0;
    event->error = m_error;
    NotifyCenter::Instance().FireAsync(std::move(event));
}

}  // namespace k9
