#pragma once
// The card's protocol: unsolicited frames (0x9E answered with 0x9F, 0x1F level reports), the
// session greeting, and the utility exchanges the rest of the program uses (device information,
// a list of frames, the bulk-send worker for effect files).
//
// Threads: OnRecvData runs on the device manager's receive thread and raises EventRecvData on the
// UI thread. Frames that arrive faster than the UI thread takes them wait in a small inbox, drained
// by one queued call at a time: level reports keep only the latest, and knob reports are merged
// while the merge means the same to the model, so a flood from the card costs the UI thread a
// bounded amount of work and memory instead of one queued event per frame. Greet, QueryDeviceInfo
// and SendFrames block the calling thread (any thread). The bulk-send worker is one extra thread at
// a time; it reports to the bulk receiver by posted window messages only. The destructor waits for
// a running worker (each of its exchanges is bounded).

#include <QObject>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "core/device/DeviceCommands.h"
#include "core/device/Protocol.h"

namespace k9 {

class CNvAudioProtocol : public CProtocol {
  public:
    CNvAudioProtocol();
    ~CNvAudioProtocol() override;
    CNvAudioProtocol(const CNvAudioProtocol&) = delete;
    CNvAudioProtocol& operator=(const CNvAudioProtocol&) = delete;

    // 0x1F: EventRecvData, even with a wrong check byte. 0x9E: answered with 0x9F and status 0xFF,
    // 0x03 (wrong check byte) or 0xA0 (flag not 0; wins over 0x03); EventRecvData only when 0xFF.
    // Any other code is ignored. Returns 0.
    int OnRecvData(const uint8_t* frame) override;
    // Stores the manager and, when not null and greeting on attach, greets the card (Greet).
    void AttachDeviceMgmt(ICommDeviceMgmt* mgmt) override;
    void DetachDeviceMgmt() override;
    ICommDeviceMgmt* GetDeviceMgmt() const { return m_mgmt.load(); }
    // On (the default) the greeting runs inside AttachDeviceMgmt, on the connecting thread. Off,
    // attaching only remembers the manager and whoever connects sends Greet where it may wait (the
    // panel: on its card worker, so a silent card never holds up the window). Set before connecting.
    void SetGreetOnAttach(bool on) { m_greetOnAttach.store(on); }
    bool GreetsOnAttach() const { return m_greetOnAttach.load(); }
    // 0x90 with byte 4 = 1 (3 × 500 ms) through the attached manager; blocks the calling thread.
    // True when the card answered; callers go on either way. False at once without a manager.
    bool Greet();

    // 0x92 (3 × 300 ms); the 64-byte reply is left in `reply`. False without a manager.
    bool QueryDeviceInfo(uint8_t* reply);
    // Sends the frames in order (3 × 1500 ms each) and stops at the first failure. An empty list
    // succeeds without traffic. False without a manager.
    bool SendFrames(const FrameList& frames);
    // Starts the bulk-send worker with `frames` unless one is running (then nothing happens and
    // false is returned). The worker posts 1125/wParam 3 with lParam 0, then the percentage after
    // each acknowledged frame ((i+1)·100/n), and finally 1125/wParam 7 with 1 (all sent) or 0.
    bool StartBulkSend(FrameList frames);
    bool IsBulkSendBusy() const { return m_bulkBusy.load(); }
    // Waits until a running bulk-send worker has ended (its exchanges are bounded).
    void WaitBulkSend();
    // The object that receives the worker's messages (not owned). Clear it before the receiver
    // is destroyed: once this returns no message is posted to the old receiver. Any thread.
    void SetBulkReceiver(QObject* receiver);

  private:
    void BulkSendProc(FrameList frames);
    void PostBulkMessage(uintptr_t wParam, intptr_t lParam);
    struct Inbox;
    void RaiseRecvData(const uint8_t* frame, int length);
    static void DrainInbox(Inbox& inbox);

    std::atomic<ICommDeviceMgmt*> m_mgmt{nullptr};
    std::atomic<bool> m_greetOnAttach{true};
    std::shared_ptr<Inbox> m_inbox;  // shared with the queued drain, which may outlive this object
    std::atomic<bool> m_bulkBusy{false};
    std::mutex m_bulkMutex;  // guards m_bulkThread (start, join)
    std::thread m_bulkThread;
    std::mutex m_receiverMutex;  // guards m_bulkReceiver; never held while joining
    QObject* m_bulkReceiver = nullptr;
};

}  // namespace k9
