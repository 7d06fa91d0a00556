// Filter mathematics and band model of the equaliser: frequency table, coefficients of every band
// type with the switched-off cases, responses in dB, and SetBandValue's return rules.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "ui/controls/eq/EqBandModel.h"
#include "ui/controls/eq/EqFilterType.h"
#include "ui/controls/eq/EqMath.h"

using namespace ui;

namespace {

// A table holding exactly the probe frequencies, so a response can be read at any frequency.
EqFrequencyTable ProbeTable(const std::vector<double>& frequencies) {
    // ω = 2πf / kSampleRate, with its cosines and sines of ω and 2ω, for each probe. Index i of
    // any response then holds the value at the i-th probe frequency.
    EqFrequencyTable t;
    for (double f : frequencies) {
        const double w = 2.0 * M_PI * f / EqMath::kSampleRate;
        t.omega.push_back(w);
        t.cos1.push_back(std::cos(w));
        t.sin1.push_back(std::sin(w));
        t.cos2.push_back(std::cos(2 * w));
        t.sin2.push_back(std::sin(2 * w));
    }
    return t;
}

EqBand MakeBand(EqFilterType type, double frequency, double gain, double q = 1.7) {
    EqBand band;
    band.type = static_cast<int>(type);
    band.frequency = frequency;
    band.gain = gain;
    band.q = q;
    return band;
}

// The band is passed by value, so the caller's band keeps its coefficients untouched.
double ResponseAt(EqBand band, double probe) {
    EqMath::ComputeCoefficients(band);
    EqMath::ComputeResponse(band, ProbeTable({probe}));
    return band.response[0];
}

bool IsFlatSet(const EqBand& b) {
    // A flat set is the identity filter, with numerator and denominator both 1. Exact equality is
    // required, not closeness.
    return b.a0 == 1.0 && b.a1 == 0.0 && b.a2 == 0.0 && b.b0 == 1.0 && b.b1 == 0.0 && b.b2 == 0.0;
}

bool AllZero(const std::vector<double>& v) {
    for (double x : v) {
        if (x != 0.0) return false;
    }
    return true;
}

}  // namespace

TEST(EqFrequencyTable, RunsFromTheLeftEdgeToOneStepShortOf24kHz) {
    for (int zeroX : {10, 20}) {
        // The table has 1024 points spaced evenly in log frequency, zeroX · (24000 / zeroX)^(i /
        // 1024). For zeroX 20, point 1023 is 24000 / 1200^(1/1024), about 23.83 kHz.
        const EqFrequencyTable t = EqMath::BuildFrequencyTable(zeroX);
        ASSERT_EQ(t.PointCount(), 1024);
        const double toHz = EqMath::kAxisEndFreq / M_PI;  // ω · 24000 / π
        EXPECT_NEAR(t.omega.front() * toHz, zeroX, 1e-9);
        const double last = t.omega.back() * toHz;
        EXPECT_LT(last, 24000.0);
        EXPECT_NEAR(last, zeroX * std::pow(24000.0 / zeroX, 1023.0 / 1024.0), 1e-6);
        for (int i : {0, 300, 1023})
            EXPECT_NEAR(t.omega[i] * toHz, EqMath::PointFrequency(zeroX, i), 1e-6 * t.omega[i] * toHz);
        EXPECT_NEAR(t.cos2[500], std::cos(2 * t.omega[500]), 1e-15);
    }
}

TEST(EqFrequencyTable, LeftEdgeIsLimitedTo10To20Hz) {
    // Values are clamped into 10 to 20 Hz: 5 rises to 10, 50 falls to 20, and 15 passes through
    // unchanged.
    EXPECT_EQ(EqMath::ClampZeroXFreq(5), 10);
    EXPECT_EQ(EqMath::ClampZeroXFreq(15), 15);
    EXPECT_EQ(EqMath::ClampZeroXFreq(50), 20);
}

// Known values of the filters at chosen frequencies: a wrong coefficient or sign moves them.
struct ResponseCase {
    const char* what;
    EqFilterType type;
    double frequency;
    double gain;
    double probe;
    double expectedDb;
    double tolerance;
};

// GoogleTest calls this PrintTo to name a parameter, so failures show the case description instead
// of raw bytes.
void PrintTo(const ResponseCase& c, std::ostream* os) { *os << c.what; }

class EqResponse : public ::testing::TestWithParam<ResponseCase> {};

// All bands use the default Q of 1.7, which only matters for the peaking and shelf cases.
TEST_P(EqResponse, ReadsTheExpectedGain) {
    const ResponseCase& c = GetParam();
    EXPECT_NEAR(ResponseAt(MakeBand(c.type, c.frequency, c.gain), c.probe), c.expectedDb, c.tolerance)
        << c.what;
}

// At the cutoff the pass filters give D/2. D = 1.414 gives -3.01 dB, D = 2.613 gives +2.32 dB, and
// D = 1.155 gives -4.77 dB. Shelves give half their gain at the corner frequency and their full
// gain far past it.
INSTANTIATE_TEST_SUITE_P(
    Types, EqResponse,
    ::testing::Values(
        ResponseCase{"peak +6 at its centre", EqFilterType::Peaking, 1000, 6, 1000, 6.0, 1e-9},
        ResponseCase{"peak -9 at its centre", EqFilterType::Peaking, 250, -9, 250, -9.0, 1e-9},
        ResponseCase{"peak far below", EqFilterType::Peaking, 1000, 6, 40, 0.0, 0.05},
        ResponseCase{"peak far above", EqFilterType::Peaking, 1000, 6, 20000, 0.0, 0.1},
        ResponseCase{"low shelf half gain at its corner", EqFilterType::LowShelf, 1000, 6, 1000, 3.0, 1e-9},
        ResponseCase{"low shelf full gain far below", EqFilterType::LowShelf, 200, 6, 15, 6.0, 0.05},
        ResponseCase{"low shelf nothing far above", EqFilterType::LowShelf, 200, 6, 15000, 0.0, 0.05},
        ResponseCase{"high shelf half gain at its corner", EqFilterType::HighShelf, 2000, -8, 2000, -4.0,
                     1e-9},
        ResponseCase{"high shelf full gain far above", EqFilterType::HighShelf, 1000, -8, 22000, -8.0, 0.1},
        ResponseCase{"high shelf nothing far below", EqFilterType::HighShelf, 1000, -8, 20, 0.0, 0.05},
        // Pass filters: |H(f0)| = D / 2, the damping fixed by the type (the band's Q is ignored).
        ResponseCase{"low-pass 4 at cutoff", EqFilterType::LowPass2, 1000, 1, 1000,
                     20 * std::log10(1.4142135624 / 2), 1e-9},
        ResponseCase{"high-pass 5 at cutoff", EqFilterType::HighPass2, 1000, 1, 1000,
                     20 * std::log10(1.4142135624 / 2), 1e-9},
        ResponseCase{"low-pass 6 at cutoff", EqFilterType::LowPass4, 500, 1, 500,
                     20 * std::log10(2.61312592975 / 2), 1e-9},
        ResponseCase{"high-pass 7 at cutoff", EqFilterType::HighPass4, 500, 1, 500,
                     20 * std::log10(2.61312592975 / 2), 1e-9},
        ResponseCase{"low-pass 8 at cutoff", EqFilterType::LowPassB, 3000, 1, 3000,
                     20 * std::log10(1.1547005384 / 2), 1e-9},
        ResponseCase{"high-pass 9 at cutoff", EqFilterType::HighPassB, 3000, 1, 3000,
                     20 * std::log10(1.1547005384 / 2), 1e-9},
        ResponseCase{"low-pass passes below", EqFilterType::LowPass2, 1000, 1, 30, 0.0, 0.01},
        ResponseCase{"high-pass passes above", EqFilterType::HighPass2, 200, 1, 15000, 0.0, 0.05}));

TEST(EqResponse, PassFiltersAttenuateTheStopBandSteeply) {
    // A probe one decade past the 1 kHz cutoff must be attenuated by more than 38 dB.
    EXPECT_LT(ResponseAt(MakeBand(EqFilterType::LowPass2, 1000, 1), 10000), -38.0);
    EXPECT_LT(ResponseAt(MakeBand(EqFilterType::HighPass2, 1000, 1), 100), -38.0);
}

TEST(EqResponse, PeakingBandFallsOffOnBothSidesOfItsCentre) {
    EqBand band = MakeBand(EqFilterType::Peaking, 1000, 6);
    const EqFrequencyTable table = EqMath::BuildFrequencyTable(20);
    EqMath::ComputeCoefficients(band);
    EqMath::ComputeResponse(band, table);
    int peak = 0;
    // This finds the highest point by a linear scan. The two loops below then require the response
    // to rise up to it and fall after it, with 1e-12 of slack.
    for (int i = 1; i < table.PointCount(); ++i) {
        if (band.response[i] > band.response[peak]) peak = i;
    }
    EXPECT_NEAR(EqMath::PointFrequency(20, peak), 1000.0, 10.0);
    EXPECT_NEAR(band.response[peak], 6.0, 0.01);
    for (int i = 1; i <= peak; ++i) EXPECT_GE(band.response[i], band.response[i - 1] - 1e-12) << i;
    for (int i = peak + 1; i < table.PointCount(); ++i)
        EXPECT_LE(band.response[i], band.response[i - 1] + 1e-12) << i;
    // At the two table ends, 20 Hz and about 23.8 kHz, the boost has nearly vanished.
    EXPECT_LT(band.response[0], 0.05);
    EXPECT_LT(band.response[1023], 0.1);
}

// The switched-off cases: the band gets exactly the flat coefficient set and contributes 0 dB.
struct FlatCase {
    const char* what;
    EqFilterType type;
    double frequency;
    double gain;
};

void PrintTo(const FlatCase& c, std::ostream* os) { *os << c.what; }

class EqFlatOverride : public ::testing::TestWithParam<FlatCase> {};

// The case sets gain and frequency, so this checks that type, zero gain and the pass-band limits
// each switch the band off by themselves.
TEST_P(EqFlatOverride, GivesTheFlatSetAndAFlatResponse) {
    const FlatCase& c = GetParam();
    EqBand band = MakeBand(c.type, c.frequency, c.gain);
    band.a1 = 0.5;  // leftovers of an earlier computation must go
    EqMath::ComputeCoefficients(band);
    EXPECT_TRUE(IsFlatSet(band)) << c.what;
    // A flat set must give exactly 0 dB everywhere, not a small rounding error.
    EqMath::ComputeResponse(band, EqMath::BuildFrequencyTable(10));
    EXPECT_TRUE(AllZero(band.response)) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EqFlatOverride,
    ::testing::Values(FlatCase{"band off", EqFilterType::Flat, 1000, 6},
                      FlatCase{"low shelf, gain 0", EqFilterType::LowShelf, 100, 0},
                      FlatCase{"peaking, gain 0", EqFilterType::Peaking, 1000, 0},
                      FlatCase{"high shelf, gain 0", EqFilterType::HighShelf, 8000, 0},
                      FlatCase{"low-pass below 20 Hz", EqFilterType::LowPass2, 19.9, 3},
                      FlatCase{"high-pass below 20 Hz", EqFilterType::HighPass4, 10, 3},
                      FlatCase{"low-pass above 22 kHz", EqFilterType::LowPassB, 22000.5, 3},
                      FlatCase{"high-pass above 22 kHz", EqFilterType::HighPassB, 23000, -3}));

TEST(EqFlatOverride, PassFiltersAtTheLimitsAreStillComputed) {
    // The limits are inclusive: exactly 20 Hz and exactly 22 kHz are still computed.
    for (double f : {20.0, 22000.0}) {
        EqBand band = MakeBand(EqFilterType::LowPass2, f, 3);
        EqMath::ComputeCoefficients(band);
        EXPECT_FALSE(IsFlatSet(band)) << f;
    }
}

TEST(EqFlatOverride, PassFilterWithoutGainContributesNothing) {
    // A gain of 0.0005 is inside the ±0.01 dead zone. The coefficients are computed, but the
    // response is forced to zero.
    EqBand band = MakeBand(EqFilterType::HighPass2, 1000, 0.0005);
    EqMath::ComputeCoefficients(band);
    EXPECT_FALSE(IsFlatSet(band));
    EqMath::ComputeResponse(band, EqMath::BuildFrequencyTable(10));
    EXPECT_TRUE(AllZero(band.response));
}

TEST(EqMathHardening, UndefinedFiltersDrawFlatInsteadOfNaN) {
    // Q = 0 would divide by zero, so such a band must fall back to the flat set.
    EqBand zeroQ = MakeBand(EqFilterType::Peaking, 1000, 6, 0.0);
    EqMath::ComputeCoefficients(zeroQ);
    EXPECT_TRUE(IsFlatSet(zeroQ));

    EqBand neverComputed = MakeBand(EqFilterType::Keep, 1000, 6);  // all coefficients 0
    // This band's coefficients stay all zero, so the response would come from the logarithm of
    // zero. The test requires zeros instead.
    EqMath::ComputeCoefficients(neverComputed);
    EXPECT_EQ(neverComputed.b0, 0.0);
    EqMath::ComputeResponse(neverComputed, EqMath::BuildFrequencyTable(10));
    EXPECT_TRUE(AllZero(neverComputed.response));
}

class EqBandModelTest : public ::testing::Test {
  protected:
    EqBandModelTest() : table(EqMath::BuildFrequencyTable(20)), model(table) {}

    void AddPeaks(int count) {
        // Indices wrap round the ten frequencies, so more than ten bands repeat them in order.
        static const double kFrequencies[] = {55, 80, 150, 250, 500, 800, 1000, 2000, 4000, 10000};
        for (int i = 0; i < count; ++i) ASSERT_TRUE(model.AddBand(2, kFrequencies[i % 10], 0.0, 1.7));
    }

    EqFrequencyTable table;
    EqBandModel model;
};

TEST_F(EqBandModelTest, TenZeroGainBandsAreFlat) {
    AddPeaks(10);
    model.RecalcAll();
    EXPECT_TRUE(AllZero(model.Total()));
    EXPECT_EQ(model.CurrentBand(), -1);
    EXPECT_EQ(model.Total().size(), 1024u);
}

TEST_F(EqBandModelTest, AddBandStopsAt31) {
    // Thirty-one bands fit, and the thirty-second is refused with the count unchanged. The last
    // band accepted is fully set up, with its response sized to 1024 points.
    AddPeaks(31);
    EXPECT_FALSE(model.AddBand(2, 1000, 6, 1.7));
    EXPECT_EQ(model.BandCount(), 31);
    EXPECT_EQ(model.Band(30).reserved, 0);
    EXPECT_EQ(model.Band(30).response.size(), 1024u);
}

TEST_F(EqBandModelTest, AddedBandIsNotComputedUntilRecalc) {
    ASSERT_TRUE(model.AddBand(2, 1000, 6, 1.7));
    // The first coefficient stays zero and the total stays flat until RecalcAll computes every
    // band.
    EXPECT_EQ(model.Band(0).b0, 0.0);
    EXPECT_TRUE(AllZero(model.Total()));
    model.RecalcAll();
    EXPECT_NEAR(*std::max_element(model.Total().begin(), model.Total().end()), 6.0, 0.01);
    EXPECT_EQ(model.CurrentBand(), -1);  // RecalcAll shades nothing
}

TEST_F(EqBandModelTest, TotalIsTheSumOfTheBandResponses) {
    AddPeaks(3);
    ASSERT_TRUE(model.SetBandValue(0, 4.0, EqBandField::Gain));
    ASSERT_TRUE(model.SetBandValue(2, -7.5, EqBandField::Gain));
    // A band's own response is evaluated exactly at every fourth point and where it bends; the
    // total at every point: they agree to far below a pixel.
    for (int i : {0, 100, 511, 1023}) {
        // The tolerance, 1e-3 dB, is well under a pixel at 6.8 pixels per dB.
        EXPECT_NEAR(model.Total()[i], model.Band(0).response[i] + model.Band(2).response[i], 1e-3);
    }
}

TEST_F(EqBandModelTest, ChangesReadTogetherGiveTheCurveOfChangesReadOneByOne) {
    // model takes all changes without being read. stepwise is read after each change, through
    // Total and the current band. Identical results show that batching the changes changes
    // nothing.
    AddPeaks(10);
    EqBandModel stepwise(table);
    for (int k = 0; k < 10; ++k) ASSERT_TRUE(stepwise.AddBand(2, model.Band(k).frequency, 0.0, 1.7));
    // The gains include zeros and 0.005, inside the dead zone, so some bands stay flat.
    const double gains[] = {3, -4, 0, 7.5, -12, 0.005, 2, 0, -1, 6};
    for (int k = 0; k < 10; ++k) {
        model.SetBandValue(k, gains[k], EqBandField::Gain);
        stepwise.SetBandValue(k, gains[k], EqBandField::Gain);
        (void)stepwise.Total();
        if (stepwise.CurrentBand() >= 0) (void)stepwise.Band(stepwise.CurrentBand());
    }
    model.SetBandValue(4, 2500, EqBandField::Frequency);
    stepwise.SetBandValue(4, 2500, EqBandField::Frequency);
    EXPECT_EQ(model.Total(), stepwise.Total());
    // The last successful change was to band 4, so band 4 is current.
    EXPECT_EQ(model.CurrentBand(), 4);
    for (int k = 0; k < 10; ++k) EXPECT_EQ(model.Band(k).response, stepwise.Band(k).response) << k;
    // Dropping a band's gain takes it out of the curve without reading in between.
    model.SetBandValue(4, 0, EqBandField::Gain);
    model.SetBandValue(9, 0, EqBandField::Gain);
    stepwise.SetBandValue(4, 0, EqBandField::Gain);
    (void)stepwise.Total();
    stepwise.SetBandValue(9, 0, EqBandField::Gain);
    EXPECT_EQ(model.Total(), stepwise.Total());
    EXPECT_TRUE(AllZero(model.Band(4).response));
}

TEST(EqSum, EqualsTheSumOfThePointResponsesEvenForDeepCutsAndUndefinedBands) {
    // The probes run up to 23,990 Hz, where the 100 Hz low-passes attenuate hardest.
    const EqFrequencyTable probes = ProbeTable({20, 1000, 12000, 23990});
    std::vector<EqBand> bands;
    bands.push_back(MakeBand(EqFilterType::Peaking, 1000, 12));
    // Low passes far below 0 dB near 24 kHz: together more than the range of a double.
    for (int k = 0; k < 10; ++k) bands.push_back(MakeBand(EqFilterType::LowPass4, 100, 6));
    for (int k = 0; k < 20; ++k) bands.push_back(MakeBand(EqFilterType::Peaking, 12000, -15, 0.3));
    for (EqBand& band : bands) EqMath::ComputeCoefficients(band);
    // This band is added after the coefficient loop, so it keeps all-zero coefficients.
    bands.push_back(MakeBand(EqFilterType::Keep, 500, 6));  // never computed: all-zero coefficients
    std::vector<const EqBand*> all;
    for (const EqBand& band : bands) all.push_back(&band);
    std::vector<double> total;
    EqMath::SumResponses(all, probes, total);
    ASSERT_EQ(total.size(), 4u);
    for (std::size_t i = 0; i < total.size(); ++i) {
        double expected = 0;
        // Each band is copied for the reference sum, so computing the reference responses leaves
        // the bands passed to SumResponses untouched.
        for (EqBand band : bands) {
            EqMath::ComputeResponse(band, probes);
            expected += band.response[i];
        }
        ASSERT_TRUE(std::isfinite(total[i])) << i;
        // The tolerance scales with the size of the sum, since the deep-cut probe reaches
        // thousands of dB.
        EXPECT_NEAR(total[i], expected, 1e-9 * std::max(1.0, std::abs(expected))) << i;
    }
    EXPECT_LT(total[3], -1000);  // the cuts add up instead of vanishing or overflowing
    // With no bands, every entry of the total must be zero.
    EqMath::SumResponses({}, probes, total);
    EXPECT_TRUE(AllZero(total));
}

TEST_F(EqBandModelTest, RejectedCallsChangeNothing) {
    AddPeaks(2);
    // Band 1 becomes current with 6 dB, and each rejected call below must leave that exact state
    // in place.
    ASSERT_TRUE(model.SetBandValue(1, 6.0, EqBandField::Gain));
    const std::vector<double> total = model.Total();
    struct Rejected {
        const char* what;
        int index;
        double value;
        EqBandField field;
    };
    // Field 4 is outside the known fields. -0.5 is refused even though truncating it would give 0,
    // and NaN and infinity are refused for any field.
    const Rejected cases[] = {
        {"index below 0", -1, 3.0, EqBandField::Gain},
        {"index past the last band", 2, 3.0, EqBandField::Gain},
        {"unknown field", 1, 3.0, static_cast<EqBandField>(4)},
        {"type above 10", 1, 10.5, EqBandField::Type},
        {"type below 0", 1, -1.0, EqBandField::Type},
        {"type just below 0", 1, -0.5, EqBandField::Type},
        {"NaN gain", 1, std::numeric_limits<double>::quiet_NaN(), EqBandField::Gain},
        {"infinite frequency", 1, std::numeric_limits<double>::infinity(), EqBandField::Frequency},
    };
    for (const Rejected& c : cases) {
        EXPECT_FALSE(model.SetBandValue(c.index, c.value, c.field)) << c.what;
        EXPECT_EQ(model.CurrentBand(), 1) << c.what;
        EXPECT_EQ(model.Band(1).type, 2) << c.what;
        EXPECT_EQ(model.Band(1).gain, 6.0) << c.what;
        EXPECT_EQ(model.Total(), total) << c.what;
    }
}

TEST_F(EqBandModelTest, ReturnValueFollowsTheGainBeforeAndAfter) {
    AddPeaks(2);
    // {field, value, expected return, expected current band}, applied in order to band 0.
    struct Step {
        EqBandField field;
        double value;
        bool returns;
        int current;
    };
    // The rule: return true when the band has a visible gain before or after the change. A change
    // from gain to no gain also clears the current band.
    const Step steps[] = {
        {EqBandField::Frequency, 2000, false, -1},  // no gain: nothing visible changes
        {EqBandField::Q, 3.0, false, -1},          {EqBandField::Type, 3, false, -1},
        {EqBandField::Gain, 0.009, false, -1},  // still inside ±0.01
        {EqBandField::Gain, -0.01, true, 0},    // the interval is open
        {EqBandField::Gain, 6, true, 0},           {EqBandField::Frequency, 4000, true, 0},
        {EqBandField::Gain, 0.005, true, -1},  // lost its gain: re-summed, shading cleared
        {EqBandField::Gain, 0.0, false, -1},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        const Step& s = steps[i];
        EXPECT_EQ(model.SetBandValue(0, s.value, s.field), s.returns) << "step " << i;
        EXPECT_EQ(model.CurrentBand(), s.current) << "step " << i;
    }
    // Only the frequency change made while the gain was 6 is still held. The final gain of 0
    // leaves the total flat.
    EXPECT_EQ(model.Band(0).frequency, 4000);
    EXPECT_TRUE(AllZero(model.Total()));
}

TEST_F(EqBandModelTest, ZeroingOneBandClearsTheShadingOfAnother) {
    // Each successful gain change makes its own band current, so band 1 is current after the
    // second call.
    AddPeaks(2);
    ASSERT_TRUE(model.SetBandValue(0, 5, EqBandField::Gain));
    ASSERT_TRUE(model.SetBandValue(1, 5, EqBandField::Gain));
    EXPECT_EQ(model.CurrentBand(), 1);
    // Zeroing band 0 re-sums the curve and clears the shading, even though band 1 was current.
    ASSERT_TRUE(model.SetBandValue(0, 0, EqBandField::Gain));
    EXPECT_EQ(model.CurrentBand(), -1);
    EXPECT_TRUE(AllZero(model.Band(0).response));
    ASSERT_TRUE(model.SetBandValue(1, 4, EqBandField::Gain));
    EXPECT_EQ(model.CurrentBand(), 1);
}

TEST_F(EqBandModelTest, TypeIsTruncatedAndType10KeepsTheCoefficients) {
    AddPeaks(1);
    ASSERT_TRUE(model.SetBandValue(0, 6, EqBandField::Gain));
    // A type of 3.7 is truncated to 3 rather than refused.
    ASSERT_TRUE(model.SetBandValue(0, 3.7, EqBandField::Type));
    EXPECT_EQ(model.Band(0).type, 3);  // high shelf
    const EqBand shelf = model.Band(0);
    // Type 10 keeps the coefficients that were last computed. The frequency change that follows
    // updates neither the coefficients nor the response.
    ASSERT_TRUE(model.SetBandValue(0, 10, EqBandField::Type));
    EXPECT_EQ(model.Band(0).type, 10);
    ASSERT_TRUE(model.SetBandValue(0, 3000, EqBandField::Frequency));
    EXPECT_EQ(model.Band(0).b1, shelf.b1);
    EXPECT_EQ(model.Band(0).a2, shelf.a2);
    EXPECT_EQ(model.Band(0).response, shelf.response);
}
