/*
 * Downloads one cloud effect file on a worker thread and records success or failure, keyed by file
 * name, in a shared INI. A process-wide mutex serializes those records. The worker then posts a
 * finish event unless it was stopped or told not to.
 */
#include "core/cloud/CloudEffectDetailDownloader.h"

#include <curl/curl.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <memory>
#include <mutex>

#include "core/base/Log.h"
#include "core/base/ProfileFile.h"
#include "core/cloud/CloudEvents.h"
#include "core/cloud/CloudFiles.h"
#include "core/model/TreeData.h"

namespace k9 {

namespace {

const QString kSection = QStringLiteral("Download");

// "Download.ini" is rewritten whole on every change; workers take turns so none loses another's key.
std::mutex g_iniMutex;

// A null node or a node without a parent gives an empty category.
QString CategoryOf(const CTreeData* node) {
    return node && node->Parent() ? node->Parent()->GetName() : QString();
}

}  // namespace

// All paths are fixed here, so Run never reads the tree. A null node gives an empty category and
// URL.
CCloudEffectDetailDownloader::CCloudEffectDetailDownloader(CTreeData* node, const QString& dataFolder)
    : m_node(node),
      m_category(CategoryOf(node)),
      m_url(node ? node->GetPath() : QString()),
      m_dataFolder(dataFolder),
      m_localPath(cloud::CloudEffectLocalPath(dataFolder, m_category, m_url)) {}

CCloudEffectDetailDownloader::CCloudEffectDetailDownloader(const QString& category, const QString& url,
                                                           const QString& dataFolder)
    : m_node(nullptr),
      m_category(category),
      m_url(url),
      m_dataFolder(dataFolder),
      m_localPath(cloud::CloudEffectLocalPath(dataFolder, category, url)) {}

CCloudEffectDetailDownloader::~CCloudEffectDetailDownloader() { Stop(); }

bool CCloudEffectDetailDownloader::IsDownloaded(const QString& dataFolder, const QString& category,
                                                const QString& url) {
    // Both the file and a non-zero INI value are needed. A missing key reads as 0, so a file
    // without an entry counts as not downloaded.
    if (!QFileInfo::exists(cloud::CloudEffectLocalPath(dataFolder, category, url))) return false;
    ProfileFile ini(cloud::CloudDownloadIni(dataFolder));
    return ini.GetInt(kSection, cloud::CloudEffectFileName(url), 0) != 0;
}

void CCloudEffectDetailDownloader::NoteDownload(bool ok) const {
    // The lock is held for the whole read-and-rewrite of the INI. This keeps concurrent workers in
    // this process from dropping each other's keys. The stored text "1" or "0" is read back
    // through GetInt in IsDownloaded.
    std::lock_guard<std::mutex> lock(g_iniMutex);
    ProfileFile ini(cloud::CloudDownloadIni(m_dataFolder));
    if (!ini.WriteString(kSection, cloud::CloudEffectFileName(m_url),
                         ok ? QStringLiteral("1") : QStringLiteral("0"))) {
        K9_FAIL("cannot write %s", qUtf8Printable(ini.Path()));
    }
}

void CCloudEffectDetailDownloader::Run() {
    m_success = false;
    m_error.clear();
    const QString folder = QFileInfo(m_localPath).absolutePath();
    // Makes the CloudEff folder, then the category folder; mkpath also succeeds when they already
    // exist.
    bool ok = QDir().mkpath(cloud::CloudEffFolder(m_dataFolder)) && QDir().mkpath(folder);
    if (ok) {
        // Only this system's own character set exists here; URLs travel as UTF-8.
        const QByteArray url = m_url.toUtf8();
        // Success only when the helper returns 1. m_abort and the size cap are passed in so the
        // transfer can end early, and m_progress feeds Received() and Expected() while it runs.
        ok = CLibCurlHelper::HttpGetFile(m_localPath, curl_easy_init(), url.constData(), kMaxEffectBytes,
                                         &m_abort, &m_progress) == 1;
    } else {
        K9_FAIL("cannot create %s", qUtf8Printable(folder));
    }
    if (ok) {
        NoteDownload(true);
        m_success = true;
    } else {
        // A partial download never reaches the final name, so a file there is an earlier complete
        // download of this effect: it stays, and so does its entry.
        if (!IsDownloaded(m_dataFolder, m_category, m_url)) {
            NoteDownload(false);
            QFile::remove(m_localPath);
        }
        // Set on every failure path, including a folder that could not be made.
        m_error = QStringLiteral("下载云音效数据失败");
    }
    // A stop request or SetRaiseEvent(false) ends the run here without notifying. Succeeded() and
    // ErrorText() still hold the outcome.
    if (m_abort || !m_raiseEvent) return;
    auto event = std::make_unique<EventCommonThreadFinishEvent>();
    event->tag = EventCommonThreadFinishEvent::kEffectDetailTag;
    // The event holds raw pointers to this worker and its node, not copies of them.
    event->downloader = this;
    event->node = m_node;
    event->success = m_success ? 1 : 0;
    event->error = m_error;
    NotifyCenter::Instance().FireAsync(std::move(event));
}

}  // namespace k9
