#pragma once
// The curve's sample points on the logarithmic frequency axis, with the sines and cosines every band
// response needs. Built once per left-edge frequency and shared read-only by the band model.

#include <vector>

namespace k9 {

struct EqFrequencyTable {
    double zeroXFreq = 0.0;     // frequency of point 0 (Hz)
    std::vector<double> omega;  // normalised angular frequency of each point (rad/sample)
    std::vector<double> cos1;   // cos(omega)
    std::vector<double> sin1;   // sin(omega)
    std::vector<double> cos2;   // cos(2 omega)
    std::vector<double> sin2;   // sin(2 omega)

    int PointCount() const { return static_cast<int>(omega.size()); }
};

}  // namespace k9
