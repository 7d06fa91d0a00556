#pragma once
// The card's identity, the frame layout and the command table of the card's protocol.
//
// A frame is L bytes (L = 64, or 40 when the card's output report says so): byte 0 command code,
// byte 1 command-specific, byte 2 packet index in multi-frame commands, byte 3 flag (0xFF in an
// accepted reply, 0 in a frame the card sends on its own), bytes 4 … L−2 payload, byte L−1 check
// byte. Frames are always held in 64-byte buffers; bytes beyond L are 0. A reply carries the
// request's code + 1.

#include <array>
#include <cstdint>
#include <vector>

namespace k9 {

// One frame buffer. Frames shorter than 64 bytes use the first L bytes.
using Frame = std::array<uint8_t, 64>;
using FrameList = std::vector<Frame>;

constexpr uint16_t kK9VendorId = 0x2B53;
constexpr uint16_t kK9ProductId = 0x0085;

constexpr int kFrameLength = 64;       // the card's usual frame length
constexpr int kShortFrameLength = 40;  // the only other length accepted from a device
constexpr int kMaxReportLength = 128;  // report-ID byte included; longer reports are refused
constexpr int kMaxFoundDevices = 10;   // paths kept by an enumeration

// Frame offsets.
constexpr int kCmdOffset = 0;
constexpr int kPacketOffset = 2;
constexpr int kFlagOffset = 3;
constexpr int kPayloadOffset = 4;

constexpr uint8_t kReplyAccepted = 0xFF;  // flag byte of an accepted reply
constexpr uint8_t kAckBadCheck = 0x03;    // 0x9F status: the 0x9E check byte was wrong
constexpr uint8_t kAckBadFlag = 0xA0;     // 0x9F status: the 0x9E flag byte was not 0

// The command table (host → card requests are answered with code + 1).
constexpr uint8_t CMD_SESSION = 0x90;            // byte 4: 1 open (reply carries the state), 0 close
constexpr uint8_t CMD_SESSION_REPLY = 0x91;      // byte 4 accepted, byte 5 N, triples from byte 6
constexpr uint8_t CMD_DEVICE_INFO = 0x92;        // no payload
constexpr uint8_t CMD_DEVICE_INFO_REPLY = 0x93;  // byte 4 hardware, byte 6 firmware, byte 14 type
constexpr uint8_t CMD_SET_PARAMS = 0x94;         // byte 2 packet, byte 4 N, triples from 5, byte L−2 last
constexpr uint8_t CMD_SET_PARAMS_REPLY = 0x95;
constexpr uint8_t CMD_SET_EFFECT_PARAMS = 0x96;  // as 0x94, byte 3 target, first triple parameter 4
constexpr uint8_t CMD_SET_EFFECT_PARAMS_REPLY = 0x97;
constexpr uint8_t CMD_PARAM_NOTIFY = 0x9E;      // unsolicited: byte 4 N, triples from byte 5
constexpr uint8_t CMD_PARAM_NOTIFY_ACK = 0x9F;  // the 0x9E frame sent back with byte 3 = status
constexpr uint8_t CMD_LEVEL_REPORT = 0x1F;      // unsolicited: byte 4, byte 5 levels; not checked
constexpr uint8_t CMD_EFFECT_FILE_HEADER = 0x02;
constexpr uint8_t CMD_EFFECT_FILE_BLOCK2 = 0x04;
constexpr uint8_t CMD_EFFECT_FILE_BLOCK1 = 0x06;
constexpr uint8_t CMD_EFFECT_FILE_BLOCK3 = 0x16;
constexpr uint8_t CMD_SOUND_BEGIN = 0xB0;  // byte 4 slot, 5–7 blocks, 8–10 length (little-endian)
constexpr uint8_t CMD_SOUND_DATA = 0xB2;   // bytes 4…L−5 data, L−4…L−2 block number (little-endian)

// Parameter value triples (commands 0x91, 0x94, 0x96, 0x9E).
constexpr int kTripleSize = 3;
constexpr int kParamCount = 44;
constexpr int kEffectNumberParam = 4;
constexpr int kWireType = 1;

// 0x96 targets (byte 3).
constexpr uint8_t kTargetRunning = 0;      // change the running effect
constexpr uint8_t kTargetCustomFirst = 1;  // 1…3: store as the card's custom effect 1…3
constexpr uint8_t kTargetCustomLast = 3;
constexpr uint8_t kTargetRunCarried = 4;  // run the complete effect carried

// Triples that fit one 0x94/0x96/0x9E packet: (L − 7) / 3 (19 for L = 64).
constexpr int TriplesPerPacket(int frameLength) { return (frameLength - 7) / kTripleSize; }

// Writes the triple {id, 12-bit value} with the wire-type nibble at `at`.
inline void PutTriple(uint8_t* at, int id, int value, int wireType = kWireType) {
    at[0] = static_cast<uint8_t>(id);
    at[1] = static_cast<uint8_t>(((wireType & 0x0F) << 4) | ((value >> 8) & 0x0F));
    at[2] = static_cast<uint8_t>(value & 0xFF);
}
// The 12 value bits of the triple at `at` (the wire-type nibble is ignored).
inline int TripleValue(const uint8_t* at) { return ((at[1] & 0x0F) << 8) | at[2]; }

}  // namespace k9
