/*
 * Handles the card's unsolicited frames and its blocking exchanges. On the receive thread,
 * OnRecvData answers each 0x9E through SendNotReceive. It passes accepted 0x9E frames and every
 * 0x1F frame to RaiseRecvData, which stores them in the shared Inbox and posts at most one pending
 * DrainInbox call to the NotifyCenter object. The drain empties the inbox under its lock and fires
 * EventRecvData outside it. Greet, QueryDeviceInfo, SendFrames and the bulk worker all use
 * SendAndReceive on the manager loaded from m_mgmt.
 */
#include "core/device/NvAudioProtocol.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "core/base/Events.h"
#include "core/base/Log.h"
#include "core/base/NotifyCenter.h"
#include "core/base/WindowMessage.h"
#include "core/device/ICommDeviceMgmt.h"

namespace k9 {

namespace {

constexpr int kAttempts = 3;
constexpr int kGreetingTimeoutMs = 500;
constexpr int kDeviceInfoTimeoutMs = 300;
constexpr int kFrameTimeoutMs = 1500;

}  // namespace

// drainPosted stays true from posting a drain until that drain swaps the contents out, so frames
// arriving in between join the pending drain instead of posting another.
struct CNvAudioProtocol::Inbox {
    std::mutex lock;
    std::deque<Frame> notices;   // 0x9E, oldest first
    bool lastMergeable = false;  // the newest notice may take the triples of the next one
    std::optional<Frame> level;  // the latest 0x1F
    int length = kFrameLength;
    bool drainPosted = false;
};

namespace {

constexpr int kTripleOffset = 5;  // the first triple of a 0x9E frame

// A knob report the model handles as the plain values it carries: no effect number (which loads a
// whole effect first) and no unknown id (which ends the handling of the frame).
bool PlainValues(const Frame& frame, int length) {
    // A count byte larger than what fits before the check byte at length−1 is clamped, so the scan
    // never reads past the frame's triples.
    const int n = std::min<int>(frame[kPayloadOffset], (length - 1 - kTripleOffset) / kTripleSize);
    for (int i = 0; i < n; ++i) {
        const uint8_t id = frame[size_t(kTripleOffset + i * kTripleSize)];
        if (id == kEffectNumberParam || id >= kParamCount) return false;
    }
    return true;
}

// Puts the triples of `next` into `into` as if `into` had been handled, then `next`: a value of an id
// already there replaces it and moves to the end, so the last word on each id comes last. False
// (nothing changed) when the result does not fit one frame.
bool MergeValues(Frame& into, const Frame& next, int length) {
    // Example: if into holds ids A=1 and B=2 and next holds B=5 and C=3, the result is A=1, B=5,
    // C=3, with B moved to the end.
    const int fit = (length - 1 - kTripleOffset) / kTripleSize;
    std::vector<std::array<uint8_t, kTripleSize>> triples;
    for (const Frame* f : {static_cast<const Frame*>(&into), &next}) {
        const int n = std::min<int>((*f)[kPayloadOffset], fit);
        for (int i = 0; i < n; ++i) {
            std::array<uint8_t, kTripleSize> t{};
            std::memcpy(t.data(), f->data() + kTripleOffset + i * kTripleSize, kTripleSize);
            std::erase_if(triples, [&](const auto& old) { return old[0] == t[0]; });
            triples.push_back(t);
        }
    }
    // This returns before writing anything, so into stays intact and the caller queues next on its
    // own.
    if (int(triples.size()) > fit) return false;
    into[kPayloadOffset] = uint8_t(triples.size());
    for (size_t i = 0; i < triples.size(); ++i) {
        std::memcpy(into.data() + kTripleOffset + i * kTripleSize, triples[i].data(), kTripleSize);
    }
    return true;
}

}  // namespace

CNvAudioProtocol::CNvAudioProtocol() : m_inbox(std::make_shared<Inbox>()) {}

CNvAudioProtocol::~CNvAudioProtocol() { WaitBulkSend(); }

void CNvAudioProtocol::RaiseRecvData(const uint8_t* data, int length) {
    Frame frame{};
    std::memcpy(frame.data(), data, frame.size());
    // The lambda captures this shared_ptr rather than this, so a queued drain still has its inbox
    // if the protocol is gone.
    std::shared_ptr<Inbox> inbox = m_inbox;
    {
        std::lock_guard<std::mutex> lock(inbox->lock);
        inbox->length = length;
        if (frame[kCmdOffset] == CMD_LEVEL_REPORT) {
            inbox->level = frame;
        } else {
            const bool plain = PlainValues(frame, length);
            // Frames merge only when both this frame and the newest queued notice carry plain
            // values. When the merge would overflow a frame, the frame is queued separately.
            if (!(plain && inbox->lastMergeable && !inbox->notices.empty() &&
                  MergeValues(inbox->notices.back(), frame, length))) {
                inbox->notices.push_back(frame);
            }
            inbox->lastMergeable = plain;
        }
        // A drain is already pending and will pick this frame up. The post below happens outside
        // the lock.
        if (inbox->drainPosted) return;
        inbox->drainPosted = true;
    }
    NotifyCenter& center = NotifyCenter::Instance();
    QMetaObject::invokeMethod(
        &center, [inbox] { DrainInbox(*inbox); }, Qt::QueuedConnection);
}

void CNvAudioProtocol::DrainInbox(Inbox& inbox) {
    std::deque<Frame> notices;
    std::optional<Frame> level;
    int length = kFrameLength;
    {
        std::lock_guard<std::mutex> lock(inbox.lock);
        notices.swap(inbox.notices);
        level.swap(inbox.level);
        inbox.lastMergeable = false;
        // Cleared under the lock, so a frame arriving after the swap posts a fresh drain.
        inbox.drainPosted = false;
        length = inbox.length;
    }
    EventRecvData event;
    event.length = length;
    // Notices fire first, in arrival order, and the latest level report fires last.
    for (const Frame& frame : notices) {
        std::memcpy(event.data.data(), frame.data(), event.data.size());
        NotifyCenter::Instance().Fire(event);
    }
    if (level) {
        std::memcpy(event.data.data(), level->data(), event.data.size());
        NotifyCenter::Instance().Fire(event);
    }
}

int CNvAudioProtocol::OnRecvData(const uint8_t* frame) {
    const int length = GetFrameLength();
    const uint8_t cmd = frame[kCmdOffset];
    if (cmd == CMD_LEVEL_REPORT) {
        // Level reports carry no valid check byte worth refusing over; the meters only show them.
        RaiseRecvData(frame, length);
        return 0;
    }
    if (cmd != CMD_PARAM_NOTIFY) return 0;

    uint8_t status = kReplyAccepted;
    const uint8_t computed = ComputeCheckByte(frame, length);
    if (computed != frame[length - 1]) {
        K9_FAIL("CheckReply error: reply crc 0x%02x != 0x%02x  cmd=0x%02x", frame[length - 1], computed, cmd);
        status = kAckBadCheck;
    }
    // The flag test runs second, so kAckBadFlag overrides kAckBadCheck when both tests fail.
    if (frame[kFlagOffset] != 0) {
        K9_FAIL("CheckReply error: reply falg 0x%02x != 0  cmd=0x%02x", frame[kFlagOffset], cmd);
        status = kAckBadFlag;
    }
    Frame answer{};
    std::memcpy(answer.data(), frame, answer.size());
    // The answer echoes the whole frame with only the code and flag replaced. SendNotReceive fills
    // its check byte, and it is skipped when no manager is attached.
    answer[kCmdOffset] = CMD_PARAM_NOTIFY_ACK;
    answer[kFlagOffset] = status;
    if (ICommDeviceMgmt* mgmt = m_mgmt.load()) mgmt->SendNotReceive(answer.data());
    // Rejected notices are answered but never raised.
    if (status == kReplyAccepted) RaiseRecvData(frame, length);
    return 0;
}

void CNvAudioProtocol::AttachDeviceMgmt(ICommDeviceMgmt* mgmt) {
    m_mgmt.store(mgmt);
    // The greeting blocks the attaching thread for up to 3 × 500 ms.
    if (mgmt && m_greetOnAttach.load()) Greet();
}

bool CNvAudioProtocol::Greet() {
    ICommDeviceMgmt* mgmt = m_mgmt.load();
    if (!mgmt) return false;
    Frame greeting{};
    greeting[kCmdOffset] = CMD_SESSION;
    greeting[kPayloadOffset] = 1;
    Frame reply{};
    return mgmt->SendAndReceive(greeting.data(), reply.data(), kAttempts, kGreetingTimeoutMs);
}

void CNvAudioProtocol::DetachDeviceMgmt() { m_mgmt.store(nullptr); }

bool CNvAudioProtocol::QueryDeviceInfo(uint8_t* reply) {
    ICommDeviceMgmt* mgmt = m_mgmt.load();
    if (!mgmt) return false;
    Frame request{};
    request[kCmdOffset] = CMD_DEVICE_INFO;
    return mgmt->SendAndReceive(request.data(), reply, kAttempts, kDeviceInfoTimeoutMs);
}

bool CNvAudioProtocol::SendFrames(const FrameList& frames) {
    ICommDeviceMgmt* mgmt = m_mgmt.load();
    if (!mgmt) return false;
    for (const Frame& frame : frames) {
        // A copy is sent because SendAndReceive writes the check byte into the buffer.
        Frame request = frame;
        Frame reply{};
        if (!mgmt->SendAndReceive(request.data(), reply.data(), kAttempts, kFrameTimeoutMs)) return false;
    }
    return true;
}

bool CNvAudioProtocol::StartBulkSend(FrameList frames) {
    std::lock_guard<std::mutex> lock(m_bulkMutex);
    bool expected = false;
    // A second start while a worker is busy fails here. The worker clears the flag just before
    // posting its result.
    if (!m_bulkBusy.compare_exchange_strong(expected, true)) return false;
    // The previous worker has cleared the busy flag and is at most posting its result.
    if (m_bulkThread.joinable()) m_bulkThread.join();
    m_bulkThread = std::thread(&CNvAudioProtocol::BulkSendProc, this, std::move(frames));
    return true;
}

void CNvAudioProtocol::WaitBulkSend() {
    std::thread worker;
    {
        std::lock_guard<std::mutex> lock(m_bulkMutex);
        // The thread is moved out under the lock and joined after the lock is released.
        worker = std::move(m_bulkThread);
    }
    if (worker.joinable()) worker.join();
}

void CNvAudioProtocol::SetBulkReceiver(QObject* receiver) {
    std::lock_guard<std::mutex> lock(m_receiverMutex);
    m_bulkReceiver = receiver;
}

void CNvAudioProtocol::PostBulkMessage(uintptr_t wParam, intptr_t lParam) {
    std::lock_guard<std::mutex> lock(m_receiverMutex);
    // Posting under m_receiverMutex makes SetBulkReceiver wait for a post in progress.
    if (m_bulkReceiver) PostWindowMessage(m_bulkReceiver, kMsgUser101, wParam, lParam);
}

void CNvAudioProtocol::BulkSendProc(FrameList frames) {
    PostBulkMessage(kWParamProgress, 0);
    const size_t count = frames.size();
    int result = 1;
    for (size_t i = 0; i < count; ++i) {
        ICommDeviceMgmt* mgmt = m_mgmt.load();
        Frame reply{};
        // The manager is re-read for every frame, so a detach stops the run with result 0.
        if (!mgmt || !mgmt->SendAndReceive(frames[i].data(), reply.data(), kAttempts, kFrameTimeoutMs)) {
            K9_FAIL("bulk send stopped at frame %zu of %zu", i + 1, count);
            result = 0;
            break;
        }
        // Example: with 3 frames the percentages are 33, 66 and 100 (integer division).
        PostBulkMessage(kWParamProgress, static_cast<intptr_t>((i + 1) * 100 / count));
    }
    m_bulkBusy.store(false);
    PostBulkMessage(kWParamResult, result);
}

}  // namespace k9
