#pragma once
// What is sent to one of the card's sound slots: 48000 Hz mono sound compressed to 4-bit IMA
// ADPCM, and the gain it is decoded with (the sound pad volume scaled by the system's master
// volume, so the card plays it as loud as the computer would).

#include <QByteArray>
#include <QString>

namespace k9 {

// The master volume as a percentage: 1 + the integer part of 100 × scalar, at most 100; 0 when
// that gives 1 (a scalar below 0.01).
int MasterVolumePercent(float scalar);
// The decoder's gain percent: the integer part of volume / 100 × master percentage, in single
// precision as the card's own tool computes it.
int SoundGainPercent(int volume, int masterPercent);

// Encodes 16-bit little-endian mono samples (`pcm`, 2 bytes each) with a fresh encoder state into
// the bytes of the complete sample pairs (pcm.size() / 4 bytes).
QByteArray EncodeCardSound(const QByteArray& pcm);

// The decoded WAV at `wavPath` made ready for a slot: converted to 48000 Hz mono and encoded.
// False when the WAV cannot be converted.
bool PrepareCardSound(const QString& wavPath, QByteArray* encoded);

}  // namespace k9
