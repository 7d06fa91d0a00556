#pragma once
// The equaliser's bands and their summed response. Owned by NvEQ, which also owns the frequency
// table the model reads (the table must outlive the model). UI thread only; no locking.
//
// A drag or a preset changes several bands before the next repaint, so a change only stores the
// setting and the band's coefficients: a band's own response and the summed curve are worked out
// when they are read, once per repaint however many changes came before.

#include <cstddef>
#include <vector>

#include "ui/controls/eq/EqBand.h"
#include "ui/controls/eq/EqBandField.h"
#include "ui/controls/eq/EqFrequencyTable.h"

namespace ui {

class EqBandModel {
  public:
    static constexpr int kMaxBands = 31;
    // Bands whose gain lies strictly inside ±kGainEpsilon count as "no gain": they are never
    // recomputed by RecalcAll and never become the current band.
    static constexpr double kGainEpsilon = 0.01;

    explicit EqBandModel(const EqFrequencyTable& table);

    // Empties the model: no bands, flat total curve, no current band.
    void Reset();

    // Appends a band (coefficients are computed by RecalcAll or SetBandValue, not here). Returns
    // false and changes nothing when kMaxBands bands exist already.
    bool AddBand(int type, double frequency, double gain, double q);

    // Stores one setting of band `index` and recomputes what depends on it. Returns false and
    // changes nothing for an index outside 0..BandCount()−1, an unknown field, a type outside 0..10
    // (after truncation) or a non-finite value. Otherwise returns true when the visible curve changed:
    // the band now has gain (it becomes the current band) or just lost it; false when its gain was
    // and stays within ±kGainEpsilon.
    bool SetBandValue(int index, double value, EqBandField what);

    // Recomputes coefficients and response of every band with gain and re-sums the total curve.
    void RecalcAll();

    // Recomputes the responses of the bands with gain against the (rebuilt) frequency table, keeping
    // their coefficients, and re-sums.
    void RecalcResponses();

    int BandCount() const { return static_cast<int>(m_bands.size()); }
    // The band with its response brought up to date.
    const EqBand& Band(int index) const;
    // The band's settings and coefficients only (its response may be out of date): cheap enough
    // for every handle placement.
    const EqBand& BandSettings(int index) const { return m_bands[static_cast<std::size_t>(index)]; }
    // Summed response of all bands (dB), one value per curve point.
    const std::vector<double>& Total() const;
    // Band whose own response is shaded (the one changed last that has gain), −1 for none.
    int CurrentBand() const { return m_currentBand; }
    const EqFrequencyTable& Table() const { return m_table; }

  private:
    static bool HasGain(double gain) { return gain <= -kGainEpsilon || gain >= kGainEpsilon; }
    void Recompute(std::size_t index);
    void Resum() const;

    // What a band adds to the curve: nothing (its response is all 0), or its computed response,
    // which is out of date (`stale`) until it is next read.
    struct BandState {
        bool live = false;
        bool stale = false;
    };

    const EqFrequencyTable& m_table;
    mutable std::vector<EqBand> m_bands;  // responses are filled in on reading
    mutable std::vector<BandState> m_state;
    mutable std::vector<double> m_total;
    mutable bool m_totalStale = false;
    int m_currentBand = -1;
};

}  // namespace ui
