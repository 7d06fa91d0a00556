/*
 * Owns the link to the card. Connect opens the transport, matches the protocol's frame length to
 * the device's output length and wakes the receive thread, which runs RecvThreadProc until
 * Disconnect clears m_running and cancels the read. SendAndReceive holds m_requestLock for a whole
 * exchange, publishes the expected reply code under m_waitLock, writes the frame and waits on
 * m_waitCv. The receive loop copies a matching frame into m_replyCopy and signals; every other
 * frame goes to the protocol's OnRecvData. Raising m_linkGeneration fails all waiters at once, and
 * m_writeLock keeps writes from overlapping the device's close.
 */
#include "core/device/DeviceManager.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "core/base/Log.h"
#include "core/device/DataRecvThread.h"
#include "core/device/ICommProtocol.h"
#include "core/device/ICommunicateDevice.h"

namespace k9 {

namespace {

// Floor of the idle threshold that SendAndReceive sets.
constexpr int kDefaultIdleMs = 5000;
constexpr int kNotReceiveTries = 5;
constexpr auto kLoopExitBound = std::chrono::milliseconds(3000);

// Steady clock, so idle checks do not jump when the wall clock is changed.
long long NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

CDeviceManager::CDeviceManager() : m_recvThread(std::make_unique<CDataRecvThread>()) {
    m_lastTrafficMs.store(NowMs());
    m_recvThread->StartFor(this);
}

// Disconnect must come first: StopLoop expects the receive loop to have been told to return
// already.
CDeviceManager::~CDeviceManager() {
    Disconnect();
    m_recvThread->StopLoop();
}

bool CDeviceManager::IsConnected() const {
    ICommunicateDevice* device = m_device.load();
    return device && device->IsOpen();
}

bool CDeviceManager::Connect(ICommunicateDevice* device, ICommProtocol* protocol) {
    if (!device || !protocol) {
        K9_FAIL("no device or no protocol");
        return false;
    }
    if (m_device.load()) Disconnect();
    if (!device->IsOpen() && !device->OpenDevice()) {
        // The device is not kept: its owner deletes a transport that failed to open.
        K9_FAIL("cannot open %s", qUtf8Printable(device->GetDevicePath()));
        return false;
    }
    m_device.store(device);
    m_protocol.store(protocol);
    const int length = device->GetOutputLength();
    if (length != protocol->GetFrameLength()) {
        if (length != kFrameLength && length != kShortFrameLength) {
            K9_FAIL("unsupported output report length %d", length + 1);
            Disconnect();
            return false;
        }
        // Example: a device reporting 40 while the protocol is at 64 switches the protocol to
        // 40-byte frames.
        protocol->SetFrameLength(length);
    }
    TouchTraffic();
    {
        std::lock_guard<std::mutex> lock(m_loopLock);
        // Cleared before the loop starts, so a later Disconnect waits for this connection's loop
        // and not a previous one.
        m_loopExited = false;
    }
    // Set before waking the thread; otherwise the new loop would see it false and return at once.
    m_running.store(true);
    if (!m_recvThread->OnConnectDevice()) {
        K9_FAIL("receive loop did not start");
        Disconnect();
        return false;
    }
    // The protocol gets the manager only once the receive loop is running.
    protocol->AttachDeviceMgmt(this);
    return true;
}

void CDeviceManager::Disconnect() {
    ICommunicateDevice* device = m_device.load();
    // Order: stop the loop flag, fail the waiters, cancel the read, wait for the loop to end, and
    // only then close the device.
    m_running.store(false);
    {
        std::lock_guard<std::mutex> lock(m_waitLock);
        // A raised generation makes every WaitReply in progress return kLinkLost.
        ++m_linkGeneration;
    }
    m_waitCv.notify_all();
    if (device) device->CancelRead();
    {
        std::unique_lock<std::mutex> lock(m_loopLock);
        m_loopCv.notify_all();  // ends a pause after a failed read
        if (!m_loopCv.wait_for(lock, kLoopExitBound, [this] { return m_loopExited; })) {
            // Closing the device under a running read would pull the node from under it; every
            // call inside the loop is bounded, so waiting on is safe.
            K9_FAIL("receive loop did not end within %d ms; waiting for it",
                    static_cast<int>(kLoopExitBound.count()));
            m_loopCv.wait(lock, [this] { return m_loopExited; });
        }
    }
    if (device) {
        // Taken so no WriteFrame is inside Write while the device closes.
        std::lock_guard<std::mutex> lock(m_writeLock);
        device->CloseDevice();
        m_device.store(nullptr);
    }
    // exchange detaches the protocol once, even when Disconnect runs again from the destructor.
    if (ICommProtocol* protocol = m_protocol.exchange(nullptr)) protocol->DetachDeviceMgmt();
}

void CDeviceManager::TouchTraffic() { m_lastTrafficMs.store(NowMs()); }

bool CDeviceManager::WriteFrame(const uint8_t* frame, int length) {
    std::lock_guard<std::mutex> lock(m_writeLock);
    ICommunicateDevice* device = m_device.load();
    if (!device) return false;
    if (ICommProtocol* protocol = m_protocol.load()) protocol->NotifySend(frame);
    return device->Write(frame, length);
}

CDeviceManager::WaitResult CDeviceManager::WaitReply(uint8_t* reply, unsigned generation, int timeoutMs) {
    std::unique_lock<std::mutex> lock(m_waitLock);
    auto ready = [&] { return m_replied || m_linkGeneration != generation; };
    // A negative timeout waits with no limit, ended only by a reply or a link change.
    if (timeoutMs < 0) {
        m_waitCv.wait(lock, ready);
    } else if (!m_waitCv.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready)) {
        return WaitResult::kTimeout;
    }
    if (m_linkGeneration != generation) return WaitResult::kLinkLost;
    std::memcpy(reply, m_replyCopy.data(), m_replyCopy.size());
    m_replied = false;  // consumed, as an auto-reset event
    return WaitResult::kReply;
}

void CDeviceManager::ClearPendingWait() {
    std::lock_guard<std::mutex> lock(m_waitLock);
    m_waiting = false;
    m_replied = false;
}

bool CDeviceManager::SendAndReceive(uint8_t* frame, uint8_t* reply, int attempts, int timeoutMs) {
    const uint8_t cmd = frame[kCmdOffset];
    if (std::this_thread::get_id() == m_recvThreadId.load()) {
        // The receive thread would wait for a reply only it can read.
        K9_FAIL("called on the receive thread. cmd=0x%02x", cmd);
        return false;
    }
    // A quick refusal before queuing on m_requestLock; checked again below, because a Disconnect
    // may happen while this sender waits for the lock.
    if (!m_protocol.load() || !m_device.load()) {
        K9_FAIL("no device connected. cmd=0x%02x", cmd);
        return false;
    }
    // One whole exchange at a time: concurrent senders never share the reply slot.
    std::lock_guard<std::mutex> request(m_requestLock);
    ICommProtocol* protocol = m_protocol.load();
    if (!protocol || !m_device.load()) {
        K9_FAIL("no device connected. cmd=0x%02x", cmd);
        return false;
    }
    // Example: a 1500 ms timeout gives the 5000 ms floor; 8000 ms gives 9000.
    m_idleThresholdMs.store(timeoutMs < kDefaultIdleMs ? kDefaultIdleMs : timeoutMs + 1000);
    // Example: with a cap of 2000, an unlimited wait (−1) or 8000 ms becomes 2000, while 1500
    // stays.
    if (const int cap = m_replyWaitCapMs.load(); cap > 0 && (timeoutMs < 0 || timeoutMs > cap))
        timeoutMs = cap;
    const int length = protocol->GetFrameLength();
    protocol->FillCheckByte(frame);
    // Zeroed so a failed exchange leaves no stale bytes in the caller's reply.
    std::memset(reply, 0, kFrameLength);
    const uint8_t expected = static_cast<uint8_t>(cmd + 1);
    unsigned generation = 0;
    {
        // The reply flag is cleared once, here: a late reply to one attempt satisfies the next.
        std::lock_guard<std::mutex> lock(m_waitLock);
        m_waiting = true;
        m_expectedCmd = expected;
        m_replied = false;
        generation = m_linkGeneration;
    }
    bool accepted = false;
    for (int attempt = 0; attempt < attempts && !accepted; ++attempt) {
        if (!m_device.load()) {
            K9_FAIL("device gone. cmd=0x%02x", cmd);
            break;
        }
        if (!WriteFrame(frame, length)) {
            K9_FAIL("Send failed. cmd=0x%02x", cmd);
            // A failed write still uses up one attempt.
            continue;
        }
        const WaitResult result = WaitReply(reply, generation, timeoutMs);
        if (result == WaitResult::kLinkLost) {
            K9_FAIL("device gone. cmd=0x%02x", cmd);
            break;
        }
        // A reply that fails CheckReply counts as a failed attempt and is logged as a timeout.
        if (result == WaitResult::kReply && protocol->CheckReply(reply, expected)) {
            accepted = true;
            break;
        }
        K9_FAIL("WaitTimeout. cmd=0x%02x", cmd);
    }
    TouchTraffic();
    // With m_waiting false, a late reply to this exchange goes to OnRecvData rather than the reply
    // slot.
    ClearPendingWait();
    return accepted;
}

bool CDeviceManager::SendNotReceive(uint8_t* frame) {
    ICommProtocol* protocol = m_protocol.load();
    if (!protocol) {
        K9_FAIL("no device connected. cmd=0x%02x", frame[kCmdOffset]);
        return false;
    }
    protocol->FillCheckByte(frame);
    const int length = protocol->GetFrameLength();
    // Only the write is retried, up to five times, and the loop stops early if the device goes
    // away; no reply is awaited.
    for (int i = 0; i < kNotReceiveTries && m_device.load(); ++i) {
        TouchTraffic();
        if (WriteFrame(frame, length)) return true;
        K9_FAIL("send failed. cmd=0x%02x", frame[kCmdOffset]);
    }
    return false;
}

void CDeviceManager::RecvThreadProc() {
    // Recorded so SendAndReceive can refuse calls made on this thread.
    m_recvThreadId.store(std::this_thread::get_id());
    bool failing = false;
    while (m_running.load()) {
        ICommunicateDevice* device = m_device.load();
        const uint8_t* data = nullptr;
        const bool ok = device && device->Read(&data, -1);
        // Checked again after the read so a frame that arrives during Disconnect is not handed on.
        if (!m_running.load()) break;
        if (!ok) {
            // A dying device fails every read: log once until a read succeeds again, and pause so
            // the loop does not spin.
            if (!failing) K9_FAIL(" CDeviceManager::RecvThreadProc() -- read return %d", 0);
            failing = true;
            std::unique_lock<std::mutex> lock(m_loopLock);
            // The pause lasts m_readErrorPauseMs, and Disconnect's notify ends it early.
            m_loopCv.wait_for(lock, std::chrono::milliseconds(m_readErrorPauseMs.load()),
                              [this] { return !m_running.load(); });
            continue;
        }
        failing = false;
        ICommProtocol* protocol = m_protocol.load();
        if (protocol) protocol->NotifyReceive(data);
        bool taken = false;
        {
            std::lock_guard<std::mutex> lock(m_waitLock);
            // Only a frame carrying the expected code while a sender waits fills the slot;
            // everything else, including unsolicited frames, goes to the protocol.
            if (m_waiting && data[kCmdOffset] == m_expectedCmd) {
                std::memcpy(m_replyCopy.data(), data, m_replyCopy.size());
                m_replied = true;
                taken = true;
            }
        }
        if (taken) {
            m_waitCv.notify_all();
            continue;
        }
        if (protocol) {
            TouchTraffic();
            protocol->OnRecvData(data);
        }
    }
    {
        std::lock_guard<std::mutex> lock(m_loopLock);
        // Tells Disconnect the loop is gone and the device may be closed.
        m_loopExited = true;
    }
    m_loopCv.notify_all();
}

// Never idle during an exchange; otherwise idle once the time since the last traffic passes the
// threshold. Example: threshold 5000 and 6000 ms since the last traffic gives true.
bool CDeviceManager::IsIdle() const {
    {
        std::lock_guard<std::mutex> lock(m_waitLock);
        if (m_waiting) return false;
    }
    return NowMs() - m_lastTrafficMs.load() > m_idleThresholdMs.load();
}

}  // namespace k9
