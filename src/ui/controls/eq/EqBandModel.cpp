/*
 * Holds the equaliser's bands and works out their curves lazily. Each band carries a state with
 * two flags: live, meaning it counts in the summed total, and stale, meaning its response must be
 * computed again before it is read. SetBandValue and the recalc methods only set flags and
 * coefficients. Band() computes a stale response on first read, and Total() sums the live bands
 * again only when m_totalStale is set. m_currentBand names the last band whose new value produced
 * a gain, and is -1 otherwise.
 */
#include "ui/controls/eq/EqBandModel.h"

#include <cmath>

#include "core/base/Log.h"
#include "ui/controls/eq/EqFilterType.h"
#include "ui/controls/eq/EqMath.h"

namespace ui {

EqBandModel::EqBandModel(const EqFrequencyTable& table) : m_table(table) { Reset(); }

void EqBandModel::Reset() {
    m_bands.clear();
    m_bands.reserve(kMaxBands);
    m_state.clear();
    // The total always has one entry per point of the frequency table, even with no bands, so
    // readers can index it without checking.
    m_total.assign(static_cast<std::size_t>(m_table.PointCount()), 0.0);
    m_totalStale = false;
    m_currentBand = -1;
}

bool EqBandModel::AddBand(int type, double frequency, double gain, double q) {
    if (BandCount() >= kMaxBands) {
        K9_TRACE("band limit of %d reached; band at %.1f Hz not added", kMaxBands, frequency);
        return false;
    }
    EqBand band;
    band.type = type;
    band.frequency = frequency;
    band.gain = gain;
    band.q = q;
    band.reserved = 0;
    band.response.assign(static_cast<std::size_t>(m_table.PointCount()), 0.0);
    m_bands.push_back(std::move(band));
    // Each band gets a parallel default state at the same index, keeping m_state and m_bands the
    // same length.
    m_state.emplace_back();
    return true;
}

bool EqBandModel::SetBandValue(int index, double value, EqBandField what) {
    if (index < 0 || index >= BandCount() || !std::isfinite(value)) return false;
    EqBand& band = m_bands[static_cast<std::size_t>(index)];
    const double oldGain = band.gain;
    switch (what) {
        case EqBandField::Gain:
            band.gain = value;
            break;
        case EqBandField::Frequency:
            band.frequency = value;
            break;
        case EqBandField::Q:
            band.q = value;
            break;
        case EqBandField::Type: {
            // The value must be in range before it is truncated, so -0.5 is refused instead of
            // becoming type 0.
            if (value < 0.0 || value > kEqFilterTypeMax) return false;
            band.type = static_cast<int>(value);  // 3.7 is a high shelf
            break;
        }
        default:
            return false;
    }
    m_currentBand = -1;
    const auto at = static_cast<std::size_t>(index);
    const bool wasLive = m_state[at].live;
    m_state[at] = BandState{};
    // A band with gain gets new coefficients and is marked live and stale, so its response is
    // computed the next time Band() reads it.
    if (HasGain(band.gain)) {
        // The response is worked out afresh on reading; clearing it now would only be undone.
        Recompute(at);
        m_currentBand = index;
        return true;
    }
    // A band without gain is zeroed and left out of the total. The total needs summing again only
    // if the band counted in it before.
    band.response.assign(band.response.size(), 0.0);
    m_totalStale = m_totalStale || wasLive;
    // When the band had gain before and has none now, the curve still changed (it flattened), so
    // this returns true; flat before and after returns false.
    return HasGain(oldGain);
}

void EqBandModel::RecalcAll() {
    for (std::size_t k = 0; k < m_bands.size(); ++k) {
        if (HasGain(m_bands[k].gain)) Recompute(k);
    }
    // The total is marked stale even when no band has gain, so Total() then sums an empty set.
    m_totalStale = true;
}

void EqBandModel::RecalcResponses() {
    for (std::size_t k = 0; k < m_bands.size(); ++k) {
        if (HasGain(m_bands[k].gain)) {
            // Unlike RecalcAll, this keeps each band's coefficients and only forces its response
            // and the total to be computed again, for example after the frequency table changes.
            m_state[k] = BandState{true, true};
        }
    }
    m_totalStale = true;
}

void EqBandModel::Recompute(std::size_t index) {
    EqMath::ComputeCoefficients(m_bands[index]);
    m_state[index] = BandState{true, true};
    m_totalStale = true;
}

const EqBand& EqBandModel::Band(int index) const {
    const auto at = static_cast<std::size_t>(index);
    // index is not checked here; callers must pass 0..BandCount()-1.
    if (m_state[at].stale) {
        EqMath::ComputeResponse(m_bands[at], m_table);
        m_state[at].stale = false;
    }
    return m_bands[at];
}

const std::vector<double>& EqBandModel::Total() const {
    if (m_totalStale) Resum();
    return m_total;
}

void EqBandModel::Resum() const {
    std::vector<const EqBand*> live;
    live.reserve(m_bands.size());
    for (std::size_t k = 0; k < m_bands.size(); ++k) {
        // Only bands flagged live are summed. Bands without gain stay out even though their zeroed
        // responses would add nothing.
        if (m_state[k].live) live.push_back(&m_bands[k]);
    }
    EqMath::SumResponses(live, m_table, m_total);
    m_totalStale = false;
}

}  // namespace ui
