#pragma once
// The filter kinds an equaliser band can take. The numbers are the band's stored "type" and travel
// through SetBandValue as plain numbers, so they must not change.

namespace ui {

enum class EqFilterType : int {
    Flat = 0,  // band off
    LowShelf = 1,
    Peaking = 2,
    HighShelf = 3,
    LowPass2 = 4,  // second-order sections; the damping is fixed by the type, not by the band's Q
    HighPass2 = 5,
    LowPass4 = 6,
    HighPass4 = 7,
    LowPassB = 8,
    HighPassB = 9,
    Keep = 10,  // accepted, computes nothing: the band keeps the coefficients it had
};

inline constexpr int kEqFilterTypeMax = 10;

}  // namespace ui
