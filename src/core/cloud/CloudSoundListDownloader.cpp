/*
 * Fetches the category list, then the sounds of each category, into the MoodConfig, reusing one
 * reply buffer for every request. Run clears the config's cloud data only after the categories
 * arrive, so a failed fetch keeps the earlier lists. m_mutex guards the error text and pairs with
 * m_wake, so Stop wakes a retry pause at once. Each request also receives m_abort. The finish
 * event's success depends only on the category fetch.
 */
#include "core/cloud/CloudSoundListDownloader.h"

#include <curl/curl.h>

#include <chrono>
#include <cstring>
#include <new>
#include <vector>

#include "core/base/Log.h"
#include "core/cloud/CloudEvents.h"
#include "core/cloud/CloudReplies.h"
#include "core/cloud/CloudService.h"
#include "core/cloud/LibCurlHelper.h"
#include "core/sound/MoodConfig.h"

namespace k9 {

// The nothrow form gives null instead of throwing when memory is short, and the body then leaves
// m_bufferSize at 0.
CCloudSoundListDownloader::CCloudSoundListDownloader(MoodConfig* config)
    : m_config(config), m_buffer(new (std::nothrow) char[cloud::kListBufferSize]) {
    // Without a buffer every request fails, and the page offers its retry link.
    m_bufferSize = m_buffer ? cloud::kListBufferSize : 0;
}

CCloudSoundListDownloader::~CCloudSoundListDownloader() { Stop(); }

void CCloudSoundListDownloader::SetRetry(int attempts, int pauseMs) {
    // Example: SetRetry(0, -5) gives 1 attempt and no pause.
    m_attempts = attempts < 1 ? 1 : attempts;
    m_pauseMs = pauseMs < 0 ? 0 : pauseMs;
}

QString CCloudSoundListDownloader::ErrorText() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_error;
}

void CCloudSoundListDownloader::SetError(const QString& text) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_error = text;
}

void CCloudSoundListDownloader::OnStopRequested() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Setting the flag under the mutex means Pause cannot test it, then start waiting after
        // the notify and miss the wake-up.
        m_abort = true;
    }
    m_wake.notify_all();
}

bool CCloudSoundListDownloader::Pause(int ms) {
    std::unique_lock<std::mutex> lock(m_mutex);
    // The predicate returns at once when a stop was already requested and guards against spurious
    // wake-ups.
    m_wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_abort.load(); });
    return !m_abort.load();
}

bool CCloudSoundListDownloader::FetchCategories(void* out) {
    auto* categories = static_cast<std::vector<cloud::SoundCategory>*>(out);
    // The buffer is shared by every request, so it is cleared before each one.
    if (m_bufferSize > 0) std::memset(m_buffer.get(), 0, static_cast<size_t>(m_bufferSize));
    const std::string url = cloud::EndpointUrl(cloud::kCategoriesPath);
    // With no buffer, n is -1, so ParseReply reports kFetchFailed and the error text says the
    // fetch failed.
    const int n = m_bufferSize > 0 ? CLibCurlHelper::HttpPost(url.c_str(), nullptr, m_buffer.get(),
                                                              m_bufferSize, curl_easy_init(), &m_abort)
                                   : -1;
    const cloud::Reply reply = cloud::ParseReply(m_buffer.get(), n);
    switch (reply.status) {
        case cloud::Reply::kFetchFailed:
            SetError(QStringLiteral("从服务器获取特效分类失败"));
            return false;
        case cloud::Reply::kNotJson:
            SetError(QStringLiteral("解析json数据失败"));
            return false;
        case cloud::Reply::kRefused:
            SetError(reply.message);
            return false;
        case cloud::Reply::kOk:
            break;
    }
    *categories = cloud::ReadSoundCategories(reply.data);
    return true;
}

bool CCloudSoundListDownloader::FetchSounds(int categoryId, int index) {
    if (m_bufferSize > 0) std::memset(m_buffer.get(), 0, static_cast<size_t>(m_bufferSize));
    const std::string url = cloud::EndpointUrl(cloud::kSoundsPath);
    // Example: category 12 posts the body "categoryId=12".
    const std::string body = "categoryId=" + std::to_string(categoryId);
    const int n = m_bufferSize > 0 ? CLibCurlHelper::HttpPost(url.c_str(), body.c_str(), m_buffer.get(),
                                                              m_bufferSize, curl_easy_init(), &m_abort)
                                   : -1;
    const cloud::Reply reply = cloud::ParseReply(m_buffer.get(), n);
    if (reply.status != cloud::Reply::kOk) {
        // Never shown: a category that stays unreachable simply stays empty.
        const char* why = reply.status == cloud::Reply::kFetchFailed ? "从服务器获取分类中的特效失败"
                          : reply.status == cloud::Reply::kNotJson ? "解析JSON数据失败"
                                                                   : nullptr;
        K9_FAIL("category %d: %s", categoryId, why ? why : qUtf8Printable(reply.message));
        return false;
    }
    // index is the MoodConfig slot returned by AddCloudCategory, not the service's id.
    for (const SoundItem& item : cloud::ReadCategorySounds(reply.data))
        m_config->AppendCloudItem(index, item);
    return true;
}

void CCloudSoundListDownloader::Run() {
    m_success = false;
    SetError(QString());
    m_categoryIds.clear();
    std::vector<cloud::SoundCategory> categories;
    const bool fetched = FetchCategories(&categories);
    if (fetched) {
        // Cleared only here, after a successful category fetch, so a failed fetch leaves the
        // previous cloud lists in place.
        m_config->ClearCloud();
        for (const cloud::SoundCategory& c : categories) {
            if (m_abort) break;
            const int index = m_config->AddCloudCategory(
                QString::fromUtf8(c.name.data(), static_cast<qsizetype>(c.name.size())));
            // A category that MoodConfig refuses (negative index) gets no id slot and no sound
            // fetch.
            if (index < 0) continue;
            // The vector grows to the highest index seen, and slots of skipped indexes stay 0.
            // Example: if index 4 comes first, the size becomes 5 and ids[4] holds the service id.
            if (m_categoryIds.size() < size_t(index) + 1) m_categoryIds.resize(size_t(index) + 1, 0);
            m_categoryIds[size_t(index)] = c.id;
            // With 3 attempts and a 1000 ms pause, the order is fetch, pause, fetch, pause, fetch.
            // A success ends the loop early, and a stop ends both the pause and the loop.
            for (int attempt = 0; attempt < m_attempts && !m_abort; ++attempt) {
                if (attempt > 0 && !Pause(m_pauseMs)) break;
                if (FetchSounds(c.id, index)) break;
            }
        }
    }
    // This reflects the categories only, so a stop that comes after they arrived still leaves it
    // true.
    m_success = fetched;
    if (m_abort || !m_raiseEvent) return;
    auto event = std::make_unique<EventThreadCloudSoundFinishEvent>();
    event->downloader = this;
    event->success = fetched ? 1 : 0;
    // Holds only the category error, because FetchSounds logs its failures instead of calling
    // SetError.
    event->error = ErrorText();
    NotifyCenter::Instance().FireAsync(std::move(event));
}

}  // namespace k9
