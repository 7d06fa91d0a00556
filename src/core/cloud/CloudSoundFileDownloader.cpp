/*
 * Runs one file download on the worker thread and reports back through the notify centre. Run sets
 * m_success and m_error first. Then, unless the worker was stopped or the event is switched off,
 * it copies the item's id and name, the target path, the button and the follow-up into an event
 * fired asynchronously. MakeDownloadedSoundItem builds the record kept for a finished download.
 */
#include "core/cloud/CloudSoundFileDownloader.h"

#include <curl/curl.h>

#include <QFile>
#include <memory>

#include "core/base/Log.h"
#include "core/cloud/CloudEvents.h"
#include "core/cloud/LibCurlHelper.h"

namespace k9 {

CCloudSoundFileDownloader::CCloudSoundFileDownloader(const SoundItem& item, const QString& targetPath,
                                                     int buttonId, int followUp)
    : m_item(item), m_path(targetPath), m_buttonId(buttonId), m_followUp(followUp) {}

CCloudSoundFileDownloader::~CCloudSoundFileDownloader() { Stop(); }

void CCloudSoundFileDownloader::Run() {
    m_success = false;
    m_error.clear();
    // Only cloud items carry a URL in Path(); any other kind fails without making a request.
    if (m_item.kind != SoundKind::Cloud) {
        m_error = QStringLiteral("错误的参数");
    } else {
        const QByteArray url = m_item.Path().toUtf8();
        // Only a result of 1 counts as success. Passing m_abort lets Stop cut the transfer short.
        if (CLibCurlHelper::HttpGetFile(m_path, curl_easy_init(), url.constData(), kMaxSoundBytes,
                                        &m_abort) == 1) {
            m_success = true;
        } else {
            // A partial download never reaches the target name, so a file there is an earlier
            // complete copy of this sound (still in the lists and favourites): it stays.
            m_error = QStringLiteral("下载文件失败");
        }
    }
    // Both results are set before this return, so a caller that waits for the worker instead of
    // taking the event still reads them.
    if (m_abort || !m_raiseEvent) return;
    auto event = std::make_unique<EventCloudSoundFileReady>();
    event->downloader = this;
    event->cloudId = m_item.cloudId;
    event->buttonId = m_buttonId;
    event->path = m_path;
    event->name = m_item.Name();
    event->followUp = m_followUp;
    event->success = m_success ? 1 : 0;
    event->error = m_error;
    NotifyCenter::Instance().FireAsync(std::move(event));
}

SoundItem MakeDownloadedSoundItem(const QString& name, const QString& path, int cloudId) {
    SoundItem item = SoundItem::Make(SoundKind::LocalFile, name, path);
    item.hotkey = 0;
    item.cloudId = cloudId;
    return item;
}

}  // namespace k9
