// Fuzz target for the sound files users hand to the loader: the input is parsed as a WAV image
// (chunk walking, format checks, conversion to the card's 48 kHz mono) and decoded as MP3 (the
// decoder's frame handling with the 20-second cap).
#include <QByteArray>
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "core/sound/CardSound.h"
#include "core/sound/LibmadDecoder.h"
#include "core/sound/SampleConvert.h"
#include "core/sound/WaveFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    k9::WaveLayout layout;
    if (k9::ParseWave(data, size, &layout)) {
        if (layout.dataOffset > size || layout.dataSize > size - layout.dataOffset) __builtin_trap();
        // Keep each run short: the conversion sees at most a second of the source.
        const size_t bytes = std::min<size_t>(layout.dataSize, layout.format.samplesPerSec * 8u);
        QByteArray pcm;
        if (k9::ConvertPcmTo48kMono(data + layout.dataOffset, bytes, layout.format, &pcm)) {
            (void)k9::EncodeCardSound(pcm);
        }
    }

    const QByteArray mp3 = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    long long total = 0;
    k9::CLibmadDecoder::DecodeMp3(mp3, 0.5f,
                                  [&](const int16_t* samples, int count, int channels, unsigned rate) {
                                      if (count < 0 || count > 1152 || channels < 0 || channels > 2 ||
                                          (count > 0 && channels > 0 && !samples)) {
                                          __builtin_trap();
                                      }
                                      total += count;
                                      return rate == 0 || total / rate < 20;
                                  });
    return 0;
}
