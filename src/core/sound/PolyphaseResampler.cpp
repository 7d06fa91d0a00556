#include "core/sound/PolyphaseResampler.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>

namespace k9 {

namespace {

constexpr double kPassFraction = 0.45;  // of the lower rate; 20 kHz for 44.1 kHz sources
constexpr double kStopFraction = 0.55;
constexpr double kStopbandDb = 90.0;

// Kaiser's zeroth-order modified Bessel function of the first kind, by its power series.
double BesselI0(double x) {
    double sum = 1.0, term = 1.0;
    const double q = x * x / 4.0;
    for (int k = 1; k < 64 && term > sum * 1e-17; ++k) {
        term *= q / (double(k) * double(k));
        sum += term;
    }
    return sum;
}

double Sinc(double x) { return x == 0.0 ? 1.0 : std::sin(M_PI * x) / (M_PI * x); }

// Four running sums let the compiler keep the products in vector registers.
float Dot(const float* x, const float* h, int n) {
    float a0 = 0.0f, a1 = 0.0f, a2 = 0.0f, a3 = 0.0f;
    for (int i = 0; i < n; i += 4) {
        a0 += x[i] * h[i];
        a1 += x[i + 1] * h[i + 1];
        a2 += x[i + 2] * h[i + 2];
        a3 += x[i + 3] * h[i + 3];
    }
    return (a0 + a1) + (a2 + a3);
}

}  // namespace

bool CPolyphaseResampler::Configure(unsigned inRate, unsigned outRate) {
    m_phases = 0;
    m_table.clear();
    if (inRate == 0 || outRate == 0) return false;
    const unsigned common = std::gcd(inRate, outRate);
    const unsigned phases = outRate / common;
    if (phases > kMaxPhases) return false;
    m_step = inRate / common;

    // In cycles per source sample: the cut-off sits midway through the transition band.
    const double lower = double(std::min(inRate, outRate));
    const double cutoff = 0.5 * lower / inRate;
    const double transition = (kStopFraction - kPassFraction) * lower / inRate;
    // Kaiser's length estimate, rounded up to whole groups of four for Dot.
    const double length = (kStopbandDb - 7.95) / (2.285 * 2.0 * M_PI * transition);
    m_taps = std::max(4, int(std::ceil(length / 4.0)) * 4);
    const double beta = 0.1102 * (kStopbandDb - 8.7);
    const double half = m_taps / 2.0;
    const double norm = BesselI0(beta);

    m_table.resize(size_t(phases) * size_t(m_taps));
    std::vector<double> h(static_cast<size_t>(m_taps));
    for (unsigned phase = 0; phase < phases; ++phase) {
        float* row = m_table.data() + size_t(phase) * size_t(m_taps);
        double sum = 0.0;
        for (int i = 0; i < m_taps; ++i) {
            // Distance in source samples from the output instant to the tap's input sample.
            const double d = double(phase) / phases + half - 1.0 - i;
            const double r = d / half;
            const double window = r * r >= 1.0 ? 0.0 : BesselI0(beta * std::sqrt(1.0 - r * r)) / norm;
            h[size_t(i)] = 2.0 * cutoff * Sinc(2.0 * cutoff * d) * window;
            sum += h[size_t(i)];
        }
        // Each phase passes a constant level exactly, so no phase-dependent ripple rides on it.
        for (int i = 0; i < m_taps; ++i) row[i] = float(h[size_t(i)] / sum);
    }
    m_phases = phases;
    return true;
}

float CPolyphaseResampler::EdgeSample(const float* in, size_t inCount, size_t base, unsigned phase) const {
    const float* row = m_table.data() + size_t(phase) * size_t(m_taps);
    const auto first = int64_t(base) + 1 - m_taps / 2;
    float sum = 0.0f;
    for (int i = 0; i < m_taps; ++i) {
        const int64_t at = first + i;
        if (at >= 0 && at < int64_t(inCount)) sum += in[at] * row[i];
    }
    return sum;
}

void CPolyphaseResampler::Process(const float* in, size_t inCount, float* out, size_t outCount) const {
    if (m_phases == 0) return;
    const size_t half = size_t(m_taps / 2);
    size_t base = 0;  // the source sample at or before the output instant
    unsigned phase = 0;
    for (size_t j = 0; j < outCount; ++j) {
        if (base + 1 >= half && base + half < inCount) {
            out[j] = Dot(in + (base + 1 - half), m_table.data() + size_t(phase) * size_t(m_taps), m_taps);
        } else {
            out[j] = EdgeSample(in, inCount, base, phase);
        }
        phase += m_step;
        base += phase / m_phases;
        phase %= m_phases;
    }
}

}  // namespace k9
