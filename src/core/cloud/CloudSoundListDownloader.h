#pragma once
// CCloudSoundListDownloader: fetches the cloud sound categories, then the sounds of each, into
// MoodConfig's cloud categories, and raises EventThreadCloudSoundFinishEvent (success = the
// categories were fetched, even when none was added).
//
// A category whose sounds cannot be fetched is tried again after a pause, at most Attempts() times
// in all; then it stays empty. Stop() ends the pause and any running request at once (the request
// ends at libcurl's next progress call), so the worker stops at exit within about a second even
// against a service that does not answer. A stopped worker raises no event.
//
// Threads: construct, Start, Stop and destroy on the UI thread; the accessors are for the event's
// handler (after the worker ended). The MoodConfig must outlive the worker.

#include <QString>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "core/base/ThreadObject.h"

namespace k9 {

class MoodConfig;

class CCloudSoundListDownloader : public CThreadObject {
  public:
    static constexpr int kDefaultAttempts = 3;
    static constexpr int kDefaultPauseMs = 1000;

    explicit CCloudSoundListDownloader(MoodConfig* config);
    ~CCloudSoundListDownloader() override;

    // Attempts per category (at least 1) and the pause between them; before Start().
    void SetRetry(int attempts, int pauseMs);
    int Attempts() const { return m_attempts; }

    bool Succeeded() const { return m_success.load(); }
    QString ErrorText() const;
    // The service's id of each category added to MoodConfig, by its index there; read after the
    // worker ended.
    const std::vector<int>& CategoryIds() const { return m_categoryIds; }
    // Whether the event is raised (the command-line tool runs the worker without a window and
    // waits for it instead); before Start().
    void SetRaiseEvent(bool on) { m_raiseEvent = on; }

  protected:
    void Run() override;
    void OnStopRequested() override;

  private:
    bool FetchCategories(void* categories);
    bool FetchSounds(int categoryId, int index);
    // Waits `ms` unless the stop is requested; false when stopping.
    bool Pause(int ms);
    void SetError(const QString& text);

    MoodConfig* m_config;
    std::unique_ptr<char[]> m_buffer;
    int m_bufferSize = 0;
    int m_attempts = kDefaultAttempts;
    int m_pauseMs = kDefaultPauseMs;
    bool m_raiseEvent = true;
    std::atomic<bool> m_abort{false};
    std::atomic<bool> m_success{false};
    mutable std::mutex m_mutex;  // guards m_error; with m_wake, the pause
    std::condition_variable m_wake;
    QString m_error;
    std::vector<int> m_categoryIds;  // written by Run() before it ends
};

}  // namespace k9
