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
    m_total.assign(static_cast<std::size_t>(m_table.PointCount()), 0.0);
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
            if (value < 0.0 || value > kEqFilterTypeMax) return false;
            band.type = static_cast<int>(value);  // 3.7 is a high shelf
            break;
        }
        default:
            return false;
    }
    m_currentBand = -1;
    band.response.assign(band.response.size(), 0.0);
    if (HasGain(band.gain)) {
        Recompute(band);
        m_currentBand = index;
        Resum();
        return true;
    }
    if (!HasGain(oldGain)) return false;
    Resum();
    return true;
}

void EqBandModel::RecalcAll() {
    for (EqBand& band : m_bands) {
        if (HasGain(band.gain)) Recompute(band);
    }
    Resum();
}

void EqBandModel::RecalcResponses() {
    for (EqBand& band : m_bands) {
        if (HasGain(band.gain)) EqMath::ComputeResponse(band, m_table);
    }
    Resum();
}

void EqBandModel::Recompute(EqBand& band) {
    EqMath::ComputeCoefficients(band);
    EqMath::ComputeResponse(band, m_table);
}

void EqBandModel::Resum() {
    m_total.assign(static_cast<std::size_t>(m_table.PointCount()), 0.0);
    double* total = m_total.data();
    const std::size_t n = m_total.size();
    for (const EqBand& band : m_bands) {
        if (band.response.size() != n) continue;
        const double* response = band.response.data();
        for (std::size_t i = 0; i < n; ++i) total[i] += response[i];
    }
}

}  // namespace ui
