/*
 * Derives the card's gain percentages from the master volume and pad volume, and prepares a slot's
 * sound: ConvertTo48kMono yields 16-bit PCM bytes, which are turned back into samples and packed
 * by one IMA ADPCM encoder, two samples per byte.
 */
#include "core/sound/CardSound.h"

#include <algorithm>
#include <vector>

#include "core/sound/ImaAdpcm.h"
#include "core/sound/SampleConvert.h"

namespace k9 {

namespace {
constexpr size_t kChunkSamples = 10000;
}

int MasterVolumePercent(float scalar) {
    // Examples: 0.5 gives 1 + 50 = 51; 1.0 gives 101, capped to 100; 0.005 or a negative scalar
    // gives 1, which is reported as 0.
    const int percent = std::min(1 + int(100.0f * std::max(scalar, 0.0f)), 100);
    return percent == 1 ? 0 : percent;
}

int SoundGainPercent(int volume, int masterPercent) {
    // Example: volume 76 at master 51 gives 0.76 × 51 = 38.76, truncated to 38.
    return int(float(volume) / 100.0f * float(masterPercent));
}

QByteArray EncodeCardSound(const QByteArray& pcm) {
    const size_t count = size_t(pcm.size()) / 2;
    std::vector<int16_t> samples(count);
    const auto* bytes = reinterpret_cast<const uint8_t*>(pcm.constData());
    for (size_t i = 0; i < count; ++i) samples[i] = int16_t(uint16_t(bytes[2 * i] | bytes[2 * i + 1] << 8));

    QByteArray encoded(qsizetype(count / 2), '\0');
    auto* out = reinterpret_cast<uint8_t*>(encoded.data());
    CImaAdpcmEncoder encoder;
    // Chunks of an even size keep every pair inside one call, so the result equals one pass.
    for (size_t at = 0; at < count; at += kChunkSamples) {
        const size_t n = std::min(kChunkSamples, count - at);
        encoder.Encode(samples.data() + at, out + at / 2, n);
    }
    return encoded;
}

bool PrepareCardSound(const QString& wavPath, QByteArray* encoded) {
    QByteArray pcm;
    if (!ConvertTo48kMono(wavPath, &pcm)) return false;
    *encoded = EncodeCardSound(pcm);
    return true;
}

}  // namespace k9
