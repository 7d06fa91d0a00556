// Conversion to the card's 48000 Hz mono: lengths, the 20-second source cap, channel mix-down.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "SoundFixtures.h"
#include "core/sound/SampleConvert.h"

using k9::WaveFormat;

// Length is rate-independent at 48000 samples per second of source. 44100 Hz stereo for 10 s gives
// 480000. 8000 Hz for 30 s is cut to 20 s, giving 960000.
TEST(ConvertTo48kMono, ResultLengthFollowsTheSourceDuration) {
    QTemporaryDir dir;
    struct Case {
        int rate, channels;
        double seconds;
        qsizetype samples;
    } cases[] = {
        {48000, 1, 10.0, 480000},  // the card's own format passes unchanged
        {44100, 2, 10.0, 480000},
        {22050, 1, 1.0, 48000},
        {8000, 2, 30.0, 960000},  // only the first 20 s of the source
    };
    for (const Case& c : cases) {
        const QString path = dir.filePath(QStringLiteral("%1_%2.wav").arg(c.rate).arg(c.channels));
        ASSERT_TRUE(
            k9test::WriteFile(path, k9test::WaveImage(WaveFormat::Pcm(c.channels, c.rate, 16),
                                                      k9test::SinePcm(c.rate, c.channels, c.seconds))));
        QByteArray out;
        ASSERT_TRUE(k9::ConvertTo48kMono(path, &out)) << c.rate;
        // The output is 16-bit, so the byte count is halved to get samples.
        EXPECT_EQ(out.size() / 2, c.samples) << c.rate << " Hz, " << c.channels << " channels";
    }
}

// The first case checks that 48 kHz mono 16-bit comes back byte for byte.
TEST(ConvertTo48kMono, KeepsTheSamplesOfA48kMonoSourceAndMixesStereoDown) {
    const QByteArray mono = k9test::SinePcm(48000, 1, 0.01);
    QByteArray out;
    ASSERT_TRUE(k9::ConvertPcmTo48kMono(reinterpret_cast<const uint8_t*>(mono.constData()),
                                        size_t(mono.size()), WaveFormat::Pcm(1, 48000, 16), &out));
    EXPECT_EQ(out, mono);

    // Left +8000, right −8000 cancel out; 8-bit 0x80 is silence.
    const QByteArray opposite = QByteArray::fromHex("401fc0e0401fc0e0");
    ASSERT_TRUE(k9::ConvertPcmTo48kMono(reinterpret_cast<const uint8_t*>(opposite.constData()), 8,
                                        WaveFormat::Pcm(2, 48000, 16), &out));
    EXPECT_EQ(out, QByteArray(4, '\0'));
    const QByteArray unsignedSilence(6, char(0x80));
    ASSERT_TRUE(k9::ConvertPcmTo48kMono(reinterpret_cast<const uint8_t*>(unsignedSilence.constData()), 6,
                                        WaveFormat::Pcm(1, 48000, 8), &out));
    EXPECT_EQ(out, QByteArray(12, '\0'));
}

// Three failures: a missing file, a file that is not a usable wave, and null data with a 100 Hz
// rate. None of them may change out, and the missing path must not be created.
TEST(ConvertTo48kMono, FailsWithoutTouchingTheResultOrCreatingFiles) {
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("missing.wav"));
    const QString text = dir.filePath(QStringLiteral("text.wav"));
    ASSERT_TRUE(k9test::WriteFile(text, "RIFF but not really"));
    QByteArray out("kept");
    EXPECT_FALSE(k9::ConvertTo48kMono(missing, &out));
    EXPECT_FALSE(QFile::exists(missing));
    EXPECT_FALSE(k9::ConvertTo48kMono(text, &out));
    EXPECT_FALSE(k9::ConvertPcmTo48kMono(nullptr, 0, WaveFormat::Pcm(1, 100, 16), &out));  // absurd rate
    EXPECT_EQ(out, QByteArray("kept"));
}
