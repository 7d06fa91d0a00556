#pragma once
// Request/reply exchange with the card over an ICommunicateDevice, and the receive loop that
// hands every unrequested frame to the protocol.
//
// Threads: SendAndReceive and SendNotReceive may be called from any thread at the same time; whole
// exchanges are serialised so concurrent senders never share the reply slot. SendNotReceive does
// not wait behind a running exchange. Connect and Disconnect are called from one owning thread
// (the UI thread, or a test's thread), never from inside the protocol's callbacks.

#include <cstdint>

namespace k9 {

class ICommunicateDevice;
class ICommProtocol;

class ICommDeviceMgmt {
  public:
    virtual ~ICommDeviceMgmt() = default;

    // A device is set and reports itself open.
    virtual bool IsConnected() const = 0;
    // Disconnects any earlier device, opens `device` (not owned) if needed, takes the frame length
    // from its output report (64 or 40; otherwise disconnects and fails), starts the receive loop
    // and attaches the protocol (which greets the card there, or leaves that to the connector).
    // False for a null argument or a failed open.
    virtual bool Connect(ICommunicateDevice* device, ICommProtocol* protocol) = 0;
    // Stops the receive loop (a blocked read is woken at once), wakes a waiting sender, closes the
    // device and forgets device and protocol. Safe when nothing is connected.
    virtual void Disconnect() = 0;
    // Fills the check byte of `frame` (a 64-byte buffer holding one frame of the protocol's
    // length), writes it and waits for the reply whose code is frame[0] + 1: up to `attempts`
    // writes, each waiting up to timeoutMs. True with the accepted reply in `reply` (64 bytes);
    // false (one log line per failed attempt) when nothing is connected, the card went away, or
    // no accepted reply came. Blocks at most attempts × timeoutMs plus the time of the writes
    // (after any exchange of another thread that holds the request lock). Never call it from the
    // receive thread (inside OnRecvData): it fails at once there.
    virtual bool SendAndReceive(uint8_t* frame, uint8_t* reply, int attempts, int timeoutMs) = 0;
    // Fills the check byte and writes the frame without waiting for a reply (up to 5 tries).
    virtual bool SendNotReceive(uint8_t* frame) = 0;
    // The receive loop; run by the receive thread only.
    virtual void RecvThreadProc() = 0;
    // The connected device (not owned), or null.
    virtual ICommunicateDevice* GetDevice() const = 0;
    // Nobody waits for a reply and nothing was exchanged for the idle threshold (5 s, or the last
    // timeout + 1 s when that was longer).
    virtual bool IsIdle() const = 0;
};

}  // namespace k9
