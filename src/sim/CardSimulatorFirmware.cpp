// The simulated card's firmware: what it answers to each command and how the answers change its
// parameters, custom effects and sound slots. Every function here runs under the simulator's mutex.
#include <algorithm>
#include <cstring>

#include "core/device/Protocol.h"
#include "core/model/ParamTable.h"
#include "sim/CardSimulator.h"

namespace k9 {

namespace {

// Session replies start their triples at byte 6; parameter frames start theirs at byte 5.
constexpr int kSessionTripleOffset = 6;
constexpr int kTripleOffset = 5;

// Little-endian 24-bit value: bytes 0x10 0x27 0x00 give 16 + 0x27·256 = 10000.
int Le24(const uint8_t* at) { return at[0] | (at[1] << 8) | (at[2] << 16); }

// False for ids outside the table; otherwise true when the table marks the parameter as part of an
// effect.
bool IsEffectParam(int id) { return id >= 0 && id < kParamCount && ParamTable()[id].effect != 0; }

// Copies at most 12 records; when the table has fewer, the remaining effects stay all zero.
std::array<CardSimulator::Params, 12> BuildBuiltInEffects() {
    std::array<CardSimulator::Params, 12> effects{};
    const auto& records = BuiltinEffects();
    for (size_t n = 0; n < effects.size() && n < records.size(); ++n) {
        for (int id = 0; id < kParamCount; ++id) effects[n][id] = records[n].values[id];
    }
    return effects;
}

}  // namespace

// Built once on first use; the number is clamped to 0…11, so -1 returns effect 0.
const CardSimulator::Params& CardSimulator::BuiltInEffect(int number) {
    static const std::array<Params, 12> effects = BuildBuiltInEffects();
    return effects[static_cast<size_t>(std::clamp(number, 0, 11))];
}

// Closing requests get only the accept byte. Otherwise the effect number goes first, then the
// non-effect parameters in id order until the frame is full. With a capacity of 3, that is the
// effect number plus the first two such parameters, and the count byte reads 3.
void CardSimulator::SessionReplyLocked(const Frame& request, Frame& reply) const {
    reply[kPayloadOffset] = 1;
    if (request[kPayloadOffset] == 0) return;  // closing: accepted, no state
    // A frame holds fewer triples than the card has parameters: the effect number (which stands
    // for every effect parameter) first, then the parameters outside effects.
    const int capacity = TriplesPerPacket(FrameLengthLocked());
    int count = 0;
    auto put = [&](int id) {
        PutTriple(&reply[kSessionTripleOffset + count * kTripleSize], id, m_params[id]);
        ++count;
    };
    put(kEffectNumberParam);
    for (int id = 0; id < kParamCount && count < capacity; ++id) {
        if (id != kEffectNumberParam && !IsEffectParam(id)) put(id);
    }
    reply[kPayloadOffset + 1] = static_cast<uint8_t>(count);
}

// The reply command is the request's plus one, and the flag is preset to accepted. A false return
// means no reply is sent. Effect-file frames are kept whole, in arrival order, for
// EffectFileFrames.
bool CardSimulator::BuildReplyLocked(const Frame& request, Frame& reply) {
    const int length = FrameLengthLocked();
    const uint8_t cmd = request[kCmdOffset];
    reply[kCmdOffset] = static_cast<uint8_t>(cmd + 1);
    reply[kFlagOffset] = kReplyAccepted;
    switch (cmd) {
        case CMD_SESSION:
            SessionReplyLocked(request, reply);
            break;
        case CMD_DEVICE_INFO:
            reply[4] = m_hardware;
            reply[6] = m_firmware;
            reply[14] = m_deviceType;
            break;
        case CMD_SET_PARAMS:
            // The triple count in byte 4 is capped by what the frame can hold, so a count of 255
            // never reads past the frame.
            ApplyTriplesLocked(&request[kTripleOffset], std::min<int>(request[4], TriplesPerPacket(length)),
                               m_params);
            break;
        case CMD_SET_EFFECT_PARAMS:
            ApplyEffectParamsLocked(request);
            break;
        case CMD_EFFECT_FILE_HEADER:
        case CMD_EFFECT_FILE_BLOCK1:
        case CMD_EFFECT_FILE_BLOCK2:
        case CMD_EFFECT_FILE_BLOCK3:
            m_effectFile.push_back(request);
            break;
        case CMD_SOUND_BEGIN:
        case CMD_SOUND_DATA:
            HandleSoundLocked(request);
            break;
        default:
            return false;  // the 0x9F answers and unknown codes get no reply
    }
    return true;
}

// Triples whose id byte is kParamCount or more are skipped.
void CardSimulator::ApplyTriplesLocked(const uint8_t* triples, int count, Params& target) {
    for (int i = 0; i < count; ++i) {
        const uint8_t* t = triples + i * kTripleSize;
        if (t[0] < kParamCount) target[t[0]] = TripleValue(t);
    }
}

// The flag byte chooses the target. A running-effect frame that holds only an effect number below
// 12 switches effects: 10 copies custom slot 1's effect parameters. Any other running frame skips
// its first triple and applies the rest. Custom targets write their own slot, a carried run writes
// the live parameters, and other targets are ignored.
void CardSimulator::ApplyEffectParamsLocked(const Frame& request) {
    const int length = FrameLengthLocked();
    const int count = std::min<int>(request[4], TriplesPerPacket(length));
    if (count <= 0) return;
    const uint8_t* triples = &request[kTripleOffset];
    const uint8_t target = request[kFlagOffset];
    const int first = TripleValue(triples);
    if (target == kTargetRunning) {
        if (count == 1 && triples[0] == kEffectNumberParam && first < 12) {
            // Switch to one of the card's own effects: built-in 0…8 or custom 9…11.
            const Params& effect = first >= 9 ? m_custom[first - 9] : BuiltInEffect(first);
            for (int id = 0; id < kParamCount; ++id) {
                if (IsEffectParam(id)) m_params[id] = effect[id];
            }
            m_params[kEffectNumberParam] = first;
            return;
        }
        ApplyTriplesLocked(triples + kTripleSize, count - 1, m_params);  // values of the running effect
    } else if (target >= kTargetCustomFirst && target <= kTargetCustomLast) {
        ApplyTriplesLocked(triples, count, m_custom[target - kTargetCustomFirst]);
    } else if (target == kTargetRunCarried) {
        ApplyTriplesLocked(triples, count, m_params);
    }
}

// Begin selects slot 1…3, or 0, which makes later data frames do nothing. It resets the slot and
// reads the announced block count from bytes 5…7 and the length from bytes 8…10. It then allocates
// a zeroed buffer of that length.
void CardSimulator::HandleSoundLocked(const Frame& request) {
    const int length = FrameLengthLocked();
    if (request[kCmdOffset] == CMD_SOUND_BEGIN) {
        const int slot = request[4];
        m_soundSlot = (slot >= 1 && slot <= 3) ? slot : 0;
        if (!m_soundSlot) return;
        SoundSlot& sound = m_sounds[m_soundSlot - 1];
        sound = SoundSlot{};
        sound.blocksAnnounced = Le24(&request[5]);
        sound.lengthAnnounced = Le24(&request[8]);
        sound.data = QByteArray(sound.lengthAnnounced, '\0');
        return;
    }
    if (!m_soundSlot) return;
    SoundSlot& sound = m_sounds[m_soundSlot - 1];
    // Example: a 64-byte frame has 56 data bytes from byte 4, so block index 3 lands at offset
    // 168. Only the bytes that still fit are copied, and a block entirely past the end is merely
    // counted.
    const int blockSize = length - 8;
    const long long offset = static_cast<long long>(Le24(&request[length - 4])) * blockSize;
    const long long room = sound.data.size() - offset;
    if (room > 0) std::memcpy(sound.data.data() + offset, &request[4], std::min<long long>(blockSize, room));
    ++sound.blocksReceived;
}

}  // namespace k9
