#pragma once
// CardSimulator: an ICommunicateDevice that behaves like the card's firmware, for tests and for
// `--simulate`.
//
// It holds the 44 parameters (starting from built-in effect 0, "聊天"), the three custom effects
// and the three sound slots, and answers every command of the command table with a correct reply
// and check byte after the reply latency (default 1 ms). Frames with a wrong check byte, the 0x9F
// answers and unknown codes get no reply. The card's own knobs (TurnKnob) send 0x9E; level reports
// (0x1F) come at a configurable interval. Faults: drop the next N replies, corrupt the next reply's
// check byte or flag, unplug now or after N more frames, re-plug. Every frame in both directions is
// logged for tests.
//
// Threads: every member may be called from any thread (one internal mutex); Read is called by one
// reader at a time. Plug notifications are delivered queued on the thread that constructed the
// simulator (the UI thread), to the receiver set with SetPnpReceiver.

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "core/device/DeviceCommands.h"
#include "core/device/ICommunicateDevice.h"

namespace k9 {

class IDevicePnpNotificationReceiver;

class CardSimulator : public ICommunicateDevice {
  public:
    // A sys-path-like name carrying the card's ids, so ParseVidPid accepts it.
    static constexpr const char* kDefaultPath =
        "/sys/devices/virtual/k9sim/0003:2B53:0085.0001/hidraw/hidraw-sim";

    using Params = std::array<int, kParamCount>;

    struct TrafficEntry {
        bool fromHost = false;  // true: host → card
        Frame frame{};
        int length = 0;
    };
    struct SoundSlot {
        int blocksAnnounced = 0;
        int lengthAnnounced = 0;
        int blocksReceived = 0;
        QByteArray data;  // the announced length, filled by the data blocks
    };

    explicit CardSimulator(QString path = QString::fromLatin1(kDefaultPath));
    ~CardSimulator() override;
    CardSimulator(const CardSimulator&) = delete;
    CardSimulator& operator=(const CardSimulator&) = delete;

    // ICommunicateDevice. OpenDevice fails while unplugged or already open. After an unplug the
    // device stays open (as a descriptor of a vanished node does) but fails reads and writes until
    // it is closed.
    bool IsOpen() const override;
    bool OpenDevice() override;
    void CloseDevice() override;
    bool Write(const uint8_t* data, int length) override;
    bool Read(const uint8_t** data, int timeoutMs) override;
    void CancelRead() override;
    int GetInputLength() const override;
    int GetOutputLength() const override;
    QString GetDevicePath() const override { return m_path; }

    // Identity and configuration.
    void SetHardwareVersion(uint8_t version);
    void SetFirmwareVersion(uint8_t version);
    void SetDeviceType(uint8_t type);
    // Report payload lengths (report-ID byte excluded) the simulated node reports; default 64, 64.
    void SetReportLengths(int inputLength, int outputLength);
    void SetReplyLatency(std::chrono::microseconds latency);
    // While held, no answer reaches the host: frames are still received and answered, and the
    // answers (with any parameter report the card sends meanwhile) go out in order once released;
    // level reports keep coming. Shows that a caller returned without waiting for the card,
    // whatever the machine's load.
    void HoldReplies(bool hold);
    // Level reports every `intervalMs` while open (0 = none, the default).
    void SetLevelReportInterval(int intervalMs);
    void SetLevels(uint8_t first, uint8_t second);
    // Where each report's two levels come from instead (null: the SetLevels values). Called on the
    // reading thread with the simulator locked, so it must be quick and must not call back in; a
    // signal worked out at report time spares another thread a timer to keep the levels fresh.
    using LevelSource = std::function<std::pair<uint8_t, uint8_t>()>;
    void SetLevelSource(LevelSource source);

    // The card's state.
    Params GetParams() const;
    int GetParam(int id) const;
    void SetParams(const Params& params);            // silently, as if set before the session
    Params GetCustomEffect(int slot) const;          // slot 0…2
    SoundSlot GetSoundSlot(int slot) const;          // slot 1…3
    static const Params& BuiltInEffect(int number);  // 0…11: the card's factory effects

    // The card's own controls: stores the value and sends 0x9E with the one triple.
    void TurnKnob(int id, int value);
    // Sends any frame to the host as the card would (check byte left as given).
    void InjectReport(const Frame& frame);

    // Faults.
    void DropReplies(int count);
    void CorruptNextReplyCheckByte();
    void CorruptNextReplyFlag();
    // Replies spoilt on their way to the host: random bytes, cut short (the second half lost),
    // carrying another command's reply code (well sealed), or not sent at all. Applies to the next
    // `count` replies; a negative count keeps it until ReplyFault::kNone is set.
    enum class ReplyFault { kNone, kGarbled, kTruncated, kOtherCommand, kSilent };
    void SetReplyFault(ReplyFault fault, int count = 1);
    void UnplugNow();
    // The card vanishes right after receiving `frames` more frames (the last one is not answered).
    void UnplugAfterFrames(int frames);
    void Replug();
    bool IsPlugged() const;
    // Receives the removal and arrival of the simulated card (not owned; null to stop).
    void SetPnpReceiver(IDevicePnpNotificationReceiver* receiver);

    // The traffic log.
    std::vector<TrafficEntry> Traffic() const;
    void ClearTraffic();
    // Frames received from the host with the given code (valid check byte or not).
    std::vector<Frame> FramesFromHost(uint8_t cmd) const;
    // Effect file frames (0x02, 0x04, 0x06, 0x16) accepted, in order of arrival.
    FrameList EffectFileFrames() const;
    int OpenCount() const;

  private:
    using Clock = std::chrono::steady_clock;
    struct Pending {
        Clock::time_point due;
        Frame frame;
    };

    int FrameLengthLocked() const;
    void HandleHostFrameLocked(const Frame& frame);
    bool BuildReplyLocked(const Frame& request, Frame& reply);
    void SessionReplyLocked(const Frame& request, Frame& reply) const;
    // The next frame due to the host at `now`: a queued one, else a level report when one is due.
    bool NextToHostLocked(Clock::time_point now, Frame& frame);
    void ApplyTriplesLocked(const uint8_t* triples, int count, Params& target);
    void ApplyEffectParamsLocked(const Frame& request);
    void HandleSoundLocked(const Frame& request);
    void QueueToHostLocked(Frame frame, bool fault);
    // Applies the reply fault set with SetReplyFault; false when the reply is not to be sent.
    bool SpoilReplyLocked(Frame& frame);
    void SealLocked(Frame& frame) const;
    void UnplugLocked();
    void NotifyPnp(bool removed);

    const QString m_path;
    mutable std::mutex m_mutex;  // guards everything below
    std::condition_variable m_cv;
    bool m_plugged = true;
    bool m_open = false;
    bool m_stale = false;  // open, but the card was unplugged meanwhile
    bool m_cancel = false;
    int m_openCount = 0;
    int m_inputLength = kFrameLength;
    int m_outputLength = kFrameLength;
    uint8_t m_hardware = 0x10;
    uint8_t m_firmware = 0x21;
    uint8_t m_deviceType = 1;
    std::chrono::microseconds m_latency{1000};
    bool m_holdReplies = false;
    int m_levelIntervalMs = 0;
    Clock::time_point m_nextLevel{};
    uint8_t m_levels[2] = {0, 0};
    LevelSource m_levelSource;
    Params m_params{};
    std::array<Params, 3> m_custom{};
    std::array<SoundSlot, 3> m_sounds{};
    int m_soundSlot = 0;  // slot of the running sound transfer (1…3), 0 = none
    int m_dropReplies = 0;
    bool m_corruptCheck = false;
    bool m_corruptFlag = false;
    ReplyFault m_replyFault = ReplyFault::kNone;
    int m_replyFaultCount = 0;
    uint32_t m_garbleSeed = 0x9E3779B9u;
    int m_unplugAfter = -1;
    std::deque<Pending> m_toHost;
    std::array<uint8_t, kMaxReportLength> m_readBuffer{};
    std::vector<TrafficEntry> m_traffic;
    FrameList m_effectFile;

    IDevicePnpNotificationReceiver* m_pnpReceiver = nullptr;  // guarded by m_mutex
    std::unique_ptr<QObject> m_notifyContext;                 // lives on the constructing thread
};

}  // namespace k9
