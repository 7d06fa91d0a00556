/*
 * Encodes and decodes 4-bit IMA ADPCM through one shared update step, Apply. The encoder quantizes
 * the difference from its predictor in quarter steps, then runs the chosen code through Apply
 * exactly as the decoder will. That way both sides keep the same predictor and step index, sample
 * by sample.
 */
#include "core/sound/ImaAdpcm.h"

#include <algorithm>
#include <cstdlib>

namespace k9 {

namespace {

constexpr int kStepTable[89] = {
    7,    8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,   28,
    31,   34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,  118,
    130,  143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,  494,
    544,  598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878, 2066,
    2272, 2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845, 8630,
    9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

// Magnitudes 0–3 lower the step index by one, and 4–7 raise it by 2, 4, 6 or 8; Apply clamps the
// result to 0 … 88, the step table's bounds.
constexpr int kIndexTable[8] = {-1, -1, -1, -1, 2, 4, 6, 8};

int Step(int predictorIndex) { return kStepTable[predictorIndex]; }

// Applies one 4-bit code to the state; shared by both directions so they cannot drift apart.
void Apply(int code, int& predictor, int& index) {
    const int step = Step(index);
    const int magnitude = code & 7;
    // Example: step 7 with magnitude 3 gives 21 / 4 + 7 / 8 = 5 + 0 = 5.
    const int vpdiff = step * magnitude / 4 + step / 8;
    predictor += (code & 8) ? -vpdiff : vpdiff;
    predictor = std::clamp(predictor, -32768, 32767);
    index = std::clamp(index + kIndexTable[magnitude], 0, 88);
}

}  // namespace

uint8_t CImaAdpcmEncoder::EncodeSample(int sample) {
    const int step = Step(m_index);
    const int diff = sample - m_predictor;
    const int sign = diff < 0 ? 8 : 0;
    // Example: step 7 and diff −20 give 80 / 7 = 11, capped to 7; with the sign bit the code is
    // 15.
    const int code = std::min(std::abs(diff) * 4 / step, 7);
    Apply(sign | code, m_predictor, m_index);
    return uint8_t(sign | code);
}

void CImaAdpcmEncoder::Encode(const int16_t* samples, uint8_t* output, size_t count) {
    for (size_t i = 0; i + 1 < count; i += 2) {
        const uint8_t low = EncodeSample(samples[i]);
        const uint8_t high = EncodeSample(samples[i + 1]);
        output[i / 2] = uint8_t(low | high << 4);
    }
}

int16_t CImaAdpcmDecoder::DecodeNibble(int nibble) {
    Apply(nibble, m_predictor, m_index);
    return int16_t(m_predictor);
}

void CImaAdpcmDecoder::Decode(const uint8_t* input, int16_t* samples, size_t bytes) {
    for (size_t i = 0; i < bytes; ++i) {
        samples[2 * i] = DecodeNibble(input[i] & 0x0F);
        samples[2 * i + 1] = DecodeNibble(input[i] >> 4);
    }
}

}  // namespace k9
