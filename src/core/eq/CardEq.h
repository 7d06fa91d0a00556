#pragma once
// The card's equaliser: ten peaking bands at fixed centre frequencies and a fixed Q, each set by
// one parameter (15…24) whose raw value 0…240 is the gain in tenths of a dB above −12 dB.

#include <algorithm>
#include <array>
#include <cmath>

namespace k9::card_eq {

inline constexpr int kBandCount = 10;
inline constexpr std::array<double, kBandCount> kFrequencies{55,  80,   150,  250,  500,
                                                             800, 1000, 2000, 4000, 10000};
inline constexpr double kQ = 1.7;
inline constexpr int kPeakingType = 2;
inline constexpr double kMinGainDb = -12.0;
inline constexpr double kMaxGainDb = 12.0;
inline constexpr int kMaxRaw = 240;

inline double GainOfRaw(int raw) { return raw / 10.0 - 12.0; }
inline int RawOfGain(double gainDb) {
    if (!std::isfinite(gainDb)) return kMaxRaw / 2;
    return std::clamp(static_cast<int>(std::lround((gainDb + 12.0) * 10.0)), 0, kMaxRaw);
}

}  // namespace k9::card_eq
