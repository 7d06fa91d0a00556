#pragma once
// CDeviceManager: the request/reply exchange over one ICommunicateDevice, with its receive thread.
//
// Locks, in the order they may be taken:
//   m_requestLock  serialises whole SendAndReceive exchanges (any sending thread);
//   m_writeLock    serialises writes and guards the device against being closed while one of them
//                  writes (senders, the receive thread's 0x9F answers, Disconnect);
//   m_waitLock     guards the pending wait (expected code, reply copy, reply flag, link generation).
// The receive thread takes only m_waitLock (and m_writeLock inside SendNotReceive). Connect and
// Disconnect run on the owning thread; device and protocol pointers are atomics read by the
// others. Created and destroyed on the owning thread; the device and protocol are not owned.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "core/device/DeviceCommands.h"
#include "core/device/ICommDeviceMgmt.h"

namespace k9 {

class CDataRecvThread;
class ICommunicateDevice;
class ICommProtocol;

class CDeviceManager : public ICommDeviceMgmt {
  public:
    CDeviceManager();
    ~CDeviceManager() override;
    CDeviceManager(const CDeviceManager&) = delete;
    CDeviceManager& operator=(const CDeviceManager&) = delete;

    bool IsConnected() const override;
    bool Connect(ICommunicateDevice* device, ICommProtocol* protocol) override;
    void Disconnect() override;
    bool SendAndReceive(uint8_t* frame, uint8_t* reply, int attempts, int timeoutMs) override;
    bool SendNotReceive(uint8_t* frame) override;
    void RecvThreadProc() override;
    ICommunicateDevice* GetDevice() const override { return m_device.load(); }
    bool IsIdle() const override;

    ICommProtocol* GetProtocol() const { return m_protocol.load(); }
    // How long the receive loop pauses after a failed read (200 ms; tests shorten it).
    void SetReadErrorPauseMs(int ms) { m_readErrorPauseMs.store(ms); }
    // Caps every reply wait at `ms` (0: the caller's timeout as given). The callers' timeouts are
    // the card's; tests that play a silent or slow card shorten them with this.
    void SetReplyWaitCapMs(int ms) { m_replyWaitCapMs.store(ms); }

  private:
    enum class WaitResult { kReply, kTimeout, kLinkLost };

    bool WriteFrame(const uint8_t* frame, int length);
    void TouchTraffic();
    WaitResult WaitReply(uint8_t* reply, unsigned generation, int timeoutMs);
    void ClearPendingWait();

    std::unique_ptr<CDataRecvThread> m_recvThread;
    std::atomic<ICommunicateDevice*> m_device{nullptr};
    std::atomic<ICommProtocol*> m_protocol{nullptr};
    std::atomic<bool> m_running{false};
    std::atomic<long long> m_lastTrafficMs{0};
    std::atomic<int> m_idleThresholdMs{5000};
    std::atomic<int> m_readErrorPauseMs{200};
    std::atomic<int> m_replyWaitCapMs{0};
    std::atomic<std::thread::id> m_recvThreadId{};

    std::mutex m_requestLock;
    std::mutex m_writeLock;

    mutable std::mutex m_waitLock;  // guards the pending wait below
    std::condition_variable m_waitCv;
    bool m_waiting = false;  // a sender waits for m_expectedCmd
    uint8_t m_expectedCmd = 0;
    bool m_replied = false;  // a matching frame is in m_replyCopy (auto-reset by the waiter)
    Frame m_replyCopy{};
    unsigned m_linkGeneration = 0;  // bumped by Disconnect to wake a waiting sender

    std::mutex m_loopLock;  // guards m_loopExited; its condition also ends the read-error pause
    std::condition_variable m_loopCv;
    bool m_loopExited = true;
};

}  // namespace k9
