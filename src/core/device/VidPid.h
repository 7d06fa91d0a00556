#pragma once
// Vendor and product id from a device path.

#include <QString>
#include <cstdint>

namespace k9 {

// Understands the Windows interface form "…#VID_2B53&PID_0085…" (case-insensitive; the four
// digits after "#VID_" and the four at offsets 14…17 from the '#' must all be hex) and the Linux
// HID device name "BBBB:VVVV:PPPP.NNNN" inside a sys path (the last such component counts).
// False, ids untouched, when neither is found.
bool ParseVidPid(const QString& devicePath, uint16_t* vendorId, uint16_t* productId);

}  // namespace k9
