// The streaming MP3 reader: format and length from the headers, frame-by-frame decoding, seeking, and
// a clear refusal of data that holds no MP3.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/Mp3Stream.h"
#include "support/ToneMp3.h"

namespace k9 {
namespace {

// Largest absolute sample; converting to int first keeps -32768 from overflowing.
int PeakOf(const std::vector<int16_t>& samples) {
    int peak = 0;
    for (int16_t s : samples) peak = std::max(peak, std::abs(int(s)));
    return peak;
}

TEST(Mp3StreamTest, ReadsFormatLengthAndSound) {
    struct Case {
        int rate, channels;
    } cases[] = {{44100, 2}, {48000, 1}, {22050, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.channels << " channel(s)");
        Mp3Stream mp3;
        QString error;
        ASSERT_TRUE(mp3.Load(k9test::ToneMp3(1.0, c.rate, c.channels), error)) << error.toStdString();
        EXPECT_EQ(mp3.SampleRate(), c.rate);
        EXPECT_EQ(mp3.Channels(), c.channels);
        // One second plus the encoder's delay and padding (under three frames).
        EXPECT_GE(mp3.TotalSamples(), uint64_t(c.rate));
        // The upper bound allows three 1152-sample frames of encoder delay and padding beyond the
        // one second of tone.
        EXPECT_LE(mp3.TotalSamples(), uint64_t(c.rate) + 3 * 1152);

        std::vector<int16_t> pcm;
        // DecodeNext appends to pcm on each call and returns false at the end, which is why the
        // size check below can compare against the total.
        while (mp3.DecodeNext(pcm)) {
        }
        EXPECT_EQ(pcm.size(), mp3.TotalSamples() * 2);  // always stereo out
        EXPECT_EQ(mp3.CurrentSample(), mp3.TotalSamples());
        // The tone is written at amplitude 16384; the range leaves room for encoding error.
        EXPECT_GT(PeakOf(pcm), 12000);
        EXPECT_LT(PeakOf(pcm), 20000);
    }
}

TEST(Mp3StreamTest, SeeksToTheFrameHoldingTheSample) {
    Mp3Stream mp3;
    QString error;
    ASSERT_TRUE(mp3.Load(k9test::ToneMp3(3.0), error));
    // Seeking lands on the first sample of the frame holding the target: for 88200, frame 76
    // starts at 87552 and ends before 88704.
    const uint64_t at = mp3.SeekToSample(2 * 44100);
    EXPECT_LE(at, 2u * 44100);
    EXPECT_GT(at + 1152, 2u * 44100);
    std::vector<int16_t> pcm;
    ASSERT_TRUE(mp3.DecodeNext(pcm));
    EXPECT_GT(PeakOf(pcm), 12000);  // real sound right after the jump
    size_t frames = 1;
    while (mp3.DecodeNext(pcm)) ++frames;
    EXPECT_EQ(mp3.CurrentSample(), mp3.TotalSamples());
    // Seeking back to the start works even after decoding reached the end.
    EXPECT_EQ(mp3.SeekToSample(0), 0u);
}

TEST(Mp3StreamTest, RefusesWhatIsNoMp3) {
    const QByteArray tone = k9test::ToneMp3(1.0);
    struct Case {
        const char* what;
        QByteArray data;
    } cases[] = {
        {"empty", QByteArray()},
        {"text", QByteArray("this is a text file, not a sound\n").repeated(200)},
        {"zeros", QByteArray(50000, '\0')},
        {"truncated to less than a frame", tone.left(200)},
        {"only an ID3 tag", QByteArray("ID3\x04\x00\x00\x00\x00\x00\x10", 10) + QByteArray(16, 'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Mp3Stream mp3;
        QString error;
        EXPECT_FALSE(mp3.Load(c.data, error));
        EXPECT_FALSE(error.isEmpty());
        std::vector<int16_t> pcm;
        EXPECT_FALSE(mp3.DecodeNext(pcm));
    }
}

TEST(Mp3StreamTest, PlaysTheCompleteFramesOfACutFile) {
    const QByteArray tone = k9test::ToneMp3(2.0);
    Mp3Stream mp3;
    QString error;
    // Half the bytes of a 2 s constant-bitrate clip hold about one second of frames; only complete
    // frames count toward the total, as the size check after decoding shows.
    ASSERT_TRUE(mp3.Load(tone.left(tone.size() / 2), error));
    EXPECT_NEAR(double(mp3.TotalSamples()) / 44100, 1.0, 0.1);
    std::vector<int16_t> pcm;
    while (mp3.DecodeNext(pcm)) {
    }
    EXPECT_EQ(pcm.size(), mp3.TotalSamples() * 2);
}

}  // namespace
}  // namespace k9
