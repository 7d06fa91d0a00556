#pragma once
// One parametric band of the equaliser: its settings, its normalised biquad coefficients and its own
// response over the curve points (dB).

#include <vector>

namespace k9 {

struct EqBand {
    int type = 0;            // EqFilterType as a number, 0..10
    double frequency = 0.0;  // Hz
    double gain = 0.0;       // dB
    double q = 0.0;
    int reserved = 0;  // kept for the record layout; always 0 when the band is added

    // Normalised coefficients (divided by a0, so a0 is 1 once computed; all 0 until then).
    double a0 = 0.0, a1 = 0.0, a2 = 0.0;
    double b0 = 0.0, b1 = 0.0, b2 = 0.0;

    std::vector<double> response;  // dB, one value per curve point
};

}  // namespace k9
