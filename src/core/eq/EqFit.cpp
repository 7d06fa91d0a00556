/*
 * Finds the ten raw gains for the card's fixed peaking bands that best reproduce an imported
 * equaliser curve. FitCardEq builds the target with EqImportCurve on the editor's points from 20
 * Hz to 16 kHz. It then runs Fitter::LeastSquares, a damped and smoothed Gauss-Newton over
 * continuous gains within ±12 dB, and passes the result to Fitter::Polish. Polish rounds to raw
 * steps and moves single bands one step at a time while the same objective falls. Every model
 * curve goes through CardBand, so the fit and the reported errors use the same band mathematics as
 * CardEqCurve.
 */
#include "core/eq/EqFit.h"

#include <algorithm>
#include <cmath>

#include "core/eq/EqMath.h"

namespace k9 {

namespace {

using Gains = std::array<double, card_eq::kBandCount>;
constexpr int kBands = card_eq::kBandCount;
// These caps bound the work when the convergence tests never trigger.
constexpr int kGaussNewtonRounds = 30;
constexpr int kPolishRounds = 100;

// The editor's points between kEqFitLowHz and kEqFitHighHz.
EqFrequencyTable FitTable() {
    // The editor's table starts at 20 Hz. The loop then keeps the leading points up to 16 kHz and
    // stops at the first point above it.
    const int zero = static_cast<int>(kEqFitLowHz);
    EqFrequencyTable table = EqMath::BuildFrequencyTable(zero);
    int count = 0;
    while (count < table.PointCount() && EqMath::PointFrequency(zero, count) <= kEqFitHighHz) ++count;
    // All five arrays are cut to the same count, so PointCount, which reads omega, agrees with the
    // sine and cosine arrays.
    for (auto* v : {&table.omega, &table.cos1, &table.sin1, &table.cos2, &table.sin2})
        v->resize(size_t(count));
    return table;
}

// Builds a temporary band, computes its coefficients, then its dB response on `table`. The
// response vector is moved out of the band.
std::vector<double> BandResponse(int type, double frequency, double gain, double q,
                                 const EqFrequencyTable& table) {
    EqBand band;
    band.type = type;
    band.frequency = frequency;
    band.gain = gain;
    band.q = q;
    EqMath::ComputeCoefficients(band);
    EqMath::ComputeResponse(band, table);
    return std::move(band.response);
}

std::vector<double> CardBand(int k, double gain, const EqFrequencyTable& table) {
    return BandResponse(card_eq::kPeakingType, card_eq::kFrequencies[size_t(k)], gain, card_eq::kQ, table);
}

// Linear in log-frequency between points, flat beyond the ends.
double Interpolate(const std::vector<std::pair<double, double>>& points, double f) {
    // Frequencies outside the points take the nearest end value.
    if (f <= points.front().first) return points.front().second;
    if (f >= points.back().first) return points.back().second;
    // The first point strictly above f is found, and since f lies between the ends, both hi and hi
    // − 1 are valid. Example: points (100 Hz, 0 dB) and (1000 Hz, 6 dB) at f = 316.2 Hz give t ≈
    // 0.5, so the result is about 3 dB.
    auto hi = std::upper_bound(points.begin(), points.end(), f,
                               [](double x, const std::pair<double, double>& p) { return x < p.first; });
    auto lo = hi - 1;
    const double span = std::log(hi->first) - std::log(lo->first);
    if (span <= 0.0) return hi->second;
    const double t = (std::log(f) - std::log(lo->first)) / span;
    return lo->second + t * (hi->second - lo->second);
}

// Solves the n×n system a·x = b (row-major) by elimination with partial pivoting; false when
// singular.
bool Solve(std::vector<double> a, std::vector<double> b, int n, std::vector<double>* x) {
    // Forward elimination works column by column, swapping in the row with the largest magnitude.
    // A pivot below 1e-12 means the system is singular. The matrix and vector are taken by value,
    // so the caller's copies stay unchanged.
    for (int c = 0; c < n; ++c) {
        int pivot = c;
        for (int r = c + 1; r < n; ++r) {
            if (std::fabs(a[size_t(r * n + c)]) > std::fabs(a[size_t(pivot * n + c)])) pivot = r;
        }
        if (std::fabs(a[size_t(pivot * n + c)]) < 1e-12) return false;
        for (int k = 0; k < n; ++k) std::swap(a[size_t(c * n + k)], a[size_t(pivot * n + k)]);
        std::swap(b[size_t(c)], b[size_t(pivot)]);
        for (int r = c + 1; r < n; ++r) {
            const double m = a[size_t(r * n + c)] / a[size_t(c * n + c)];
            for (int k = c; k < n; ++k) a[size_t(r * n + k)] -= m * a[size_t(c * n + k)];
            b[size_t(r)] -= m * b[size_t(c)];
        }
    }
    x->assign(size_t(n), 0.0);
    // Back substitution runs upward through the triangular system left by elimination.
    for (int r = n - 1; r >= 0; --r) {
        double s = b[size_t(r)];
        for (int k = r + 1; k < n; ++k) s -= a[size_t(r * n + k)] * (*x)[size_t(k)];
        (*x)[size_t(r)] = s / a[size_t(r * n + r)];
    }
    return true;
}

// Holds the target curve and its table for both fitting stages. m_smooth is the smoothing weight
// times the point count; for example, 0.01 with 300 points gives 3.
class Fitter {
  public:
    Fitter(std::vector<double> target, EqFrequencyTable table, double smoothing)
        : m_target(std::move(target)),
          m_table(std::move(table)),
          m_points(m_target.size()),
          m_smooth(smoothing * double(m_points)) {}

    // Starts from all bands at 0 dB. Each round solves (JᵀJ + damping·I + m_smooth·DᵀD)·step = Jᵀr
    // − m_smooth·DᵀD·g over the bands that are free to move.
    Gains LeastSquares() const {
        Gains g{};
        for (int round = 0; round < kGaussNewtonRounds; ++round) {
            const std::vector<double> residual = Residual(g);
            // Columns of the Jacobian by central differences: a band's dB response is nearly but
            // not exactly proportional to its gain.
            std::array<std::vector<double>, kBands> jac;
            for (int k = 0; k < kBands; ++k) {
                const auto up = CardBand(k, g[size_t(k)] + kStep, m_table);
                const auto down = CardBand(k, g[size_t(k)] - kStep, m_table);
                jac[size_t(k)].resize(m_points);
                for (size_t i = 0; i < m_points; ++i) jac[size_t(k)][i] = (up[i] - down[i]) / (2 * kStep);
            }
            // Bands held at a limit the fit pushes beyond stay there this round.
            std::vector<int> free;
            for (int k = 0; k < kBands; ++k) {
                // This is the negative half-gradient of the objective. A positive value means
                // raising this gain lowers the error.
                double grad = -SmoothGradient(g, k);
                for (size_t i = 0; i < m_points; ++i) grad += jac[size_t(k)][i] * residual[i];
                // A band sitting at +12 dB whose gradient asks for more, or at −12 dB asking for
                // less, is frozen for this round.
                const bool atTop = g[size_t(k)] >= card_eq::kMaxGainDb && grad > 0;
                const bool atBottom = g[size_t(k)] <= card_eq::kMinGainDb && grad < 0;
                if (!atTop && !atBottom) free.push_back(k);
            }
            // When every band is frozen there is nothing left to solve.
            if (free.empty()) break;
            const int n = int(free.size());
            std::vector<double> a(size_t(n * n));
            std::vector<double> b(static_cast<size_t>(n));
            for (int r = 0; r < n; ++r) {
                const auto& jr = jac[size_t(free[size_t(r)])];
                for (int c = 0; c < n; ++c) {
                    const auto& jc = jac[size_t(free[size_t(c)])];
                    double s = 0.0;
                    for (size_t i = 0; i < m_points; ++i) s += jr[i] * jc[i];
                    // The damping on the diagonal keeps the matrix invertible even when
                    // neighbouring bands' columns are almost parallel.
                    a[size_t(r * n + c)] = s + (r == c ? kDamping : 0.0) +
                                           m_smooth * SmoothWeight(free[size_t(r)], free[size_t(c)]);
                }
                double s = -SmoothGradient(g, free[size_t(r)]);
                for (size_t i = 0; i < m_points; ++i) s += jr[i] * residual[i];
                b[size_t(r)] = s;
            }
            std::vector<double> step;
            // If the system is singular, the gains reached so far are returned.
            if (!Solve(a, b, n, &step)) break;
            double largest = 0.0;
            for (int r = 0; r < n; ++r) {
                double& gain = g[size_t(free[size_t(r)])];
                const double next =
                    std::clamp(gain + step[size_t(r)], card_eq::kMinGainDb, card_eq::kMaxGainDb);
                largest = std::max(largest, std::fabs(next - gain));
                gain = next;
            }
            // The fit counts as converged when no gain moved by as much as 1e-4 dB.
            if (largest < 1e-4) break;
        }
        return g;
    }

    // Rounds to the card's steps, then moves single bands by one step while that lowers the error.
    std::array<int, kBands> Polish(const Gains& g) const {
        std::array<int, kBands> raw{};
        std::array<std::vector<double>, kBands> bands;
        std::vector<double> total(m_points, 0.0);
        for (int k = 0; k < kBands; ++k) {
            // Rounding to the card's steps: 3.04 dB → (15.04 × 10) = 150.4 → raw 150 → 3.0 dB.
            raw[size_t(k)] = card_eq::RawOfGain(g[size_t(k)]);
            bands[size_t(k)] = CardBand(k, card_eq::GainOfRaw(raw[size_t(k)]), m_table);
            for (size_t i = 0; i < m_points; ++i) total[i] += bands[size_t(k)][i];
        }
        // The starting cost includes the smoothing term, so the polish minimises the same
        // objective as the least squares, now on raw values.
        double best = SquaredError(total) + SmoothCost(raw);
        for (int round = 0; round < kPolishRounds; ++round) {
            bool improved = false;
            for (int k = 0; k < kBands; ++k) {
                for (int d : {-1, 1}) {
                    const int candidate = raw[size_t(k)] + d;
                    if (candidate < 0 || candidate > card_eq::kMaxRaw) continue;
                    auto band = CardBand(k, card_eq::GainOfRaw(candidate), m_table);
                    // The trial curve is updated by swapping one band's response, rather than
                    // summing all ten again.
                    std::vector<double> trial = total;
                    for (size_t i = 0; i < m_points; ++i) trial[i] += band[i] - bands[size_t(k)][i];
                    std::array<int, kBands> moved = raw;
                    moved[size_t(k)] = candidate;
                    const double e = SquaredError(trial) + SmoothCost(moved);
                    // The 1e-12 margin stops changes at the level of rounding noise from counting
                    // as improvements.
                    if (e + 1e-12 < best) {
                        best = e;
                        raw[size_t(k)] = candidate;
                        bands[size_t(k)] = std::move(band);
                        total = std::move(trial);
                        improved = true;
                    }
                }
            }
            // The search stops once no single ±1 step on any band lowers the error.
            if (!improved) break;
        }
        return raw;
    }

    const std::vector<double>& Target() const { return m_target; }
    const EqFrequencyTable& Table() const { return m_table; }

  private:
    static constexpr double kStep = 0.05;     // dB, for the differences
    static constexpr double kDamping = 1e-3;  // keeps neighbouring bands' system well posed

    // The smoothing term m_smooth · Σ (g[k+1] − g[k])²: its matrix DᵀD, its gradient half, its cost.
    static double SmoothWeight(int r, int c) {
        // Row r of DᵀD for first differences: the diagonal is 1 for the end bands and 2 for inner
        // bands, and −1 lies next to the diagonal. For example, row 0 is (1, −1, 0, …).
        if (r == c) return (r > 0 ? 1.0 : 0.0) + (r < kBands - 1 ? 1.0 : 0.0);
        return std::abs(r - c) == 1 ? -1.0 : 0.0;
    }
    double SmoothGradient(const Gains& g, int k) const {
        double s = 0.0;
        for (int c = 0; c < kBands; ++c) s += SmoothWeight(k, c) * g[size_t(c)];
        return m_smooth * s;
    }
    double SmoothCost(const std::array<int, kBands>& raw) const {
        double s = 0.0;
        for (int k = 0; k + 1 < kBands; ++k) {
            const double d = card_eq::GainOfRaw(raw[size_t(k + 1)]) - card_eq::GainOfRaw(raw[size_t(k)]);
            s += d * d;
        }
        return m_smooth * s;
    }

    // The residual is target minus model, the sign the normal equations above expect.
    std::vector<double> Residual(const Gains& g) const {
        std::vector<double> r = m_target;
        for (int k = 0; k < kBands; ++k) {
            const auto band = CardBand(k, g[size_t(k)], m_table);
            for (size_t i = 0; i < m_points; ++i) r[i] -= band[i];
        }
        return r;
    }
    double SquaredError(const std::vector<double>& curve) const {
        double s = 0.0;
        for (size_t i = 0; i < m_points; ++i) s += (curve[i] - m_target[i]) * (curve[i] - m_target[i]);
        return s;
    }

    std::vector<double> m_target;
    EqFrequencyTable m_table;
    size_t m_points;
    double m_smooth;
};

}  // namespace

// Each imported filter's response is added to the curve, and then each graphic point list is
// interpolated and added too.
std::vector<double> EqImportCurve(const EqImportData& data, const EqFrequencyTable& table) {
    std::vector<double> curve(size_t(table.PointCount()), 0.0);
    for (const EqImportFilter& f : data.filters) {
        const auto r = BandResponse(static_cast<int>(f.type), f.frequency, f.gain, f.q, table);
        for (size_t i = 0; i < curve.size(); ++i) curve[i] += r[i];
    }
    for (const auto& points : data.graphic) {
        // Empty lists are skipped because Interpolate reads front() and back().
        if (points.empty()) continue;
        for (size_t i = 0; i < curve.size(); ++i) {
            // Turns the point's normalised angular frequency back into Hz: f = ω·fs / 2π.
            const double f = table.omega[i] * EqMath::kSampleRate / EqMath::kTwoPi;
            curve[i] += Interpolate(points, f);
        }
    }
    return curve;
}

std::vector<double> CardEqCurve(const std::array<int, card_eq::kBandCount>& raw,
                                const EqFrequencyTable& table) {
    std::vector<double> curve(size_t(table.PointCount()), 0.0);
    for (int k = 0; k < kBands; ++k) {
        const auto r = CardBand(k, card_eq::GainOfRaw(raw[size_t(k)]), table);
        for (size_t i = 0; i < curve.size(); ++i) curve[i] += r[i];
    }
    return curve;
}

// A negative smoothing is treated as 0.
EqFitResult FitCardEq(const EqImportData& data, double smoothing) {
    EqFrequencyTable table = FitTable();
    std::vector<double> target = EqImportCurve(data, table);
    const Fitter fitter(std::move(target), std::move(table), std::max(0.0, smoothing));
    EqFitResult result;
    result.raw = fitter.Polish(fitter.LeastSquares());
    for (int k = 0; k < kBands; ++k) result.gainDb[size_t(k)] = card_eq::GainOfRaw(result.raw[size_t(k)]);
    const std::vector<double> card = CardEqCurve(result.raw, fitter.Table());
    double sum = 0.0;
    for (size_t i = 0; i < card.size(); ++i) {
        const double e = card[i] - fitter.Target()[i];
        sum += e * e;
        result.maxErrorDb = std::max(result.maxErrorDb, std::fabs(e));
    }
    // An empty table gives 0 for both errors, since maxErrorDb starts at 0.
    result.rmsErrorDb = card.empty() ? 0.0 : std::sqrt(sum / double(card.size()));
    return result;
}

}  // namespace k9
