#include "core/eq/EqMath.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "core/base/Log.h"
#include "core/eq/EqFilterType.h"

namespace k9 {

namespace EqMath {

namespace {

// Damping of the fixed second-order pass sections (2·Q of each section).
double PassFilterDamping(EqFilterType type) {
    switch (type) {
        case EqFilterType::LowPass2:
        case EqFilterType::HighPass2:
            return 1.4142135624;
        case EqFilterType::LowPass4:
        case EqFilterType::HighPass4:
            return 2.61312592975;
        default:
            return 1.1547005384;
    }
}

void SetFlat(EqBand& band) {
    band.a0 = 1.0;
    band.a1 = 0.0;
    band.a2 = 0.0;
    band.b0 = 1.0;
    band.b1 = 0.0;
    band.b2 = 0.0;
}

struct Raw {
    double a0, a1, a2, b0, b1, b2;
};

Raw LowShelf(double A, double c, double M) {
    return Raw{(A + 1) + (A - 1) * c + M,       -2 * ((A - 1) + (A + 1) * c),
               (A + 1) + (A - 1) * c - M,       A * ((A + 1) - (A - 1) * c + M),
               2 * A * ((A - 1) - (A + 1) * c), A * ((A + 1) - (A - 1) * c - M)};
}

Raw HighShelf(double A, double c, double M) {
    return Raw{(A + 1) - (A - 1) * c + M,        2 * ((A - 1) - (A + 1) * c),
               (A + 1) - (A - 1) * c - M,        A * ((A + 1) + (A - 1) * c + M),
               -2 * A * ((A - 1) + (A + 1) * c), A * ((A + 1) + (A - 1) * c - M)};
}

bool IsPassFilter(EqFilterType type) {
    const int t = static_cast<int>(type);
    return t >= static_cast<int>(EqFilterType::LowPass2) && t <= static_cast<int>(EqFilterType::HighPassB);
}

bool IsLowPass(EqFilterType type) {
    return type == EqFilterType::LowPass2 || type == EqFilterType::LowPass4 || type == EqFilterType::LowPassB;
}

}  // namespace

int ClampZeroXFreq(int zeroXFreq) { return std::clamp(zeroXFreq, kMinZeroXFreq, kMaxZeroXFreq); }

EqFrequencyTable BuildFrequencyTable(int zeroXFreq) {
    EqFrequencyTable table;
    table.zeroXFreq = zeroXFreq;
    const double l0 = std::log10(zeroXFreq * kPi / kAxisEndFreq);
    const double step = (std::log10(kPi) - l0) / kPointCount;
    table.omega.resize(kPointCount);
    table.cos1.resize(kPointCount);
    table.sin1.resize(kPointCount);
    table.cos2.resize(kPointCount);
    table.sin2.resize(kPointCount);
    for (int i = 0; i < kPointCount; ++i) {
        const double w = std::pow(10.0, l0 + i * step);
        table.omega[i] = w;
        table.cos1[i] = std::cos(w);
        table.sin1[i] = std::sin(w);
        table.cos2[i] = std::cos(2.0 * w);
        table.sin2[i] = std::sin(2.0 * w);
    }
    return table;
}

double PointFrequency(int zeroXFreq, int index) {
    return zeroXFreq * std::pow(kAxisEndFreq / zeroXFreq, static_cast<double>(index) / kPointCount);
}

void ComputeCoefficients(EqBand& band) {
    if (band.type < 0 || band.type > kEqFilterTypeMax) return;
    const auto type = static_cast<EqFilterType>(band.type);
    if (type == EqFilterType::Keep) return;

    const double A = std::pow(10.0, band.gain / 40.0);
    const double w0 = kTwoPi * band.frequency / kSampleRate;
    const double s = std::sin(w0);
    const double c = std::cos(w0);
    Raw raw{1.0, 0.0, 0.0, 1.0, 0.0, 0.0};
    switch (type) {
        case EqFilterType::LowShelf:
            raw = LowShelf(A, c, std::sqrt(2.0 * A) * s / band.q);
            break;
        case EqFilterType::HighShelf:
            raw = HighShelf(A, c, std::sqrt(2.0 * A) * s / band.q);
            break;
        case EqFilterType::Peaking: {
            const double alpha = s / (2.0 * band.q);
            raw = Raw{1.0 + alpha / A, -2.0 * c, 1.0 - alpha / A, 1.0 + alpha * A, -2.0 * c, 1.0 - alpha * A};
            break;
        }
        default:
            if (IsPassFilter(type)) {
                const double beta = s / PassFilterDamping(type);
                if (IsLowPass(type)) {
                    raw = Raw{1.0 + beta, -2.0 * c, 1.0 - beta, (1.0 - c) / 2.0, 1.0 - c, (1.0 - c) / 2.0};
                } else {
                    raw = Raw{1.0 + beta, -2.0 * c, 1.0 - beta, (1.0 + c) / 2.0, -(1.0 + c), (1.0 + c) / 2.0};
                }
            }
            break;
    }
    band.a0 = 1.0;
    band.a1 = raw.a1 / raw.a0;
    band.a2 = raw.a2 / raw.a0;
    band.b0 = raw.b0 / raw.a0;
    band.b1 = raw.b1 / raw.a0;
    band.b2 = raw.b2 / raw.a0;

    const bool shelfOrPeak =
        type == EqFilterType::LowShelf || type == EqFilterType::Peaking || type == EqFilterType::HighShelf;
    if ((shelfOrPeak && band.gain == 0.0) || type == EqFilterType::Flat) {
        SetFlat(band);
    } else if (IsPassFilter(type) &&
               (band.frequency < kPassFilterMinFreq || band.frequency > kPassFilterMaxFreq)) {
        SetFlat(band);
    }
    const bool finite = std::isfinite(band.a1) && std::isfinite(band.a2) && std::isfinite(band.b0) &&
                        std::isfinite(band.b1) && std::isfinite(band.b2);
    if (!finite) {
        K9_FAIL("band type %d at %.1f Hz, %.2f dB, Q %.3f has no valid filter; drawn flat", band.type,
                band.frequency, band.gain, band.q);
        SetFlat(band);
    }
}

namespace {

// The response is worked out exactly at every kCoarseStep-th point; between two of them it is
// drawn as a straight line where the curve is that straight (its bend, measured by the second
// difference of the coarse points around, stays below kFlatBend dB, so the straight line is off by
// less than kFlatBend / 8 dB, a ten-thousandth of a pixel), and worked out point by point elsewhere
// (near a band's centre). Most of a band's curve is straight in that sense, so this saves most of
// the logarithms, the bulk of an update's cost.
constexpr int kCoarseStep = 4;
constexpr double kFlatBend = 0.004;

// |H(e^jω)|² at point i.
inline double PowerRatio(const EqBand& band, const EqFrequencyTable& table, std::size_t i) {
    // e^(-jω) = cos ω − j sin ω, e^(-2jω) = cos 2ω − j sin 2ω
    const double nr = band.b0 + band.b1 * table.cos1[i] + band.b2 * table.cos2[i];
    const double ni = -(band.b1 * table.sin1[i] + band.b2 * table.sin2[i]);
    const double dr = band.a0 + band.a1 * table.cos1[i] + band.a2 * table.cos2[i];
    const double di = -(band.a1 * table.sin1[i] + band.a2 * table.sin2[i]);
    const double num = nr * nr + ni * ni;
    const double den = dr * dr + di * di;
    return num / den;
}

// A ratio whose logarithm is finite: positive, finite (so not NaN either).
bool HasFiniteDb(double ratio) { return ratio > 0.0 && ratio <= std::numeric_limits<double>::max(); }

double PointResponse(const EqBand& band, const EqFrequencyTable& table, int i) {
    const double ratio = PowerRatio(band, table, static_cast<std::size_t>(i));
    return HasFiniteDb(ratio) ? 10.0 * std::log10(ratio) : 0.0;  // 20·log10(|N| / |D|)
}

}  // namespace

void ComputeResponse(EqBand& band, const EqFrequencyTable& table) {
    const int n = table.PointCount();
    band.response.assign(n, 0.0);
    if (band.gain > -0.001 && band.gain < 0.001) return;
    double* r = band.response.data();
    if (n <= 2 * kCoarseStep) {
        for (int i = 0; i < n; ++i) r[i] = PointResponse(band, table, i);
        return;
    }
    // Coarse points: every kCoarseStep-th one and the last.
    std::vector<int> coarse;
    coarse.reserve(static_cast<size_t>(n / kCoarseStep + 2));
    for (int i = 0; i < n; i += kCoarseStep) coarse.push_back(i);
    if (coarse.back() != n - 1) coarse.push_back(n - 1);
    for (int i : coarse) r[i] = PointResponse(band, table, i);
    auto bend = [&](size_t k) {  // second difference at coarse point k (0 at the ends)
        if (k == 0 || k + 1 >= coarse.size()) return 0.0;
        const int a = coarse[k - 1], b = coarse[k], c = coarse[k + 1];
        // Unequal spacing (the last interval): the difference of the two slopes, scaled to a step.
        const double slopes = (r[c] - r[b]) / (c - b) - (r[b] - r[a]) / (b - a);
        return std::abs(slopes) * kCoarseStep;
    };
    for (size_t k = 0; k + 1 < coarse.size(); ++k) {
        const int a = coarse[k], b = coarse[k + 1];
        const bool straight =
            k > 0 && k + 2 < coarse.size() && bend(k) < kFlatBend && bend(k + 1) < kFlatBend;
        for (int i = a + 1; i < b; ++i) {
            r[i] = straight ? r[a] + (r[b] - r[a]) * (i - a) / (b - a) : PointResponse(band, table, i);
        }
    }
}

void SumResponses(const std::vector<const EqBand*>& bands, const EqFrequencyTable& table,
                  std::vector<double>& total) {
    const std::size_t n = static_cast<std::size_t>(table.PointCount());
    total.assign(n, 0.0);
    if (bands.empty()) return;
    // The sum of the logarithms is the logarithm of the product. The product is folded into the
    // sum before it can leave the range where it stays exact, so no ratio is lost however many
    // bands cut or boost. One band at a time over all points keeps the inner loop free of calls.
    constexpr double kLow = 1e-100, kHigh = 1e100;
    std::vector<double> product(n, 1.0);
    std::vector<double> ratios(n);
    for (const EqBand* band : bands) {
        // The ratios first, in a loop without branches over local coefficients, which the compiler
        // runs several points at a time; the arithmetic is PowerRatio's, step for step.
        const double b0 = band->b0, b1 = band->b1, b2 = band->b2;
        const double a0 = band->a0, a1 = band->a1, a2 = band->a2;
        const double* c1 = table.cos1.data();
        const double* c2 = table.cos2.data();
        const double* s1 = table.sin1.data();
        const double* s2 = table.sin2.data();
        double* out = ratios.data();
        for (std::size_t i = 0; i < n; ++i) {
            const double nr = b0 + b1 * c1[i] + b2 * c2[i];
            const double ni = -(b1 * s1[i] + b2 * s2[i]);
            const double dr = a0 + a1 * c1[i] + a2 * c2[i];
            const double di = -(a1 * s1[i] + a2 * s2[i]);
            out[i] = (nr * nr + ni * ni) / (dr * dr + di * di);
        }
        for (std::size_t i = 0; i < n; ++i) {
            const double ratio = ratios[i];
            const double p = product[i] * ratio;
            if (ratio >= kLow && ratio <= kHigh && p >= kLow && p <= kHigh) {
                product[i] = p;
                continue;
            }
            if (!HasFiniteDb(ratio)) continue;  // read as 0 dB, like ComputeResponse
            if (ratio < kLow || ratio > kHigh) {
                total[i] += 10.0 * std::log10(ratio);
                continue;
            }
            total[i] += 10.0 * std::log10(p);
            product[i] = 1.0;
        }
    }
    // 10·log10 through the natural logarithm, which costs a third as much; they part in the last
    // digit or two, far below anything a curve can show.
    constexpr double kTenOverLn10 = 4.342944819032518;  // 10 / ln 10
    for (std::size_t i = 0; i < n; ++i) total[i] += kTenOverLn10 * std::log(product[i]);
}

}  // namespace EqMath

}  // namespace k9
