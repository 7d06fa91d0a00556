#include "sim/CardSimulator.h"

#include <QMetaObject>
#include <algorithm>
#include <cstring>

#include "core/device/IDevicePnpNotificationReceiver.h"
#include "core/device/Protocol.h"
#include "core/model/ParamTable.h"

namespace k9 {

namespace {

constexpr size_t kTrafficCap = 20000;  // a long `--simulate` run keeps the newest frames only
constexpr int kSessionTripleOffset = 6;
constexpr int kTripleOffset = 5;

int Le24(const uint8_t* at) { return at[0] | (at[1] << 8) | (at[2] << 16); }

bool IsEffectParam(int id) { return id >= 0 && id < kParamCount && ParamTable()[id].effect != 0; }

std::array<CardSimulator::Params, 12> BuildBuiltInEffects() {
    std::array<CardSimulator::Params, 12> effects{};
    const auto& records = BuiltinEffects();
    for (size_t n = 0; n < effects.size() && n < records.size(); ++n) {
        for (int id = 0; id < kParamCount; ++id) effects[n][id] = records[n].values[id];
    }
    return effects;
}

}  // namespace

const CardSimulator::Params& CardSimulator::BuiltInEffect(int number) {
    static const std::array<Params, 12> effects = BuildBuiltInEffects();
    return effects[static_cast<size_t>(std::clamp(number, 0, 11))];
}

CardSimulator::CardSimulator(QString path)
    : m_path(std::move(path)), m_notifyContext(std::make_unique<QObject>()) {
    m_params = BuiltInEffect(0);
    for (int slot = 0; slot < 3; ++slot) m_custom[slot] = BuiltInEffect(9 + slot);
}

CardSimulator::~CardSimulator() = default;

bool CardSimulator::IsOpen() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_open;
}

bool CardSimulator::OpenDevice() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_plugged || m_open) return false;
    m_open = true;
    m_cancel = false;
    m_toHost.clear();
    ++m_openCount;
    m_nextLevel = Clock::now() + std::chrono::milliseconds(m_levelIntervalMs);
    return true;
}

void CardSimulator::CloseDevice() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = false;
        m_stale = false;
        m_toHost.clear();
    }
    m_cv.notify_all();
}

int CardSimulator::FrameLengthLocked() const {
    return (m_outputLength == kShortFrameLength || m_outputLength == kFrameLength) ? m_outputLength
                                                                                   : kFrameLength;
}

void CardSimulator::SealLocked(Frame& frame) const {
    const int length = FrameLengthLocked();
    frame[length - 1] = CProtocol::ComputeCheckByte(frame.data(), length);
}

bool CardSimulator::Write(const uint8_t* data, int length) {
    bool unplugged = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_open || m_stale || !data || length <= 0 || length > m_outputLength) return false;
        TrafficEntry entry;
        entry.fromHost = true;
        std::memcpy(entry.frame.data(), data, std::min<size_t>(length, entry.frame.size()));
        entry.length = length;
        if (m_traffic.size() >= kTrafficCap)
            m_traffic.erase(m_traffic.begin(), m_traffic.begin() + kTrafficCap / 2);
        m_traffic.push_back(entry);
        if (m_unplugAfter > 0 && --m_unplugAfter == 0) {
            UnplugLocked();
            unplugged = true;
        } else {
            HandleHostFrameLocked(entry.frame);
        }
    }
    m_cv.notify_all();
    if (unplugged) NotifyPnp(true);
    return true;
}

void CardSimulator::HandleHostFrameLocked(const Frame& frame) {
    const int length = FrameLengthLocked();
    if (CProtocol::ComputeCheckByte(frame.data(), length) != frame[length - 1])
        return;  // the card stays silent
    Frame reply{};
    if (BuildReplyLocked(frame, reply)) QueueToHostLocked(reply, true);
}

bool CardSimulator::BuildReplyLocked(const Frame& request, Frame& reply) {
    const int length = FrameLengthLocked();
    const uint8_t cmd = request[kCmdOffset];
    reply[kCmdOffset] = static_cast<uint8_t>(cmd + 1);
    reply[kFlagOffset] = kReplyAccepted;
    switch (cmd) {
        case CMD_SESSION: {
            reply[kPayloadOffset] = 1;
            if (request[kPayloadOffset] == 0) break;  // closing: accepted, no state
            // A frame holds fewer triples than the card has parameters: the effect number (which
            // stands for every effect parameter) first, then the parameters outside effects.
            const int capacity = TriplesPerPacket(length);
            int count = 0;
            auto put = [&](int id) {
                PutTriple(&reply[kSessionTripleOffset + count * kTripleSize], id, m_params[id]);
                ++count;
            };
            put(kEffectNumberParam);
            for (int id = 0; id < kParamCount && count < capacity; ++id) {
                if (id != kEffectNumberParam && !IsEffectParam(id)) put(id);
            }
            reply[kPayloadOffset + 1] = static_cast<uint8_t>(count);
            break;
        }
        case CMD_DEVICE_INFO:
            reply[4] = m_hardware;
            reply[6] = m_firmware;
            reply[14] = m_deviceType;
            break;
        case CMD_SET_PARAMS:
            ApplyTriplesLocked(&request[kTripleOffset], std::min<int>(request[4], TriplesPerPacket(length)),
                               m_params);
            break;
        case CMD_SET_EFFECT_PARAMS:
            ApplyEffectParamsLocked(request);
            break;
        case CMD_EFFECT_FILE_HEADER:
        case CMD_EFFECT_FILE_BLOCK1:
        case CMD_EFFECT_FILE_BLOCK2:
        case CMD_EFFECT_FILE_BLOCK3:
            m_effectFile.push_back(request);
            break;
        case CMD_SOUND_BEGIN:
        case CMD_SOUND_DATA:
            HandleSoundLocked(request);
            break;
        default:
            return false;  // the 0x9F answers and unknown codes get no reply
    }
    return true;
}

void CardSimulator::ApplyTriplesLocked(const uint8_t* triples, int count, Params& target) {
    for (int i = 0; i < count; ++i) {
        const uint8_t* t = triples + i * kTripleSize;
        if (t[0] < kParamCount) target[t[0]] = TripleValue(t);
    }
}

void CardSimulator::ApplyEffectParamsLocked(const Frame& request) {
    const int length = FrameLengthLocked();
    const int count = std::min<int>(request[4], TriplesPerPacket(length));
    if (count <= 0) return;
    const uint8_t* triples = &request[kTripleOffset];
    const uint8_t target = request[kFlagOffset];
    const int first = TripleValue(triples);
    if (target == kTargetRunning) {
        if (count == 1 && triples[0] == kEffectNumberParam && first < 12) {
            // Switch to one of the card's own effects: built-in 0…8 or custom 9…11.
            const Params& effect = first >= 9 ? m_custom[first - 9] : BuiltInEffect(first);
            for (int id = 0; id < kParamCount; ++id) {
                if (IsEffectParam(id)) m_params[id] = effect[id];
            }
            m_params[kEffectNumberParam] = first;
            return;
        }
        ApplyTriplesLocked(triples + kTripleSize, count - 1, m_params);  // values of the running effect
    } else if (target >= kTargetCustomFirst && target <= kTargetCustomLast) {
        ApplyTriplesLocked(triples, count, m_custom[target - kTargetCustomFirst]);
    } else if (target == kTargetRunCarried) {
        ApplyTriplesLocked(triples, count, m_params);
    }
}

void CardSimulator::HandleSoundLocked(const Frame& request) {
    const int length = FrameLengthLocked();
    if (request[kCmdOffset] == CMD_SOUND_BEGIN) {
        const int slot = request[4];
        m_soundSlot = (slot >= 1 && slot <= 3) ? slot : 0;
        if (!m_soundSlot) return;
        SoundSlot& sound = m_sounds[m_soundSlot - 1];
        sound = SoundSlot{};
        sound.blocksAnnounced = Le24(&request[5]);
        sound.lengthAnnounced = Le24(&request[8]);
        sound.data = QByteArray(sound.lengthAnnounced, '\0');
        return;
    }
    if (!m_soundSlot) return;
    SoundSlot& sound = m_sounds[m_soundSlot - 1];
    const int blockSize = length - 8;
    const long long offset = static_cast<long long>(Le24(&request[length - 4])) * blockSize;
    const long long room = sound.data.size() - offset;
    if (room > 0) std::memcpy(sound.data.data() + offset, &request[4], std::min<long long>(blockSize, room));
    ++sound.blocksReceived;
}

void CardSimulator::QueueToHostLocked(Frame frame, bool fault) {
    const int length = FrameLengthLocked();
    if (fault && m_dropReplies > 0) {
        --m_dropReplies;
        return;
    }
    if (fault && m_corruptFlag) {
        frame[kFlagOffset] = 0x00;
        m_corruptFlag = false;
    }
    SealLocked(frame);
    if (fault && m_corruptCheck) {
        frame[length - 1] ^= 0xFF;
        m_corruptCheck = false;
    }
    Pending pending{fault ? Clock::now() + m_latency : Clock::now(), frame};
    auto at =
        std::find_if(m_toHost.begin(), m_toHost.end(), [&](const Pending& p) { return p.due > pending.due; });
    m_toHost.insert(at, pending);
}

bool CardSimulator::Read(const uint8_t** data, int timeoutMs) {
    std::unique_lock<std::mutex> lock(m_mutex);
    const auto deadline =
        timeoutMs < 0 ? Clock::time_point::max() : Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (m_cancel) {
            m_cancel = false;
            return false;
        }
        if (!m_open || m_stale) return false;
        const auto now = Clock::now();
        Frame frame{};
        bool ready = false;
        if (!m_toHost.empty() && m_toHost.front().due <= now) {
            frame = m_toHost.front().frame;
            m_toHost.pop_front();
            ready = true;
        } else if (m_levelIntervalMs > 0 && m_nextLevel <= now) {
            frame[kCmdOffset] = CMD_LEVEL_REPORT;
            frame[4] = m_levels[0];
            frame[5] = m_levels[1];
            SealLocked(frame);
            m_nextLevel = now + std::chrono::milliseconds(m_levelIntervalMs);
            ready = true;
        }
        if (ready) {
            m_readBuffer.fill(0);
            const int length = std::min<int>(m_inputLength, static_cast<int>(frame.size()));
            std::memcpy(m_readBuffer.data(), frame.data(), length);
            if (m_traffic.size() >= kTrafficCap) {
                m_traffic.erase(m_traffic.begin(), m_traffic.begin() + kTrafficCap / 2);
            }
            m_traffic.push_back(TrafficEntry{false, frame, FrameLengthLocked()});
            *data = m_readBuffer.data();
            return true;
        }
        if (now >= deadline) return false;
        auto wake = deadline;
        if (!m_toHost.empty()) wake = std::min(wake, m_toHost.front().due);
        if (m_levelIntervalMs > 0) wake = std::min(wake, m_nextLevel);
        if (wake == Clock::time_point::max()) {
            m_cv.wait(lock);
        } else {
            m_cv.wait_until(lock, wake);
        }
    }
}

void CardSimulator::CancelRead() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_cancel = true;
    }
    m_cv.notify_all();
}

int CardSimulator::GetInputLength() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_open ? m_inputLength : -1;
}

int CardSimulator::GetOutputLength() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_open ? m_outputLength : -1;
}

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

void CardSimulator::SetReportLengths(int inputLength, int outputLength) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_inputLength = std::clamp(inputLength, 1, kMaxReportLength - 1);
    m_outputLength = std::clamp(outputLength, 1, kMaxReportLength - 1);
}

void CardSimulator::SetReplyLatency(std::chrono::microseconds latency) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_latency = latency;
}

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

CardSimulator::Params CardSimulator::GetParams() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_params;
}

int CardSimulator::GetParam(int id) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return (id >= 0 && id < kParamCount) ? m_params[id] : -1;
}

void CardSimulator::SetParams(const Params& params) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_params = params;
}

CardSimulator::Params CardSimulator::GetCustomEffect(int slot) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_custom[static_cast<size_t>(std::clamp(slot, 0, 2))];
}

CardSimulator::SoundSlot CardSimulator::GetSoundSlot(int slot) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_sounds[static_cast<size_t>(std::clamp(slot, 1, 3) - 1)];
}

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

void CardSimulator::InjectReport(const Frame& frame) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_toHost.push_back(Pending{Clock::now(), frame});
    }
    m_cv.notify_all();
}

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

void CardSimulator::UnplugLocked() {
    // Like a hidraw descriptor whose node vanished: it stays open, but fails every read and write
    // until it is closed; a new open works only after the card is back.
    m_plugged = false;
    m_stale = m_open;
    m_unplugAfter = -1;
    m_toHost.clear();
}

void CardSimulator::UnplugNow() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_plugged) return;
        UnplugLocked();
    }
    m_cv.notify_all();
    NotifyPnp(true);
}

void CardSimulator::UnplugAfterFrames(int frames) {
    if (frames <= 0) {
        UnplugNow();
        return;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_unplugAfter = frames;
}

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

std::vector<CardSimulator::TrafficEntry> CardSimulator::Traffic() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_traffic;
}

void CardSimulator::ClearTraffic() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_traffic.clear();
    m_effectFile.clear();
}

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
