#pragma once
// The card plays 48000 Hz mono 16-bit sound. ConvertTo48kMono reads a PCM WAV file (at most its
// first 20 seconds), mixes the channels down and resamples: with a polyphase filter for the rates
// sound files use, with libsamplerate for any other. Each call keeps its own state, so conversions
// on different threads do not interfere.

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

#include "core/sound/WaveFile.h"

namespace k9 {

constexpr int kCardSampleRate = 48000;
constexpr int kSourceLimitSeconds = 20;

// Converts the WAV at `wavPath`; false (and `out` untouched) when the file is not a supported WAV
// or the resampler fails. `out` gets little-endian 16-bit samples.
bool ConvertTo48kMono(const QString& wavPath, QByteArray* out);

// The same for samples already in memory (`size` bytes in `format`).
bool ConvertPcmTo48kMono(const uint8_t* data, size_t size, const WaveFormat& format, QByteArray* out);

}  // namespace k9
