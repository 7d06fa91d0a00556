#include "core/sound/SampleConvert.h"

#include <samplerate.h>

#include <QFile>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/base/Log.h"

namespace k9 {

namespace {

// libsamplerate accepts ratios from 1/256 to 256; rates far outside what sound files use are
// refused before they reach it.
constexpr uint32_t kMinRate = 1000;
constexpr uint32_t kMaxRate = 768000;

float SampleAt(const uint8_t* p, int bits) {
    switch (bits) {
        case 8:
            return (float(p[0]) - 128.0f) / 128.0f;
        case 16:
            return float(int16_t(uint16_t(p[0] | p[1] << 8))) / 32768.0f;
        default: {
            const int32_t v =
                int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
            return float(double(v) / 2147483648.0);
        }
    }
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

    std::vector<float> mono(frames);
    for (size_t i = 0; i < frames; ++i) {
        const uint8_t* frame = data + i * frameBytes;
        float v = SampleAt(frame, format.bitsPerSample);
        if (channels == 2) v = (v + SampleAt(frame + bytesPerSample, format.bitsPerSample)) * 0.5f;
        mono[i] = v;
    }

    std::vector<short> converted;
    if (format.samplesPerSec == kCardSampleRate) {
        converted.resize(frames);
        src_float_to_short_array(mono.data(), converted.data(), int(frames));
    } else {
        const double ratio = double(kCardSampleRate) / format.samplesPerSec;
        const size_t expected = size_t(std::floor(double(frames) * ratio));
        std::vector<float> resampled(expected + 64);
        SRC_DATA job{};
        job.data_in = mono.data();
        job.input_frames = long(frames);
        job.data_out = resampled.data();
        job.output_frames = long(resampled.size());
        job.src_ratio = ratio;
        const int status = frames == 0 ? 0 : src_simple(&job, SRC_SINC_FASTEST, 1);
        if (status != 0) {
            K9_FAIL("resampling failed: %s", src_strerror(status));
            return false;
        }
        // The sinc filter's tail can leave the count a few frames off; the card gets exactly the
        // source's duration.
        resampled.resize(expected, 0.0f);
        converted.resize(expected);
        src_float_to_short_array(resampled.data(), converted.data(), int(expected));
    }
    QByteArray bytes(qsizetype(converted.size() * 2), Qt::Uninitialized);
    for (size_t i = 0; i < converted.size(); ++i) {
        bytes[qsizetype(2 * i)] = char(uint16_t(converted[i]) & 0xFF);
        bytes[qsizetype(2 * i + 1)] = char(uint16_t(converted[i]) >> 8);
    }
    *out = std::move(bytes);
    return true;
}

bool ConvertTo48kMono(const QString& wavPath, QByteArray* out) {
    if (!QFile::exists(wavPath)) return false;  // Open would create it
    CWaveFile wave;
    if (!wave.Open(wavPath) || wave.IsWriting()) return false;
    return ConvertPcmTo48kMono(wave.Data(), wave.DataSize(), wave.Format(), out);
}

}  // namespace k9
