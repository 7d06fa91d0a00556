// The card's 4-bit IMA ADPCM: nibble order, the integer reconstruction step, chunking and the
// decoder that mirrors the card.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "SoundFixtures.h"
#include "core/sound/CardSound.h"
#include "core/sound/ImaAdpcm.h"

using k9::CImaAdpcmDecoder;
using k9::CImaAdpcmEncoder;

// Two samples go into each byte, so 10000 samples fill 5000 bytes. The 0xAA prefill shows that
// every byte was written.
TEST(ImaAdpcm, SilenceFromAResetStateEncodesToZeroBytes) {
    const std::vector<int16_t> zeros(10000, 0);
    std::vector<uint8_t> out(5000, 0xAA);
    CImaAdpcmEncoder encoder;
    encoder.Encode(zeros.data(), out.data(), zeros.size());
    for (uint8_t b : out) ASSERT_EQ(b, 0x00);
    EXPECT_EQ(encoder.Predictor(), 0);
    EXPECT_EQ(encoder.Index(), 0);
}

TEST(ImaAdpcm, StepSevenCodeThreeMovesThePredictorByFive) {
    // diff 6 at step 7: code = 6 × 4 / 7 = 3; vpdiff = 7 × 3 / 4 + 7 / 8 = 5 + 0.
    // The sum-of-shifts form would give 7/8 + 7/4 + 7/2 = 0 + 1 + 3 = 4 (wrong by one).
    const int16_t samples[2] = {6, 5};
    uint8_t out = 0xFF;
    CImaAdpcmEncoder encoder;
    encoder.Encode(samples, &out, 2);
    EXPECT_EQ(out & 0x0F, 3);  // the first sample in the low nibble
    CImaAdpcmDecoder decoder;
    int16_t back[2];
    // The count is in bytes, so one byte decodes into two samples. The decoder rebuilds 5, not 6,
    // exactly as the encoder's own predictor did.
    decoder.Decode(&out, back, 1);
    EXPECT_EQ(back[0], 5);
}

// Bit 0x8 of a nibble is the sign and the low three bits the magnitude. -6 gives 0x0B, the sign
// plus the 3 that +6 gives. -1 gives 0x08, a sign with zero magnitude. The extremes give 7 and
// 0xF.
TEST(ImaAdpcm, NegativeDifferencesSetTheSignBitAndThePredictorClips) {
    struct Case {
        int16_t first;
        uint8_t lowNibble;
    } cases[] = {{-6, 0x0B}, {-1, 0x08}, {1, 0x00}, {32767, 0x07}, {-32768, 0x0F}};
    for (const Case& c : cases) {
        const int16_t samples[2] = {c.first, c.first};
        uint8_t out = 0;
        CImaAdpcmEncoder encoder;
        encoder.Encode(samples, &out, 2);
        EXPECT_EQ(out & 0x0F, c.lowNibble) << c.first;
    }
}

// The whole sine encoded in one pass must equal EncodeCardSound's chunked output byte for byte.
TEST(ImaAdpcm, OddCountsLeaveTheLastSampleOutAndChunksEqualOnePass) {
    auto pcm = k9test::SinePcm(48000, 1, 0.5);
    std::vector<int16_t> samples(size_t(pcm.size() / 2));
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = k9test::SampleAt(pcm, qsizetype(i));

    std::vector<uint8_t> whole(samples.size() / 2);
    CImaAdpcmEncoder one;
    one.Encode(samples.data(), whole.data(), samples.size());

    const QByteArray chunked = k9::EncodeCardSound(pcm);
    ASSERT_EQ(size_t(chunked.size()), whole.size());
    EXPECT_EQ(0, std::memcmp(chunked.constData(), whole.data(), whole.size()));

    // With 3 samples, only one byte is written and the third sample is dropped, so odd[1] keeps
    // its 0xEE. Likewise, 7 samples give 3 bytes.
    std::vector<uint8_t> odd(2, 0xEE);
    CImaAdpcmEncoder three;
    three.Encode(samples.data(), odd.data(), 3);
    EXPECT_EQ(odd[1], 0xEE);
    EXPECT_EQ(k9::EncodeCardSound(pcm.left(7 * 2)).size(), 3);
}

// Decode takes a byte count and writes two samples per byte, hence the doubled output size.
TEST(ImaAdpcm, DecodingFollowsTheSoundClosely) {
    const QByteArray pcm = k9test::SinePcm(48000, 1, 0.2);
    const QByteArray encoded = k9::EncodeCardSound(pcm);
    std::vector<int16_t> back(size_t(encoded.size()) * 2);
    CImaAdpcmDecoder decoder;
    decoder.Decode(reinterpret_cast<const uint8_t*>(encoded.constData()), back.data(),
                   size_t(encoded.size()));
    double error = 0, energy = 0;
    for (size_t i = 1000; i < back.size(); ++i) {  // after the encoder's start-up
        const double s = k9test::SampleAt(pcm, qsizetype(i));
        error += (s - back[i]) * (s - back[i]);
        energy += s * s;
    }
    EXPECT_LT(error / energy, 0.01);  // better than 20 dB
}
