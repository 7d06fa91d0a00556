#pragma once
// Which setting of a band SetBandValue changes. The numbers are those the equaliser's owners pass.

namespace ui {

enum class EqBandField : int {
    Gain = 0,
    Frequency = 1,
    Q = 2,
    Type = 3,  // the value is truncated to an integer and must lie in 0..10
};

}  // namespace ui
