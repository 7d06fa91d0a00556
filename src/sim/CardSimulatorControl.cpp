// The simulated card's configuration, state, own controls, faults, plugging and traffic log.
#include <QMetaObject>
#include <algorithm>

#include "core/device/IDevicePnpNotificationReceiver.h"
#include "core/device/Protocol.h"
#include "sim/CardSimulator.h"

namespace k9 {

namespace {
// Byte at which the single triple of a knob notification starts; the firmware's parameter frames
// read their triples from the same offset.
constexpr int kTripleOffset = 5;
}  // namespace

void CardSimulator::SetHardwareVersion(uint8_t version) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_hardware = version;
}

void CardSimulator::SetFirmwareVersion(uint8_t version) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_firmware = version;
}

void CardSimulator::SetDeviceType(uint8_t type) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_deviceType = type;
}

// Both lengths are clamped into 1…kMaxReportLength - 1, so 0 or a negative length becomes 1.
void CardSimulator::SetReportLengths(int inputLength, int outputLength) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_inputLength = std::clamp(inputLength, 1, kMaxReportLength - 1);
    m_outputLength = std::clamp(outputLength, 1, kMaxReportLength - 1);
}

void CardSimulator::SetReplyLatency(std::chrono::microseconds latency) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_latency = latency;
}

// The notify wakes any thread waiting on m_cv so it rechecks the new hold state; it is done after
// the lock is released.
void CardSimulator::HoldReplies(bool hold) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_holdReplies = hold;
    }
    m_cv.notify_all();
}

// A negative interval becomes 0. The next report is set one full interval from now, so changing
// the interval restarts the count.
void CardSimulator::SetLevelReportInterval(int intervalMs) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_levelIntervalMs = std::max(0, intervalMs);
        m_nextLevel = Clock::now() + std::chrono::milliseconds(m_levelIntervalMs);
    }
    m_cv.notify_all();
}

void CardSimulator::SetLevels(uint8_t first, uint8_t second) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_levels[0] = first;
    m_levels[1] = second;
}

void CardSimulator::SetLevelSource(LevelSource source) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_levelSource = std::move(source);
}

CardSimulator::Params CardSimulator::GetParams() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_params;
}

// Returns -1 for an id outside 0…kParamCount - 1 instead of reading past the array.
int CardSimulator::GetParam(int id) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return (id >= 0 && id < kParamCount) ? m_params[id] : -1;
}

void CardSimulator::SetParams(const Params& params) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_params = params;
}

// The slot is clamped to 0…2, so slot 5 reads custom effect 2.
CardSimulator::Params CardSimulator::GetCustomEffect(int slot) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_custom[static_cast<size_t>(std::clamp(slot, 0, 2))];
}

// Sound slots are numbered 1…3 but stored at 0…2; slot 0 reads slot 1 and slot 9 reads slot 3.
CardSimulator::SoundSlot CardSimulator::GetSoundSlot(int slot) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_sounds[static_cast<size_t>(std::clamp(slot, 1, 3) - 1)];
}

// Stores only the low 12 bits (0x1005 becomes 5), but the queued notification carries the value as
// passed. An id out of range leaves the parameters alone, yet its notification is still queued.
void CardSimulator::TurnKnob(int id, int value) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (id >= 0 && id < kParamCount) m_params[id] = value & 0xFFF;
        Frame frame{};
        frame[kCmdOffset] = CMD_PARAM_NOTIFY;
        frame[kPayloadOffset] = 1;
        PutTriple(&frame[kTripleOffset], id, value);
        QueueToHostLocked(frame, false);
    }
    m_cv.notify_all();
}

// Goes straight onto the host queue, due at once, without passing through QueueToHostLocked.
void CardSimulator::InjectReport(const Frame& frame) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_toHost.push_back(Pending{Clock::now(), frame});
    }
    m_cv.notify_all();
}

// A negative count becomes 0.
void CardSimulator::DropReplies(int count) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_dropReplies = std::max(0, count);
}

void CardSimulator::CorruptNextReplyCheckByte() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_corruptCheck = true;
}

void CardSimulator::CorruptNextReplyFlag() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_corruptFlag = true;
}

// Either a count of 0 or kNone clears the fault: (fault, 0) leaves kNone with count 0, and (kNone,
// 3) leaves count 0.
void CardSimulator::SetReplyFault(ReplyFault fault, int count) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_replyFault = count == 0 ? ReplyFault::kNone : fault;
    m_replyFaultCount = fault == ReplyFault::kNone ? 0 : count;
}

// Caller holds m_mutex. Also cancels a pending UnplugAfterFrames countdown and discards reports
// not yet read.
void CardSimulator::UnplugLocked() {
    // Like a hidraw descriptor whose node vanished: it stays open, but fails every read and write
    // until it is closed; a new open works only after the card is back.
    m_plugged = false;
    m_stale = m_open;
    m_unplugAfter = -1;
    m_toHost.clear();
}

// A second unplug returns early with no notice. Waiting readers are woken before the queued PnP
// notice is posted.
void CardSimulator::UnplugNow() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_plugged) return;
        UnplugLocked();
    }
    m_cv.notify_all();
    NotifyPnp(true);
}

// Zero or fewer frames unplugs at once, with its notice; otherwise a later call replaces the
// countdown.
void CardSimulator::UnplugAfterFrames(int frames) {
    if (frames <= 0) {
        UnplugNow();
        return;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_unplugAfter = frames;
}

// Replug does not clear m_stale, so a descriptor left open across the unplug keeps failing until
// it is closed.
void CardSimulator::Replug() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_plugged) return;
        m_plugged = true;
    }
    NotifyPnp(false);
}

bool CardSimulator::IsPlugged() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_plugged;
}

void CardSimulator::SetPnpReceiver(IDevicePnpNotificationReceiver* receiver) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pnpReceiver = receiver;
}

// The receiver is read under the lock but called after it is released, so OnDevicePnp may call
// back into the simulator without blocking on the non-recursive m_mutex.
void CardSimulator::NotifyPnp(bool removed) {
    // Delivered on the constructing (UI) thread; dropped if the simulator is gone by then.
    QMetaObject::invokeMethod(
        m_notifyContext.get(),
        [this, removed] {
            IDevicePnpNotificationReceiver* receiver = nullptr;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                receiver = m_pnpReceiver;
            }
            if (receiver) receiver->OnDevicePnp(removed, m_path);
        },
        Qt::QueuedConnection);
}

// Returns a copy, so callers can inspect it while traffic continues.
std::vector<CardSimulator::TrafficEntry> CardSimulator::Traffic() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_traffic;
}

// Clears the collected effect-file frames too, not only the traffic log.
void CardSimulator::ClearTraffic() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_traffic.clear();
    m_effectFile.clear();
}

// Host-sent frames whose command byte equals cmd, in the order they were logged.
std::vector<Frame> CardSimulator::FramesFromHost(uint8_t cmd) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<Frame> frames;
    for (const TrafficEntry& entry : m_traffic) {
        if (entry.fromHost && entry.frame[kCmdOffset] == cmd) frames.push_back(entry.frame);
    }
    return frames;
}

FrameList CardSimulator::EffectFileFrames() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_effectFile;
}

int CardSimulator::OpenCount() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_openCount;
}

}  // namespace k9
