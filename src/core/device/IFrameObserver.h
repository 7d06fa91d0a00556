#pragma once
// Watches the frames of the card link, for diagnostics (the `--trace` switch). Calls come from the
// sending threads and the receive thread, possibly at the same time; an observer synchronises
// itself and must not block.

#include <cstdint>

namespace k9 {

class IFrameObserver {
  public:
    virtual ~IFrameObserver() = default;
    // A frame of `length` bytes is about to be written, check byte filled (once per write).
    virtual void OnFrameSent(const uint8_t* frame, int length) = 0;
    // A frame of `length` bytes was read from the device (every frame, matched or not).
    virtual void OnFrameReceived(const uint8_t* frame, int length) = 0;
};

}  // namespace k9
