/*
 * Spreads parameter id/value triples over fixed-length command frames and reads triples back from
 * received frames. BuildParamPackets fills the header bytes, the optional lead triple and one
 * slice of the values into each frame. ReadTriples decodes from the given offsets and trusts the
 * count byte only as far as the frame can hold.
 */
#include "core/model/ParamPackets.h"

#include <algorithm>

namespace k9 {

FrameList BuildParamPackets(uint8_t cmd, uint8_t target, const std::optional<ParamValue>& lead,
                            const std::vector<ParamValue>& values, int frameLength) {
    FrameList packets;
    // The lead takes one place in every packet. When a frame holds only the lead, perPacket is 0
    // and no packets are built.
    const size_t perPacket = size_t(TriplesPerPacket(frameLength) - (lead ? 1 : 0));
    if (perPacket == 0 || (values.empty() && !lead)) return packets;
    // This is a ceiling division, kept at 1 or more so that a lead alone still gets one packet.
    // For example, 25 values at 12 per packet give 3 packets holding 12, 12 and 1.
    const size_t count = std::max<size_t>(1, (values.size() + perPacket - 1) / perPacket);
    for (size_t k = 0; k < count; ++k) {
        Frame frame{};
        frame[kCmdOffset] = cmd;
        frame[kPacketOffset] = uint8_t(k);
        frame[kFlagOffset] = target;
        // Triples start one byte after the count byte. That byte is written after the loop, once
        // the number in this packet is known.
        uint8_t* at = frame.data() + kPayloadOffset + 1;
        int triples = 0;
        if (lead) {
            PutTriple(at, lead->id, lead->value);
            at += kTripleSize;
            ++triples;
        }
        for (size_t i = k * perPacket; i < std::min(values.size(), (k + 1) * perPacket); ++i) {
            PutTriple(at, values[i].id, values[i].value);
            at += kTripleSize;
            ++triples;
        }
        frame[kPayloadOffset] = uint8_t(triples);
        frame[size_t(frameLength) - 2] = k + 1 == count ? 1 : 0;
        packets.push_back(frame);
    }
    return packets;
}

std::vector<ParamValue> ReadTriples(const uint8_t* frame, int countAt, int firstAt, int frameLength) {
    std::vector<ParamValue> out;
    // The check byte is the last byte; triples end before it.
    const int fit = (frameLength - 1 - firstAt) / kTripleSize;
    // The count byte is capped by the room left before the last byte, so a corrupt count cannot
    // read past the frame.
    const int n = std::min<int>(frame[countAt], fit);
    for (int i = 0; i < n; ++i) {
        const uint8_t* t = frame + firstAt + i * kTripleSize;
        out.push_back({t[0], TripleValue(t)});
    }
    return out;
}

}  // namespace k9
