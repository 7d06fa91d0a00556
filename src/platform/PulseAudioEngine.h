#pragma once
// The sound engine on PulseAudio (and PipeWire's PulseAudio server): one engine is one player or one
// recorder with its own threaded main loop and context. Playback streams an MP3 through Mp3Stream as
// the server asks for data; capture encodes what the source delivers to MP3 with LAME as it arrives.
// Streams ask for 40 ms of buffering (20 ms fragments when recording) so levels and positions follow
// the sound closely. Calls come from one thread at a time (see IAudioEngine); the stream callbacks
// run on the main-loop thread under its lock, and the end-of-playback callback is raised from there.
// With no server reachable every call fails within the connection timeout with a readable error.

#include <QFile>
#include <QStringList>
#include <atomic>
#include <memory>
#include <vector>

#include "core/audio/IAudioEngine.h"

struct pa_threaded_mainloop;
struct pa_context;
struct pa_stream;
struct pa_operation;
struct lame_global_struct;

namespace k9 {

class Mp3Stream;

class PulseAudioEngine : public IAudioEngine {
  public:
    PulseAudioEngine();
    ~PulseAudioEngine() override;

    static std::unique_ptr<IAudioEngine> Create() { return std::make_unique<PulseAudioEngine>(); }

    bool SetOption(int option, int value) override;
    QString LastError() const override;

    int OutputDeviceCount() override;
    AudioDeviceInfo OutputDevice(int index) override;
    bool SelectOutputDevice(int index) override;
    int InputDeviceCount() override;
    AudioDeviceInfo InputDevice(int index) override;
    bool SelectInputDevice(int index) override;

    bool Open(const QString& source) override;
    bool OpenMemory(const QByteArray& data, AudioMediaFormat format) override;
    bool RecordToFile(const QString& path) override;

    bool GetMediaInfo(AudioMediaInfo& info) override;
    bool GetStatus(AudioStatus& status) override;
    bool Start() override;
    bool Seek(unsigned seconds) override;
    void Stop() override;
    bool IsRunning() override;
    bool SetVolume(int left, int right) override;
    bool GetLevels(int& left, int& right) override;
    void SetCallback(Callback callback) override;

    // The text a device is matched by: its description and its USB product and vendor names.
    static QString DeviceMatchText(const QString& description, const QString& product, const QString& vendor,
                                   const QString& card);

  private:
    enum class Mode { kNone, kPlay, kCapture };

    bool Connect();
    bool ListDevices(bool outputs);
    bool WaitForStream();
    void DisconnectStream();
    bool StartPlayback();
    bool StartCapture();
    void FinishRecording();
    void Fail(const QString& text);
    unsigned long long PlayedMs();
    void FillPlayback(size_t bytes);
    void ReadCapture();
    void EncodeCapture(const int16_t* samples, size_t frames);

    static void OnContextState(pa_context* context, void* self);
    static void OnStreamState(pa_stream* stream, void* self);
    static void OnWrite(pa_stream* stream, size_t bytes, void* self);
    static void OnRead(pa_stream* stream, size_t bytes, void* self);
    static void OnDrained(pa_stream* stream, int success, void* self);

    pa_threaded_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;
    pa_stream* m_stream = nullptr;
    pa_operation* m_drain = nullptr;
    bool m_connectTimedOut = false;
    bool m_connectFailed = false;

    Mode m_mode = Mode::kNone;
    QString m_error;
    std::vector<AudioDeviceInfo> m_outputs, m_inputs;
    bool m_outputsListed = false, m_inputsListed = false;
    QString m_outputId, m_inputId;  // empty: the default device
    Callback m_callback;

    // Playback (main-loop lock).
    std::unique_ptr<Mp3Stream> m_mp3;
    std::vector<int16_t> m_pending;          // decoded but not yet written
    unsigned long long m_framesWritten = 0;  // absolute sample position of the write end
    bool m_ended = false;
    int m_volume[2] = {100, 100};

    // Capture (main-loop lock while the stream runs).
    QFile m_file;
    lame_global_struct* m_lame = nullptr;
    std::vector<unsigned char> m_mp3Buffer;
    unsigned long long m_framesRecorded = 0;
    bool m_writeFailed = false;
    static constexpr int kCaptureRate = 48000;

    std::atomic<bool> m_running{false};
    std::atomic<int> m_levelLeft{0}, m_levelRight{0};
};

}  // namespace k9
