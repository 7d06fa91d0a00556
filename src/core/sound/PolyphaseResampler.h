#pragma once
// CPolyphaseResampler: band-limited sample-rate conversion by a fixed rational ratio (L/M after
// reducing the two rates), with a Kaiser-windowed sinc filter split into L phases. Every output
// sample is one short dot product, which makes a 20-second clip take milliseconds where a general
// converter with an arbitrary ratio takes a large part of a second.
//
// Quality: flat to 45 % of the lower of the two rates, at least 90 dB down from 55 % on, so the
// images of an upsampled sound and the top of a downsampled one stay out of the audible band.
// Outside the source the signal counts as silence.
//
// Immutable after Configure; Process may run on any thread.

#include <cstddef>
#include <vector>

namespace k9 {

class CPolyphaseResampler {
  public:
    // Beyond this many phases the table grows past what a one-off conversion is worth; such
    // ratios (rates with few common factors with the target) are left to a general converter.
    static constexpr unsigned kMaxPhases = 1024;

    // Builds the filter for `inRate` → `outRate`. False (nothing usable) when either rate is 0 or
    // the ratio needs more than kMaxPhases phases.
    bool Configure(unsigned inRate, unsigned outRate);
    bool IsConfigured() const { return m_phases > 0; }
    unsigned Phases() const { return m_phases; }
    // Input samples each output sample reads.
    int Taps() const { return m_taps; }

    // Writes `outCount` samples of the converted `in` (`inCount` samples) to `out`; output sample j
    // sits at source time j × inRate / outRate.
    void Process(const float* in, size_t inCount, float* out, size_t outCount) const;

  private:
    float EdgeSample(const float* in, size_t inCount, size_t first, unsigned phase) const;

    unsigned m_phases = 0;       // L
    unsigned m_step = 0;         // M
    int m_taps = 0;              // even
    std::vector<float> m_table;  // m_phases rows of m_taps coefficients
};

}  // namespace k9
