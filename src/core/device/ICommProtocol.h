#pragma once
// The card-specific policy the device manager consults for every frame: check bytes, reply
// acceptance and the frames nobody waits for.
//
// Calling order (CDeviceManager): SetFrameLength then AttachDeviceMgmt when a card was opened;
// FillCheckByte then NotifySend before every write; NotifyReceive for every frame read; CheckReply
// on every candidate reply; OnRecvData (receive thread) for every unmatched frame;
// DetachDeviceMgmt on disconnect. Frame length and manager link change only during connect and
// disconnect.

#include <cstdint>

namespace k9 {

class ICommDeviceMgmt;

class ICommProtocol {
  public:
    virtual ~ICommProtocol() = default;

    // True when `reply` (a 64-byte buffer) has a correct check byte, the low 8 bits of
    // expectedCmd as its code and 0xFF as its flag; otherwise false with one log line.
    virtual bool CheckReply(const uint8_t* reply, int expectedCmd) = 0;
    // Computes the check byte over bytes 0 … L−2 and stores it at byte L−1.
    virtual void FillCheckByte(uint8_t* frame) = 0;
    virtual void NotifySend(const uint8_t* frame) = 0;
    virtual void NotifyReceive(const uint8_t* frame) = 0;
    // Handles a frame that arrived while nobody waited for it (receive thread). Returns 0.
    virtual int OnRecvData(const uint8_t* frame) = 0;
    // Remembers the manager (not owned) and lets the card be greeted through it.
    virtual void AttachDeviceMgmt(ICommDeviceMgmt* mgmt) = 0;
    virtual void DetachDeviceMgmt() = 0;
    virtual int GetFrameLength() const = 0;
    virtual void SetFrameLength(int length) = 0;
};

}  // namespace k9
