/*
 * Plays the card's side of the HID link. Write logs each host frame and, when its check byte is
 * right, builds a reply that QueueToHostLocked passes through the armed faults and queues with a
 * due time. Read hands out the first due reply, or else a level report when one is due, and
 * otherwise sleeps on the condition variable until the next due time or a notify. One mutex guards
 * all state, and the ...Locked helpers expect it held. Write, CloseDevice and CancelRead release
 * it before notifying.
 */
#include "sim/CardSimulator.h"

#include <algorithm>
#include <cstring>
#include <tuple>

#include "core/device/Protocol.h"

namespace k9 {

namespace {
constexpr size_t kTrafficCap = 20000;  // a long `--simulate` run keeps the newest frames only
}  // namespace

CardSimulator::CardSimulator(QString path)
    : m_path(std::move(path)), m_notifyContext(std::make_unique<QObject>()) {
    m_params = BuiltInEffect(0);
    // Custom slots 0, 1 and 2 start as built-in effects 9, 10 and 11.
    for (int slot = 0; slot < 3; ++slot) m_custom[slot] = BuiltInEffect(9 + slot);
}

CardSimulator::~CardSimulator() = default;

bool CardSimulator::IsOpen() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_open;
}

bool CardSimulator::OpenDevice() {
    std::lock_guard<std::mutex> lock(m_mutex);
    // A new session clears a CancelRead left from before and drops replies queued in the last
    // session. The first level report comes one interval after opening.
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
        // Clearing m_stale lets a later open after Replug work normally.
        m_stale = false;
        m_toHost.clear();
    }
    // A Read blocked in wait wakes, sees the device closed and returns false.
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
        // Frames longer than the output report length are refused and not logged.
        if (!m_open || m_stale || !data || length <= 0 || length > m_outputLength) return false;
        TrafficEntry entry;
        entry.fromHost = true;
        std::memcpy(entry.frame.data(), data, std::min<size_t>(length, entry.frame.size()));
        entry.length = length;
        // At the cap the oldest half goes at once: 20000 entries shrink to 10000 before the push.
        if (m_traffic.size() >= kTrafficCap)
            m_traffic.erase(m_traffic.begin(), m_traffic.begin() + kTrafficCap / 2);
        m_traffic.push_back(entry);
        // The countdown runs once per accepted frame. With 2, the first frame is answered and the
        // second unplugs the card without a reply; -1 never counts down.
        if (m_unplugAfter > 0 && --m_unplugAfter == 0) {
            UnplugLocked();
            unplugged = true;
        } else {
            HandleHostFrameLocked(entry.frame);
        }
    }
    m_cv.notify_all();
    // Called after the lock is released.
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

void CardSimulator::QueueToHostLocked(Frame frame, bool fault) {
    const int length = FrameLengthLocked();
    // Only frames queued with fault set (the replies built here) meet the fault settings. A
    // dropped reply consumes the drop count before any other fault.
    if (fault && m_dropReplies > 0) {
        --m_dropReplies;
        return;
    }
    // The flag is spoilt before sealing, so the check byte matches the wrong flag.
    if (fault && m_corruptFlag) {
        frame[kFlagOffset] = 0x00;
        m_corruptFlag = false;
    }
    SealLocked(frame);
    if (fault && !SpoilReplyLocked(frame)) return;
    if (fault && m_corruptCheck) {
        frame[length - 1] ^= 0xFF;
        m_corruptCheck = false;
    }
    // Insertion after every entry due no later keeps the queue sorted by due time and
    // first-in-first-out among equal times.
    Pending pending{fault ? Clock::now() + m_latency : Clock::now(), frame};
    auto at =
        std::find_if(m_toHost.begin(), m_toHost.end(), [&](const Pending& p) { return p.due > pending.due; });
    m_toHost.insert(at, pending);
}

bool CardSimulator::SpoilReplyLocked(Frame& frame) {
    // A negative count never reaches zero through the decrement, so that fault stays on.
    if (m_replyFault == ReplyFault::kNone || m_replyFaultCount == 0) return true;
    const ReplyFault fault = m_replyFault;
    if (m_replyFaultCount > 0 && --m_replyFaultCount == 0) m_replyFault = ReplyFault::kNone;
    const int length = FrameLengthLocked();
    switch (fault) {
        case ReplyFault::kGarbled:
            for (int i = 0; i < length; ++i) {
                // Linear congruential step; the seed carries over between replies, so each garbled
                // reply differs while a whole run repeats.
                m_garbleSeed = m_garbleSeed * 1664525u + 1013904223u;  // a fixed sequence: repeatable runs
                frame[size_t(i)] = uint8_t(m_garbleSeed >> 24);
            }
            break;
        case ReplyFault::kTruncated:
            // Everything from the middle of the used length to the end of the array, check byte
            // included, becomes zero.
            std::fill(frame.begin() + length / 2, frame.end(), uint8_t(0));
            break;
        case ReplyFault::kOtherCommand:
            frame[kCmdOffset] =
                frame[kCmdOffset] == CMD_SET_PARAMS_REPLY ? CMD_SESSION_REPLY : CMD_SET_PARAMS_REPLY;
            SealLocked(frame);
            break;
        case ReplyFault::kSilent:
            return false;
        case ReplyFault::kNone:
            break;
    }
    return true;
}

bool CardSimulator::NextToHostLocked(Clock::time_point now, Frame& frame) {
    // A due reply wins over a level report due at the same moment; held replies stay queued while
    // level reports go on.
    if (!m_holdReplies && !m_toHost.empty() && m_toHost.front().due <= now) {
        frame = m_toHost.front().frame;
        m_toHost.pop_front();
        return true;
    }
    if (m_levelIntervalMs > 0 && m_nextLevel <= now) {
        // The source runs with the mutex held.
        if (m_levelSource) std::tie(m_levels[0], m_levels[1]) = m_levelSource();
        frame[kCmdOffset] = CMD_LEVEL_REPORT;
        frame[4] = m_levels[0];
        frame[5] = m_levels[1];
        SealLocked(frame);
        // Scheduled from now rather than from the missed due time, so a late Read gets one report,
        // not a burst.
        m_nextLevel = now + std::chrono::milliseconds(m_levelIntervalMs);
        return true;
    }
    return false;
}

bool CardSimulator::Read(const uint8_t** data, int timeoutMs) {
    std::unique_lock<std::mutex> lock(m_mutex);
    const auto deadline =
        timeoutMs < 0 ? Clock::time_point::max() : Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (m_cancel) {
            // One cancel ends exactly one Read.
            m_cancel = false;
            return false;
        }
        if (!m_open || m_stale) return false;
        const auto now = Clock::now();
        Frame frame{};
        if (NextToHostLocked(now, frame)) {
            m_readBuffer.fill(0);
            // Only the input report length is handed out, the rest of the buffer is zero; the log
            // keeps the whole frame.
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
        // Sleeps until the earliest of the deadline, the first queued reply and the next level
        // report.
        if (!m_holdReplies && !m_toHost.empty()) wake = std::min(wake, m_toHost.front().due);
        if (m_levelIntervalMs > 0) wake = std::min(wake, m_nextLevel);
        if (wake == Clock::time_point::max()) {
            // With nothing scheduled only a notify from Write, CloseDevice or CancelRead wakes the
            // reader.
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
    // -1 while closed.
    return m_open ? m_inputLength : -1;
}

int CardSimulator::GetOutputLength() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_open ? m_outputLength : -1;
}

}  // namespace k9
