#pragma once
// One capture engine and one player engine of the sound system, each chosen by a device-name
// filter ("K9") with the default device as fallback. The recorder and the sound pad page own one
// each. UI-thread object; the recorder's loading thread may run PlayFile while the UI thread leaves
// the session alone. The end of a playback is announced as EventPlaybackMsg (queued) whose `session`
// is this object.

#include <QString>
#include <memory>

#include "core/audio/IAudioEngine.h"
#include "core/base/NotifyCenter.h"

namespace k9 {

class AudioSession;

// Playback of a session ended (code IAudioEngine::kPlaybackEnded); delivered on the UI thread.
struct EventPlaybackMsg : EventT<EventPlaybackMsg, 10030004> {
    static constexpr const char* kName = "on_event_playback_msg";
    AudioSession* session = nullptr;
    int code = 0;
};

class AudioSession {
  public:
    // Engines come from `factory`, or from the process default when it is empty.
    explicit AudioSession(AudioEngineFactory factory = {});
    ~AudioSession();
    AudioSession(const AudioSession&) = delete;
    AudioSession& operator=(const AudioSession&) = delete;

    // The factory sessions use when given none (the platform's engine); set once at start.
    static void SetDefaultEngineFactory(AudioEngineFactory factory);
    // Engines made from now on come from `factory` (empty: the process default).
    void SetEngineFactory(AudioEngineFactory factory) { m_factory = std::move(factory); }

    // Creates the capture engine when absent, selects the first input whose name contains
    // `filter` and opens the capture; then records to `path`. Fails with the engine released.
    bool OpenCapture(const QString& filter, const QString& path);
    // Creates the player when absent and opens the MP3 file; fails with the player released.
    bool PlayFile(const QString& filter, const QString& path);
    // As PlayFile for an MP3 held in the program's resources (a Qt resource path).
    bool PlayResource(const QString& name, const QString& filter);
    bool PlayMemory(const QString& filter, const QByteArray& data, AudioMediaFormat format);

    IAudioEngine* Capture() const { return m_capture.get(); }
    IAudioEngine* Player() const { return m_player.get(); }
    bool IsCaptureRunning() const { return m_capture && m_capture->IsRunning(); }
    bool IsPlayerRunning() const { return m_player && m_player->IsRunning(); }
    void StopPlayer();
    bool SeekPlayer(unsigned seconds);
    void ReleaseCapture();
    void ReleasePlayer();
    void Release();

    // The last failure of either engine, or of the session itself (no engine, missing resource).
    QString LastError() const { return m_lastError; }

    // The filter and path the loading thread opens (stored before it starts).
    void SetPending(const QString& filter, const QString& path);
    QString PendingFilter() const { return m_pendingFilter; }
    QString PendingPath() const { return m_pendingPath; }

    // Index of the first device whose name contains `filter` (case-insensitive), or -1.
    static int MatchDevice(const QStringList& names, const QString& filter);

  private:
    std::unique_ptr<IAudioEngine> CreateEngine();
    bool PreparePlayer(const QString& filter);
    void FailPlayer(const QString& what);

    AudioEngineFactory m_factory;
    std::unique_ptr<IAudioEngine> m_capture;
    std::unique_ptr<IAudioEngine> m_player;
    QString m_lastError;
    QString m_pendingFilter;
    QString m_pendingPath;
};

}  // namespace k9
