#include "core/sound/SampleConvert.h"

#include <samplerate.h>

#include <QFile>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/base/Log.h"
#include "core/sound/PolyphaseResampler.h"

namespace k9 {

namespace {

// libsamplerate accepts ratios from 1/256 to 256; rates far outside what sound files use are
// refused before they reach it.
constexpr uint32_t kMinRate = 1000;
constexpr uint32_t kMaxRate = 768000;

// One source channel in 16-bit units, so that the card's own format passes through exactly.
float SampleAt(const uint8_t* p, int bits) {
    switch (bits) {
        case 8:
            return (float(p[0]) - 128.0f) * 256.0f;
        case 16:
            return float(int16_t(uint16_t(p[0] | p[1] << 8)));
        default: {
            const int32_t v =
                int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
            return float(double(v) / 65536.0);
        }
    }
}

// The mix-down comes before the rate conversion, which then has half the work for stereo.
std::vector<float> MixDown(const uint8_t* data, size_t frames, const WaveFormat& format) {
    const int bits = format.bitsPerSample;
    const size_t sampleBytes = size_t(bits / 8);
    std::vector<float> mono(frames);
    if (format.channels == 2) {
        const size_t frameBytes = 2 * sampleBytes;
        for (size_t i = 0; i < frames; ++i) {
            const uint8_t* frame = data + i * frameBytes;
            mono[i] = (SampleAt(frame, bits) + SampleAt(frame + sampleBytes, bits)) * 0.5f;
        }
    } else {
        for (size_t i = 0; i < frames; ++i) mono[i] = SampleAt(data + i * sampleBytes, bits);
    }
    return mono;
}

// Rounds to the nearest 16-bit value, clipping what the filter's ringing pushed past full scale.
void StoreSamples(const float* samples, size_t count, QByteArray* out) {
    QByteArray bytes(qsizetype(count * 2), Qt::Uninitialized);
    auto* p = reinterpret_cast<uint8_t*>(bytes.data());
    for (size_t i = 0; i < count; ++i) {
        const float v = samples[i];
        const auto s = v >= 32767.0f ? 32767 : v <= -32768.0f ? -32768 : int(std::lrintf(v));
        p[2 * i] = uint8_t(uint16_t(s) & 0xFF);
        p[2 * i + 1] = uint8_t(uint16_t(s) >> 8);
    }
    *out = std::move(bytes);
}

// Rates whose ratio to the card's has no small fraction take libsamplerate's general converter.
bool ResampleGeneral(const std::vector<float>& mono, double ratio, std::vector<float>* resampled) {
    SRC_DATA job{};
    job.data_in = mono.data();
    job.input_frames = long(mono.size());
    job.data_out = resampled->data();
    job.output_frames = long(resampled->size());
    job.src_ratio = ratio;
    const int status = src_simple(&job, SRC_SINC_FASTEST, 1);
    if (status != 0) {
        K9_FAIL("resampling failed: %s", src_strerror(status));
        return false;
    }
    return true;
}

}  // namespace

bool ConvertPcmTo48kMono(const uint8_t* data, size_t size, const WaveFormat& format, QByteArray* out) {
    const int channels = format.channels;
    const int bytesPerSample = format.bitsPerSample / 8;
    if ((channels != 1 && channels != 2) ||
        (bytesPerSample != 1 && bytesPerSample != 2 && bytesPerSample != 4) ||
        format.samplesPerSec < kMinRate || format.samplesPerSec > kMaxRate) {
        K9_FAIL("unsupported sound format: %d channels, %d bits, %u Hz", channels, int(format.bitsPerSample),
                format.samplesPerSec);
        return false;
    }
    // The header's own block align and byte rate may lie; the frame size follows from the format.
    const size_t frameBytes = size_t(channels) * size_t(bytesPerSample);
    const size_t limit = size_t(kSourceLimitSeconds) * format.samplesPerSec * frameBytes;
    const size_t frames = std::min(size, limit) / frameBytes;
    const std::vector<float> mono = MixDown(data, frames, format);
    if (format.samplesPerSec == kCardSampleRate) {
        StoreSamples(mono.data(), mono.size(), out);
        return true;
    }
    // The card gets exactly the source's duration.
    const double ratio = double(kCardSampleRate) / format.samplesPerSec;
    const size_t expected = size_t(std::floor(double(frames) * ratio));
    std::vector<float> resampled(expected + 64, 0.0f);
    CPolyphaseResampler resampler;
    if (resampler.Configure(format.samplesPerSec, kCardSampleRate)) {
        resampler.Process(mono.data(), mono.size(), resampled.data(), expected);
    } else if (frames > 0 && !ResampleGeneral(mono, ratio, &resampled)) {
        return false;
    }
    StoreSamples(resampled.data(), expected, out);
    return true;
}

bool ConvertTo48kMono(const QString& wavPath, QByteArray* out) {
    if (!QFile::exists(wavPath)) return false;  // Open would create it
    CWaveFile wave;
    if (!wave.Open(wavPath) || wave.IsWriting()) return false;
    return ConvertPcmTo48kMono(wave.Data(), wave.DataSize(), wave.Format(), out);
}

}  // namespace k9
