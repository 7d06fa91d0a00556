#pragma once
// Packs parameter writes into 0x94 / 0x96 packets. Pure functions; any thread.

#include <cstdint>
#include <optional>
#include <vector>

#include "core/device/DeviceCommands.h"

namespace k9 {

struct ParamValue {
    int id;
    int value;
    bool operator==(const ParamValue&) const = default;
};

// Packets of command `cmd` holding `values` in order, (L − 7) / 3 triples per packet. With `lead`
// every packet starts with that triple and carries one triple fewer of `values` (the 0x96 rule:
// parameter 4 first). Byte 2 = packet index, byte 3 = target, byte 4 = triples in the packet,
// byte L−2 = 1 in the last packet. Check bytes are left 0 (the device manager fills them). No
// packets when `values` is empty and there is no lead; with a lead alone, one packet.
FrameList BuildParamPackets(uint8_t cmd, uint8_t target, const std::optional<ParamValue>& lead,
                            const std::vector<ParamValue>& values, int frameLength = kFrameLength);

// The triples of a 0x91 reply (from byte 6, count at byte 5) or of a 0x9E frame (from byte 5,
// count at byte 4). Counts that would run past the frame are cut at the last whole triple.
std::vector<ParamValue> ReadTriples(const uint8_t* frame, int countAt, int firstAt,
                                    int frameLength = kFrameLength);

}  // namespace k9
