#pragma once
// CCloudEffectDetailDownloader: downloads one cloud effect file to its local path (data folder +
// "/CloudEff/" + category + "/" + file name), notes the outcome in "Download.ini" (section
// "Download", key = the file name, "1" or "0") and raises EventCommonThreadFinishEvent with the
// tag 0x6465746C and the tree node it was started for.
//
// The category and URL are copied from the node when the worker is made, so the worker never reads
// the tree; the node's downloaded flag is set by the event's handler on the UI thread. The file
// takes its final name only when whole; files larger than kMaxEffectBytes are refused. A stopped
// worker raises no event.
//
// Threads: construct, Start, Stop and destroy on the UI thread; the results are read after the
// worker ended. Several may run at once; their "Download.ini" updates do not overwrite each other.

#include <QString>
#include <atomic>
#include <cstdint>

#include "core/base/ThreadObject.h"
#include "core/cloud/LibCurlHelper.h"

namespace k9 {

class CTreeData;

class CCloudEffectDetailDownloader : public CThreadObject {
  public:
    static constexpr int64_t kMaxEffectBytes = 4LL * 1024 * 1024;

    // `node` is an effect node under its category node; it is only carried to the event.
    CCloudEffectDetailDownloader(CTreeData* node, const QString& dataFolder);
    CCloudEffectDetailDownloader(const QString& category, const QString& url, const QString& dataFolder);
    ~CCloudEffectDetailDownloader() override;

    CTreeData* Node() const { return m_node; }
    const QString& Category() const { return m_category; }
    const QString& Url() const { return m_url; }
    const QString& LocalPath() const { return m_localPath; }
    bool Succeeded() const { return m_success.load(); }
    QString ErrorText() const { return m_error; }
    void SetRaiseEvent(bool on) { m_raiseEvent = on; }
    // Bytes received so far and the size announced by the service (0: not known); any thread.
    int64_t Received() const { return m_progress.received.load(); }
    int64_t Expected() const { return m_progress.expected.load(); }

    // The effect at (category, URL) was downloaded: its file exists and "Download.ini" holds a
    // non-zero value for its file name. Any thread.
    static bool IsDownloaded(const QString& dataFolder, const QString& category, const QString& url);

  protected:
    void Run() override;
    void OnStopRequested() override { m_abort = true; }

  private:
    void NoteDownload(bool ok) const;

    CTreeData* const m_node;
    const QString m_category;
    const QString m_url;
    const QString m_dataFolder;
    const QString m_localPath;
    bool m_raiseEvent = true;
    std::atomic<bool> m_abort{false};
    std::atomic<bool> m_success{false};
    CLibCurlHelper::DownloadProgress m_progress;
    QString m_error;  // written by Run() before it ends
};

}  // namespace k9
