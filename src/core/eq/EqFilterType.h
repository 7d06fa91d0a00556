#pragma once
// The filter kinds an equaliser band can take. The numbers are the band's stored "type" and travel
// through SetBandValue as plain numbers, so they must not change.

namespace k9 {

// The pass filters are single second-order sections whose damping is fixed by the type, not taken
// from the band's Q: a Butterworth section (Q 0.707), the high-Q section of a fourth-order
// Butterworth (Q 1.307) and a Bessel section (Q 0.577).
enum class EqFilterType : int {
    Flat = 0,  // band off
    LowShelf = 1,
    Peaking = 2,
    HighShelf = 3,
    LowPass2 = 4,
    HighPass2 = 5,
    LowPass4 = 6,
    HighPass4 = 7,
    LowPassB = 8,
    HighPassB = 9,
    Keep = 10,  // accepted, computes nothing: the band keeps the coefficients it had
};

inline constexpr int kEqFilterTypeMax = 10;

}  // namespace k9
