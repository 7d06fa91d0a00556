#pragma once
// The equaliser's filter mathematics: the curve's frequency table, the biquad coefficients of every
// band type and a band's response in dB. Pure functions; any thread.

#include <vector>

#include "core/eq/EqBand.h"
#include "core/eq/EqFrequencyTable.h"

namespace k9 {

namespace EqMath {

inline constexpr int kPointCount = 1024;         // sample points of every curve
inline constexpr double kSampleRate = 48000.0;   // rate the card's filters run at
inline constexpr double kAxisEndFreq = 24000.0;  // right end of the frequency axis (half the rate)
inline constexpr double kPi = 3.14159265358979;
inline constexpr double kTwoPi = 6.28318530717958;
inline constexpr int kMinZeroXFreq = 10;
inline constexpr int kMaxZeroXFreq = 20;
// Pass filters outside this range are switched off (flat) rather than computed.
inline constexpr double kPassFilterMinFreq = 20.0;
inline constexpr double kPassFilterMaxFreq = 22000.0;

// The left-edge frequency limited to 10..20 Hz.
int ClampZeroXFreq(int zeroXFreq);

// kPointCount points from zeroXFreq (point 0) towards 24000 Hz; the last point lies one step short
// of 24000 Hz. zeroXFreq must be positive (callers pass ClampZeroXFreq's result).
EqFrequencyTable BuildFrequencyTable(int zeroXFreq);

// Frequency (Hz) that point `index` of a table built from zeroXFreq stands for.
double PointFrequency(int zeroXFreq, int index);

// Sets band.a0..b2 from its type, frequency, gain and Q, normalised by a0. Type 0 and the switched-off
// cases (shelf or peaking band with a gain of exactly 0, pass filter outside 20..22000 Hz) get the
// flat set; type 10 and unknown types leave the coefficients as they are. Settings that make the
// coefficients non-finite (a Q of 0, say) give the flat set and one log line.
void ComputeCoefficients(EqBand& band);

// Fills band.response (resized to the table) with 20·log10(|H(e^jω)|) at every table point; all 0
// when |gain| < 0.001, whatever the type. A point whose ratio is undefined (a band of type 10 never
// computed has all-zero coefficients) reads 0 dB.
void ComputeResponse(EqBand& band, const EqFrequencyTable& table);

// Fills `total` (resized to the table) with the sum of the bands' responses at every table point,
// each band read as ComputeResponse reads a point (an undefined ratio adds 0 dB), with the
// coefficients the bands have now. Exact at every point, and one logarithm per point instead of
// one per band and point.
void SumResponses(const std::vector<const EqBand*>& bands, const EqFrequencyTable& table,
                  std::vector<double>& total);

}  // namespace EqMath

}  // namespace k9
