#pragma once
// One capture or playback engine of the sound system. An engine is either a player (Open of a file
// or OpenMemory, then Start) or a recorder (Open of a capture URL, RecordToFile, then Start); the
// AudioSession decides which. Results: true = success; on failure LastError() says why in words a
// user can read. All calls are made from one thread (the UI thread or the recorder's loading
// thread, never both at once); the end-of-playback callback comes from the engine's own thread.

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

namespace k9 {

// What the engine knows about the media it holds. Positions are counted in units of
// `unitsPerSecond` (milliseconds here).
struct AudioMediaInfo {
    unsigned unitsPerSecond = 0;
    unsigned totalSeconds = 0;
    unsigned long long totalLength = 0;  // in units
    unsigned hours = 0, minutes = 0, seconds = 0;
};

struct AudioStatus {
    unsigned long long position = 0;  // in units; 0 once playback has ended
    unsigned long long elapsed = 0;   // units played or recorded since the start
    unsigned hours = 0, minutes = 0, seconds = 0;
};

// A sink or source as the engine lists it: `name` is what the device filter is matched against (its
// description and the USB product and vendor names), `id` what selects it.
struct AudioDeviceInfo {
    QString id;
    QString name;
};

enum class AudioMediaFormat : int { kMp3 = 1, kWave = 3 };

class IAudioEngine {
  public:
    static constexpr int kPlaybackEnded = 0x10000;
    // The capture source understood by Open: the selected input device.
    static constexpr const char* kCaptureUrl = "wavein://src=line;volume=100;";

    using Callback = std::function<void(int code)>;

    virtual ~IAudioEngine() = default;

    virtual bool SetOption(int option, int value) = 0;
    virtual QString LastError() const = 0;

    virtual int OutputDeviceCount() = 0;
    virtual AudioDeviceInfo OutputDevice(int index) = 0;
    virtual bool SelectOutputDevice(int index) = 0;  // -1: the default device
    virtual int InputDeviceCount() = 0;
    virtual AudioDeviceInfo InputDevice(int index) = 0;
    virtual bool SelectInputDevice(int index) = 0;  // -1: the default device

    // A file path to play, or kCaptureUrl to record from the selected input.
    virtual bool Open(const QString& source) = 0;
    virtual bool OpenMemory(const QByteArray& data, AudioMediaFormat format) = 0;
    virtual bool RecordToFile(const QString& path) = 0;

    virtual bool GetMediaInfo(AudioMediaInfo& info) = 0;
    virtual bool GetStatus(AudioStatus& status) = 0;
    virtual bool Start() = 0;
    virtual bool Seek(unsigned seconds) = 0;
    virtual void Stop() = 0;
    virtual bool IsRunning() = 0;
    virtual bool SetVolume(int left, int right) = 0;    // 0..100 each
    virtual bool GetLevels(int& left, int& right) = 0;  // 0..100 each
    // Called with kPlaybackEnded from the engine's thread when the media has been played out.
    virtual void SetCallback(Callback callback) = 0;
};

// Makes engines for the platform's sound system.
using AudioEngineFactory = std::function<std::unique_ptr<IAudioEngine>()>;

}  // namespace k9
