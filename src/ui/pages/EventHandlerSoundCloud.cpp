// Cloud sounds on the sound pads: the list worker that fills the cloud pages, the file workers that
// fetch a cloud sound the first time it is played, added to the favourites or loaded into the card,
// and what the page does when they end.
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

#include "core/base/Log.h"
#include "core/cloud/CloudEvents.h"
#include "core/cloud/CloudFiles.h"
#include "core/cloud/CloudSoundFileDownloader.h"
#include "core/cloud/CloudSoundListDownloader.h"
#include "core/sound/MoodConfig.h"
#include "core/sound/SoundEvents.h"
#include "ui/controls/CTipWnd.h"
#include "ui/pages/EventHandlerSound.h"

namespace k9 {

namespace {
// Looks texts up under the same context string that the QT_TRANSLATE_NOOP markers below use, so
// each marked text finds its translation.
QString Tr(const char* text) { return QCoreApplication::translate("k9::CEventHandlerSound", text); }
// Milliseconds passed to each worker's Stop, both for the list worker and for the file workers.
constexpr int kStopMs = 100;
}  // namespace

// Routes the two worker-end events from NotifyCenter to this page: the end of a list download and
// the end of a file download.
void CEventHandlerSound::SubscribeCloud() {
    NotifyCenter& nc = NotifyCenter::Instance();
    nc.Subscribe<EventThreadCloudSoundFinishEvent>(
        this, [this](const EventThreadCloudSoundFinishEvent& e) { OnCloudSoundFinish(e); });
    nc.Subscribe<EventCloudSoundFileReady>(
        this, [this](const EventCloudSoundFileReady& e) { OnCloudSoundReady(e); });
}

// Returns false without starting anything while fetching is off or no mood config is linked.
// Passing false to StopCloudWorkers replaces only an earlier list worker, so file downloads still
// under way keep running. When Start fails the worker is dropped, so m_listDownloader is non-null
// only while a started list worker exists.
bool CEventHandlerSound::StartCloudListDownload() {
    if (!m_links.fetchCloud || !m_links.mood) return false;
    StopCloudWorkers(false);
    m_listDownloader = std::make_unique<CCloudSoundListDownloader>(m_links.mood);
    if (!m_listDownloader->Start()) {
        K9_FAIL("cannot start the cloud sound list download");
        m_listDownloader.reset();
        return false;
    }
    return true;
}

// The list worker is always stopped and dropped. File workers go only when files is true; each one
// is stopped before the list is cleared.
void CEventHandlerSound::StopCloudWorkers(bool files) {
    if (m_listDownloader) {
        m_listDownloader->Stop(kStopMs);
        m_listDownloader.reset();
    }
    if (!files) return;
    for (auto& worker : m_fileDownloaders) worker->Stop(kStopMs);
    m_fileDownloaders.clear();
}

// A second request for the same pad is ignored while downloadState is nonzero. The state is set to
// 1 before the worker starts and goes back to 0 when Start fails, so a later click can try again.
void CEventHandlerSound::DownloadCloudSound(const SoundItem& item, int buttonId, CloudFollowUp followUp) {
    if (item.kind != SoundKind::Cloud || item.downloadState != 0 || !m_links.mood) return;
    if (!cloud::MakeCloudSoundFolder(m_links.dataFolder)) {
        K9_FAIL("cannot make the cloud sound folder in %s", qUtf8Printable(m_links.dataFolder));
        ShowTip(buttonId, Tr(QT_TRANSLATE_NOOP("k9::CEventHandlerSound", "下载文件失败")));
        return;
    }
    const QString path = cloud::CloudSoundFilePath(m_links.dataFolder, item, m_links.mood);
    auto worker = std::make_unique<CCloudSoundFileDownloader>(item, path, buttonId, int(followUp));
    // Reverses the id layout of BuildCloudPages, where page k starts at kCloudFirst +
    // kCloudPerCategory * k. An id two pages past kCloudFirst therefore gives category 2.
    const int category = (buttonId - kCloudFirst) / kCloudPerCategory;
    m_links.mood->SetCloudDownloadState(category, buttonId % kCloudPerCategory, 1);
    if (QFileInfo::exists(path)) {
        // The player may still hold the old copy open. The copy itself stays until the new one has
        // arrived whole and takes its name: a failed download must not cost the sound it had.
        m_session.ReleasePlayer();
    }
    if (!worker->Start()) {
        K9_FAIL("cannot start the download of cloud sound %d", item.cloudId);
        m_links.mood->SetCloudDownloadState(category, buttonId % kCloudPerCategory, 0);
        return;
    }
    K9_TRACE("downloading cloud sound %d for pad %d", item.cloudId, buttonId);
    // The list now owns the worker. OnCloudSoundReady finds it again by comparing raw pointers
    // with e.downloader.
    m_fileDownloaders.push_back(std::move(worker));
}

void CEventHandlerSound::OnCloudSoundFinish(const EventThreadCloudSoundFinishEvent& e) {
    // Events from a list worker that has already been replaced or dropped are ignored here.
    if (!m_listDownloader || e.downloader != m_listDownloader.get()) return;
    const bool ok = e.success != 0;
    if (!ok) K9_TRACE("cloud sound list: %s", qUtf8Printable(e.error));
    // The worker is dropped before OnCloudListFinished runs, so that handler sees no list worker.
    StopCloudWorkers(false);
    OnCloudListFinished(ok);
}

void CEventHandlerSound::OnCloudSoundReady(const EventCloudSoundFileReady& e) {
    const auto it = std::find_if(m_fileDownloaders.begin(), m_fileDownloaders.end(),
                                 [&](const auto& w) { return w.get() == e.downloader; });
    // The state is cleared to 0 first and raised to 2 only on success. Error tips appear only for
    // the pad that is playing or whose menu was opened last.
    if (it == m_fileDownloaders.end()) return;  // not ours, or already dropped
    const int category = (e.buttonId - kCloudFirst) / kCloudPerCategory;
    const int index = e.buttonId % kCloudPerCategory;
    MoodConfig* mood = m_links.mood;
    mood->SetCloudDownloadState(category, index, 0);
    const bool watched = e.buttonId == m_playingId || e.buttonId == m_lastMenuRequest;
    // A reported success still counts as a failure when the file is not at e.path.
    if (e.success && QFileInfo::exists(e.path)) {
        mood->SetCloudDownloadState(category, index, 2);
        const SoundItem item = MakeDownloadedSoundItem(e.name, e.path, e.cloudId);
        mood->AddDownloaded(item);
        BuildDownloadPage();
        switch (CloudFollowUp(e.followUp)) {
            case CloudFollowUp::kPlay:
                // Playback is stopped before the new sound is opened. The progress display starts
                // only if OpenAndStart succeeds.
                StopPlayback();
                if (OpenAndStart(item)) StartProgress();
                break;
            case CloudFollowUp::kAddFavourite:
                if (mood->ContainsFavourite(item)) {
                    ui::CTipWnd::ShowTipAtSoundTab(
                        m_main, Tr(QT_TRANSLATE_NOOP("k9::CEventHandlerSound", "收藏夹中已经存在“%1”"))
                                    .arg(item.Name()));
                } else {
                    mood->AddFavourite(item);
                    SyncFavouriteHotkeys();
                    BuildFavouritesPage();
                    ShowTip(e.buttonId,
                            Tr(QT_TRANSLATE_NOOP("k9::CEventHandlerSound", "成功添加到收藏夹！")));
                }
                break;
            case CloudFollowUp::kSendToCard:
                // The sound goes to the card only if the user has not opened another pad's menu
                // since the request. Otherwise the case breaks and the normal cleanup below runs.
                if (e.buttonId == m_lastMenuRequest) {
                    EventDoSendData send;
                    send.source = e.path;
                    send.isResource = 0;
                    // The worker goes first: the loading dialog runs modally from here.
                    (*it)->Stop(kStopMs);
                    m_fileDownloaders.erase(it);
                    NotifyCenter::Instance().Fire(send);
                    // The early return is needed because the iterator has been erased already, so
                    // the shared cleanup below must not run again.
                    return;
                }
                break;
        }
    } else if (e.success) {
        if (watched)
            ShowTip(e.buttonId, Tr(QT_TRANSLATE_NOOP("k9::CEventHandlerSound", "未找到下载的特效文件")));
    } else if (watched) {
        ShowTip(e.buttonId, e.error);
    }
    (*it)->Stop(kStopMs);
    m_fileDownloaders.erase(it);
}

}  // namespace k9
