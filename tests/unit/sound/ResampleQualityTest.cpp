// What the rate conversion to the card's 48 kHz does to a tone: it keeps its frequency, level and
// timing, adds no images or aliases, and removes what lies above the card's band. Each case fits a
// sine of the source frequency to the middle of the output (least squares) and measures the rest.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/sound/PolyphaseResampler.h"
#include "core/sound/SampleConvert.h"

using k9::WaveFormat;

namespace {

constexpr double kAmplitude = 16000.0;

// A mono 16-bit tone of `frequency` at `rate`: sin(2π f n / rate).
QByteArray Tone(int rate, double frequency, double seconds) {
    const auto frames = qsizetype(rate * seconds);
    QByteArray pcm(frames * 2, '\0');
    for (qsizetype n = 0; n < frames; ++n) {
        const auto v = int16_t(std::lround(kAmplitude * std::sin(2 * M_PI * frequency * double(n) / rate)));
        pcm[2 * n] = char(uint16_t(v) & 0xFF);
        pcm[2 * n + 1] = char(uint16_t(v) >> 8);
    }
    return pcm;
}

std::vector<double> Convert(int rate, double frequency, double seconds) {
    const QByteArray pcm = Tone(rate, frequency, seconds);
    QByteArray out;
    EXPECT_TRUE(k9::ConvertPcmTo48kMono(reinterpret_cast<const uint8_t*>(pcm.constData()), size_t(pcm.size()),
                                        WaveFormat::Pcm(1, rate, 16), &out));
    std::vector<double> samples(size_t(out.size() / 2));
    for (size_t i = 0; i < samples.size(); ++i) {
        samples[i] =
            int16_t(uint16_t(uint8_t(out[qsizetype(2 * i)]) | uint8_t(out[qsizetype(2 * i + 1)]) << 8));
    }
    return samples;
}

struct Fit {
    double sine = 0, cosine = 0;  // y ≈ sine·sin(ωj) + cosine·cos(ωj)
    double residualDb = 0;        // what the fit leaves, against the tone's level
    double Level() const { return std::hypot(sine, cosine); }
};

// Least squares over the middle of the output, away from the silence before and after the source.
Fit FitTone(const std::vector<double>& y, double frequency) {
    const size_t margin = 2400;
    const double w = 2 * M_PI * frequency / k9::kCardSampleRate;
    double ss = 0, sc = 0, cc = 0, ys = 0, yc = 0;
    for (size_t j = margin; j + margin < y.size(); ++j) {
        const double s = std::sin(w * double(j)), c = std::cos(w * double(j));
        ss += s * s, sc += s * c, cc += c * c, ys += y[j] * s, yc += y[j] * c;
    }
    Fit fit;
    const double det = ss * cc - sc * sc;
    fit.sine = (ys * cc - yc * sc) / det;
    fit.cosine = (yc * ss - ys * sc) / det;
    double rest = 0;
    size_t n = 0;
    for (size_t j = margin; j + margin < y.size(); ++j, ++n) {
        const double e = y[j] - fit.sine * std::sin(w * double(j)) - fit.cosine * std::cos(w * double(j));
        rest += e * e;
    }
    fit.residualDb = 20 * std::log10(std::sqrt(rest / double(n)) / (kAmplitude / std::sqrt(2.0)));
    return fit;
}

double Rms(const std::vector<double>& y) {
    double sum = 0;
    for (double v : y) sum += v * v;
    return std::sqrt(sum / double(y.size()));
}

}  // namespace

TEST(ResampleQuality, TonesInTheBandKeepFrequencyLevelAndTimingWithoutImages) {
    struct Case {
        int rate;
        double frequency;
    } cases[] = {
        {44100, 1000}, {44100, 10000}, {44100, 18000},  // 18 kHz: its image would fold to 21.9 kHz
        {22050, 9000}, {32000, 14000}, {11025, 4000},  {8000, 3000}, {96000, 20000},  // downsampling
        {44056, 5000},  // no small ratio: the general converter
    };
    for (const Case& c : cases) {
        const std::vector<double> y = Convert(c.rate, c.frequency, 0.5);
        const Fit fit = FitTone(y, c.frequency);
        const std::string what = std::to_string(c.rate) + " Hz, tone " + std::to_string(int(c.frequency));
        EXPECT_NEAR(20 * std::log10(fit.Level() / kAmplitude), 0.0, 0.1) << what;
        // Output sample j is the source at time j / 48000: no delay, no advance.
        EXPECT_LT(std::abs(std::atan2(fit.cosine, fit.sine)), 0.01) << what;
        EXPECT_LT(fit.residualDb, -70.0) << what;
    }
}

TEST(ResampleQuality, WhatLiesAboveTheCardsBandIsRemovedNotFolded) {
    // From 96 kHz, 30 kHz would fold to 18 kHz and 40 kHz to 8 kHz.
    for (double frequency : {30000.0, 40000.0}) {
        const std::vector<double> y = Convert(96000, frequency, 0.5);
        const std::vector<double> middle(y.begin() + 2400, y.end() - 2400);
        EXPECT_LT(20 * std::log10(Rms(middle) / (kAmplitude / std::sqrt(2.0))), -80.0) << frequency;
    }
}

TEST(ResampleQuality, RatiosWithoutASmallFractionAreLeftToTheGeneralConverter) {
    k9::CPolyphaseResampler resampler;
    EXPECT_TRUE(resampler.Configure(44100, 48000));
    EXPECT_EQ(resampler.Phases(), 160u);
    EXPECT_TRUE(resampler.Configure(11025, 48000));
    EXPECT_FALSE(resampler.Configure(44056, 48000));  // 6000 phases
    EXPECT_FALSE(resampler.IsConfigured());
    EXPECT_FALSE(resampler.Configure(0, 48000));
}
