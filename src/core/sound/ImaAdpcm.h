#pragma once
// 4-bit IMA ADPCM as the card stores sounds: two samples per byte, the first in the low nibble.
// The reconstruction step is computed as step × code / 4 + step / 8 in integers, as the card's
// decoder does; the usual sum of shifted steps differs from it by one or two and would make the
// card drift away from the encoder's predictor.
// Each object keeps its own state; one thread at a time.

#include <cstddef>
#include <cstdint>

namespace k9 {

class CImaAdpcmEncoder {
  public:
    void Reset() { m_predictor = 0, m_index = 0; }
    // Encodes the complete pairs of `count` samples into count / 2 bytes; an odd last sample is
    // left out. The state runs on across calls.
    void Encode(const int16_t* samples, uint8_t* output, size_t count);
    int Predictor() const { return m_predictor; }
    int Index() const { return m_index; }
    void SetState(int predictor, int index) { m_predictor = predictor, m_index = index; }

  private:
    uint8_t EncodeSample(int sample);
    int m_predictor = 0;
    int m_index = 0;
};

// The card's side: turns the nibbles back into samples (for tests and tools).
class CImaAdpcmDecoder {
  public:
    void Reset() { m_predictor = 0, m_index = 0; }
    // Decodes `bytes` bytes into 2 × bytes samples.
    void Decode(const uint8_t* input, int16_t* samples, size_t bytes);

  private:
    int16_t DecodeNibble(int nibble);
    int m_predictor = 0;
    int m_index = 0;
};

}  // namespace k9
