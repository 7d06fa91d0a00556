#pragma once
// The generic framed protocol: frame length, the check byte and the reply rules.
//
// The check byte is a table-driven code over bytes 0 … L−2 (acc = T[acc ^ b], then NOT acc). T is
// linear over XOR and built from eight basis values, one per bit; it is not the CRC-8 table of any
// polynomial, so it must come from the basis.
// Thread-safety: CheckReply, FillCheckByte and the Notify calls may run on several threads at
// once; the frame length and the observer are atomics set during connect or before traffic.

#include <array>
#include <atomic>
#include <cstdint>

#include "core/device/ICommProtocol.h"
#include "core/device/IFrameObserver.h"

namespace k9 {

class CProtocol : public ICommProtocol {
  public:
    CProtocol() = default;

    // The 256-entry table built from the basis values.
    static const std::array<uint8_t, 256>& CheckTable();
    // The check byte of a frame of `length` bytes (computed over bytes 0 … length−2).
    static uint8_t ComputeCheckByte(const uint8_t* frame, int length);

    bool CheckReply(const uint8_t* reply, int expectedCmd) override;
    void FillCheckByte(uint8_t* frame) override;
    void NotifySend(const uint8_t* frame) override;
    void NotifyReceive(const uint8_t* frame) override;
    int OnRecvData(const uint8_t* frame) override;
    void AttachDeviceMgmt(ICommDeviceMgmt* mgmt) override;
    void DetachDeviceMgmt() override;
    int GetFrameLength() const override { return m_frameLength.load(); }
    void SetFrameLength(int length) override { m_frameLength.store(length); }

    // Installs (or with null removes) the frame observer; not owned, must outlive the traffic.
    void SetFrameObserver(IFrameObserver* observer) { m_observer.store(observer); }
    IFrameObserver* GetFrameObserver() const { return m_observer.load(); }

  private:
    std::atomic<int> m_frameLength{64};
    std::atomic<IFrameObserver*> m_observer{nullptr};
};

}  // namespace k9
