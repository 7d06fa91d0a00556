// Fitting imported curves onto the card's ten bands: a shelf lands on the top bands, a
// headphone-like correction is followed closely, and the values are the card's own steps.
#include <gtest/gtest.h>

#include <cmath>

#include "core/eq/EqFit.h"

namespace k9 {
namespace {

EqImportData Parse(const QByteArray& text) {
    EqImportData data;
    EqImportProblem problem;
    EXPECT_TRUE(ParseEqText(text, &data, &problem)) << problem.Text().toStdString();
    return data;
}

// An AutoEQ-style GraphicEQ line: 127 points from 20 Hz to 20 kHz, `gain(f)` at each.
template <class Gain>
QByteArray GraphicEq(Gain gain) {
    QByteArray text = "GraphicEQ: ";
    for (int i = 0; i < 127; ++i) {
        const double f = 20.0 * std::pow(1000.0, i / 126.0);
        text += QByteArray::number(f, 'f', 0) + ' ' + QByteArray::number(gain(f), 'f', 1) + "; ";
    }
    return text + '\n';
}

TEST(EqFit, AFlatCurveGivesFlatBands) {
    const EqFitResult fit = FitCardEq(Parse(GraphicEq([](double) { return 0.0; })));
    for (int raw : fit.raw) EXPECT_EQ(raw, 120);
    EXPECT_LT(fit.rmsErrorDb, 1e-6);
}

TEST(EqFit, ASixDecibelShelfAboveFourKilohertzLandsOnTheTopBands) {
    const EqFitResult fit = FitCardEq(Parse(GraphicEq([](double f) { return f >= 4000.0 ? 6.0 : 0.0; })));
    for (int k = 0; k < card_eq::kBandCount; ++k) {
        SCOPED_TRACE(testing::Message() << "band " << k + 1 << " (" << card_eq::kFrequencies[size_t(k)]
                                        << " Hz): " << fit.gainDb[size_t(k)] << " dB");
        // The 4 kHz band sits on the shelf's edge and the 10 kHz band alone covers 5–16 kHz with a
        // peak, so each lands a little either side of +6 dB and together they average it.
        if (k >= 8) {
            EXPECT_NEAR(fit.gainDb[size_t(k)], 6.0, 2.5);
        } else {
            EXPECT_NEAR(fit.gainDb[size_t(k)], 0.0, 1.0);
        }
    }
    EXPECT_NEAR((fit.gainDb[8] + fit.gainDb[9]) / 2, 6.0, 0.5);
    EXPECT_LT(fit.rmsErrorDb, 1.5);
}

TEST(EqFit, AHeadphoneCorrectionFitsWithinOneAndAHalfDecibels) {
    // The kind of correction AutoEQ writes for a closed headphone: bass shelf, a dip in the
    // low mids, presence lift, treble peaks and dips.
    const QByteArray text =
        "Preamp: -6.4 dB\n"
        "Filter 1: ON LSC Fc 105 Hz Gain 5.5 dB Q 0.70\n"
        "Filter 2: ON PK Fc 38 Hz Gain -1.2 dB Q 0.90\n"
        "Filter 3: ON PK Fc 180 Hz Gain -2.8 dB Q 0.60\n"
        "Filter 4: ON PK Fc 400 Hz Gain 0.8 dB Q 1.50\n"
        "Filter 5: ON PK Fc 1100 Hz Gain 1.6 dB Q 1.20\n"
        "Filter 6: ON PK Fc 2900 Hz Gain 3.2 dB Q 1.80\n"
        "Filter 7: ON PK Fc 5400 Hz Gain -3.5 dB Q 3.00\n"
        "Filter 8: ON PK Fc 7600 Hz Gain 2.1 dB Q 4.00\n"
        "Filter 9: ON PK Fc 10500 Hz Gain -2.4 dB Q 2.50\n"
        "Filter 10: ON HSC Fc 10000 Hz Gain -1.5 dB Q 0.70\n";
    const EqFitResult fit = FitCardEq(Parse(text));
    EXPECT_LT(fit.rmsErrorDb, 1.5);
    EXPECT_GT(fit.gainDb[0], 2.0);  // the bass shelf
    for (int k = 0; k < card_eq::kBandCount; ++k) {
        EXPECT_EQ(fit.raw[size_t(k)], card_eq::RawOfGain(fit.gainDb[size_t(k)]));
        EXPECT_GE(fit.raw[size_t(k)], 0);
        EXPECT_LE(fit.raw[size_t(k)], card_eq::kMaxRaw);
    }
}

TEST(EqFit, GainsBeyondTheCardsRangeStopAtItsLimits) {
    const EqFitResult fit = FitCardEq(Parse("Filter: ON PK Fc 250 Hz Gain 25 dB Q 1.7\n"));
    EXPECT_EQ(fit.raw[3], card_eq::kMaxRaw);
    EXPECT_GT(fit.rmsErrorDb, 1.0);  // the error is reported, not hidden
}

}  // namespace
}  // namespace k9
