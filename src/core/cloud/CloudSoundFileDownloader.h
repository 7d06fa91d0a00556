#pragma once
// CCloudSoundFileDownloader: downloads one cloud sound into its target file and raises
// EventCloudSoundFileReady with the sound's cloud id, the asking button, the path, the name, the
// follow-up and the result.
//
// The file arrives under a temporary name and takes the target name only when it is whole (see
// CLibCurlHelper::HttpGetFile); a failed download leaves no file under the target name. Files
// larger than kMaxSoundBytes are refused. A stopped worker raises no event.
//
// Threads: construct, Start, Stop and destroy on the UI thread; the accessors are constant or are
// read after the worker ended.

#include <QString>
#include <atomic>
#include <cstdint>

#include "core/base/ThreadObject.h"
#include "core/sound/SoundItem.h"

namespace k9 {

class CCloudSoundFileDownloader : public CThreadObject {
  public:
    // What the page does with the sound once it is on disk.
    enum FollowUp : int { kPlay = 0, kAddFavourite = 1, kLoadIntoCard = 2 };
    static constexpr int64_t kMaxSoundBytes = 16LL * 1024 * 1024;

    CCloudSoundFileDownloader(const SoundItem& item, const QString& targetPath, int buttonId, int followUp);
    ~CCloudSoundFileDownloader() override;

    const SoundItem& Item() const { return m_item; }
    const QString& TargetPath() const { return m_path; }
    int ButtonId() const { return m_buttonId; }
    int FollowUp() const { return m_followUp; }
    bool Succeeded() const { return m_success.load(); }
    QString ErrorText() const { return m_error; }
    void SetRaiseEvent(bool on) { m_raiseEvent = on; }

  protected:
    void Run() override;
    void OnStopRequested() override { m_abort = true; }

  private:
    const SoundItem m_item;
    const QString m_path;
    const int m_buttonId;
    const int m_followUp;
    bool m_raiseEvent = true;
    std::atomic<bool> m_abort{false};
    std::atomic<bool> m_success{false};
    QString m_error;  // written by Run() before it ends
};

// The downloaded copy of a cloud sound as the downloaded list keeps it: kind LocalFile, the
// sound's name and cloud id, the file's path, no hotkey.
SoundItem MakeDownloadedSoundItem(const QString& name, const QString& path, int cloudId);

}  // namespace k9
