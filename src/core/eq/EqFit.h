#pragma once
// Fitting an imported equaliser curve onto the card's ten fixed bands.
//
// The target is the imported curve (filters and graphic points) on the frequency points the EQ
// editor draws (from 20 Hz, the main window's left edge) between 20 Hz and 16 kHz, all points
// weighted alike, which on the logarithmic axis weights every octave alike. The model is the sum of
// the card's ten peaking bands computed by the editor's own filter mathematics. The gains are found
// by least squares (Gauss-Newton within the ±12 dB range), then rounded to the card's 0.1 dB steps
// and polished step by step, so the error reported is the error of the values the card gets.
// Pure functions; any thread.

#include <array>
#include <vector>

#include "core/eq/CardEq.h"
#include "core/eq/EqFrequencyTable.h"
#include "core/eq/EqImport.h"

namespace k9 {

struct EqFitResult {
    std::array<int, card_eq::kBandCount> raw{};        // parameter values 0…240 of bands 1…10
    std::array<double, card_eq::kBandCount> gainDb{};  // the same in dB
    double rmsErrorDb = 0.0;                           // between the card's curve and the target
    double maxErrorDb = 0.0;
};

inline constexpr double kEqFitLowHz = 20.0;
inline constexpr double kEqFitHighHz = 16000.0;

// The imported curve in dB at every point of `table`.
std::vector<double> EqImportCurve(const EqImportData& data, const EqFrequencyTable& table);

// The card's curve for raw band values at every point of `table`.
std::vector<double> CardEqCurve(const std::array<int, card_eq::kBandCount>& raw,
                                const EqFrequencyTable& table);

// Weight of the penalty on gain differences between neighbouring bands, per fitted point: the
// bands overlap (800 Hz and 1 kHz are a third of an octave apart), and without it least squares
// pays for the last tenth of a dB with neighbours pulling against each other.
inline constexpr double kEqFitSmoothing = 0.01;

EqFitResult FitCardEq(const EqImportData& data, double smoothing = kEqFitSmoothing);

}  // namespace k9
