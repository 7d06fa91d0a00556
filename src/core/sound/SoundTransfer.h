#pragma once
// The sound transfer worker: sends an encoded sound into one of the card's three sound slots with
// CMD_SOUND_BEGIN (0xB0: slot, block count, length) and CMD_SOUND_DATA (0xB2: L − 8 bytes of sound
// and the 24-bit block number) frames, and reports to a receiver by posted window messages:
//   8889 (0, total length)   the card accepted the begin frame
//   8828 (bytes sent, 0)     one data block was acknowledged (one message per block, in order,
//                            posted in bursts at most 15 ms apart)
//   8842 (0 ok / 1 failed)   the transfer ended (always posted once per Start)
//
// Threads: Start and the destructor run on the owner's thread; the worker calls the device
// manager's SendAndReceive from its own thread (the manager serialises whole exchanges). The
// destructor asks the worker to stop after the current frame and joins it (each exchange is
// bounded by attempts × timeout). The receiver must outlive the object.

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <atomic>
#include <cstdint>
#include <thread>

#include "core/device/DeviceCommands.h"

namespace k9 {

class ICommDeviceMgmt;

class CSoundTransfer {
  public:
    // The card's slots hold at most this many encoded bytes (0x34CCCC); longer sounds are cut.
    static constexpr int kMaxLength = 3460300;
    static constexpr int kAttempts = 3;
    static constexpr int kBeginTimeoutMs = 15000;
    static constexpr int kDataTimeoutMs = 2000;

    CSoundTransfer() = default;
    ~CSoundTransfer();
    CSoundTransfer(const CSoundTransfer&) = delete;
    CSoundTransfer& operator=(const CSoundTransfer&) = delete;

    // Starts the worker. False (nothing posted) when one is running or `mgmt` is null.
    bool Start(ICommDeviceMgmt* mgmt, int frameLength, int slot, QByteArray data, QObject* receiver);
    bool IsRunning() const { return m_running.load(); }
    // Joins a finished or running worker.
    void Wait();

    // Frame builders (check byte left 0; the device manager fills it).
    static int BlockSize(int frameLength) { return frameLength - 8; }
    static int BlockCount(int length, int frameLength);
    static Frame BeginFrame(int slot, int length, int frameLength);
    static Frame DataFrame(const QByteArray& data, int block, int frameLength);

  private:
    void Run(ICommDeviceMgmt* mgmt, int frameLength, int slot, QByteArray data);
    void Post(unsigned message, uintptr_t wParam, intptr_t lParam);

    std::thread m_thread;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_stop{false};
    QPointer<QObject> m_receiver;
};

}  // namespace k9
