// The MP3 decoder worker on MP3 files made with lame at test time: formats, the 20-second cap,
// gain, bad input, and its temporary files.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>

#include "SoundFixtures.h"
#include "core/base/Events.h"
#include "core/sound/LibmadDecoder.h"
#include "support/WaitFor.h"

using k9::CLibmadDecoder;
using k9::EventDecoderFinsh;

namespace {

class DecoderTest : public ::testing::Test {
  protected:
    // Runs before each test. It points TMPDIR at the private folder tmp, so LoaderTempFiles can
    // count the decoder's NvWavForm files there. It also subscribes to the finish event under
    // owner, the object every test passes to Start. The handler keeps only the latest event's
    // status, path and sender, plus a running count.
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        oldTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", tmp.path().toUtf8());
        k9::NotifyCenter::Instance().Subscribe<EventDecoderFinsh>(&owner, [this](const EventDecoderFinsh& e) {
            ++events;
            status = e.status;
            wav = e.wavPath;
            sender = e.Sender();
        });
    }
    // Puts back the TMPDIR value saved in SetUp.
    void TearDown() override { qputenv("TMPDIR", oldTmp); }

    // Decodes and waits for the event; returns its status.
    int Decode(CLibmadDecoder& decoder, const QString& source, int gain = 100, bool resource = false) {
        // Resetting the counter first means the wait below succeeds only on this run's event, not
        // on one left from an earlier Decode in the same test.
        events = 0;
        EXPECT_TRUE(decoder.Start(source, gain, resource, &owner));
        EXPECT_TRUE(k9test::WaitFor([this] { return events > 0; }, 20000));
        return status;
    }
    QString Mp3(const QString& name, int rate, int channels, double seconds) {
        // The MP3 files sit in a folder apart from tmp, so they never show up among the decoder's
        // temporary files.
        const QString path = files.filePath(name);
        EXPECT_TRUE(k9test::MakeMp3(path, rate, channels, seconds))
            << "lame could not make " << qPrintable(name);
        return path;
    }

    QTemporaryDir tmp;    // the decoder's temporary folder
    QTemporaryDir files;  // the MP3 files
    QByteArray oldTmp;
    QObject owner;
    int events = 0;
    int status = -1;
    QString wav;
    QObject* sender = nullptr;
};

}  // namespace

TEST_F(DecoderTest, MonoAndStereoGiveWavsOfTheirOwnBlockAlign) {
    // blockAlign is channels × 2 bytes of 16-bit sample: 2 for mono, 4 for stereo.
    struct Case {
        int channels, blockAlign;
    } cases[] = {{1, 2}, {2, 4}};
    for (const Case& c : cases) {
        CLibmadDecoder decoder;
        const QString mp3 = Mp3(QStringLiteral("c%1.mp3").arg(c.channels), 44100, c.channels, 1.0);
        ASSERT_EQ(Decode(decoder, mp3), 1);
        // The event reports the owner passed to Start as its sender.
        EXPECT_EQ(sender, &owner);
        k9::CWaveFile file;
        ASSERT_TRUE(file.Open(wav));
        EXPECT_EQ(file.Format().channels, c.channels);
        EXPECT_EQ(file.Format().blockAlign, c.blockAlign);
        EXPECT_EQ(file.Format().samplesPerSec, 44100u);
        EXPECT_EQ(file.Format().bitsPerSample, 16);
        // The prefix is the one LoaderTempFiles looks for, which ties the WAV to the cleanup
        // checks further down.
        EXPECT_TRUE(QFileInfo(wav).fileName().startsWith(QStringLiteral("NvWavForm")));
        // lame adds its encoder delay and padding: about one second plus less than three frames.
        EXPECT_GE(decoder.SamplesDecoded(), 44100);
        EXPECT_LT(decoder.SamplesDecoded(), 44100 + 4 * 1152);
    }
}

TEST_F(DecoderTest, AThreeMinuteMp3YieldsJustOverTwentySeconds) {
    CLibmadDecoder decoder;
    const QString mp3 = Mp3(QStringLiteral("long.mp3"), 16000, 1, 180.0);
    ASSERT_EQ(Decode(decoder, mp3), 1);
    const qint64 samples = decoder.SamplesDecoded();
    const int frame = 576;  // samples per frame of MPEG-2 layer III
    // 180 s at 16 kHz is cut to 20 s, or 320000 samples, and the test allows less than one more
    // 576-sample frame beyond that.
    EXPECT_GE(samples, 20 * 16000);
    EXPECT_LT(samples, 20 * 16000 + frame);
    k9::CWaveFile file;
    ASSERT_TRUE(file.Open(wav));
    // Mono 16-bit, so the data size is exactly two bytes per decoded sample.
    EXPECT_EQ(file.DataSize(), uint32_t(samples * 2));
}

TEST_F(DecoderTest, GainZeroGivesSilenceOfTheFullLength) {
    CLibmadDecoder decoder;
    const QString mp3 = Mp3(QStringLiteral("g.mp3"), 22050, 2, 1.0);
    // Both runs use the same decoder; a second Start deletes the first WAV, so afterwards wav
    // names the silent one.
    ASSERT_EQ(Decode(decoder, mp3, 100), 1);
    const qint64 full = decoder.SamplesDecoded();
    ASSERT_EQ(Decode(decoder, mp3, 0), 1);
    EXPECT_EQ(decoder.SamplesDecoded(), full);
    k9::CWaveFile file;
    ASSERT_TRUE(file.Open(wav));
    // Stereo takes 4 bytes per frame, so SamplesDecoded counts frames, not single-channel samples.
    ASSERT_EQ(file.DataSize(), uint32_t(full * 4));
    for (uint32_t i = 0; i < file.DataSize(); ++i) ASSERT_EQ(file.Data()[i], 0) << i;
}

TEST_F(DecoderTest, HalfGainHalvesTheSamples) {
    // Two decoders are needed because a second Start on one decoder deletes its earlier WAV, and
    // the full-gain file must stay readable.
    CLibmadDecoder full, half;
    const QString mp3 = Mp3(QStringLiteral("h.mp3"), 22050, 1, 0.5);
    ASSERT_EQ(Decode(full, mp3, 100), 1);
    const QString fullWav = wav;
    ASSERT_EQ(Decode(half, mp3, 50), 1);
    k9::CWaveFile a, b;
    ASSERT_TRUE(a.Open(fullWav));
    ASSERT_TRUE(b.Open(wav));
    ASSERT_EQ(a.DataSize(), b.DataSize());
    const auto* x = reinterpret_cast<const int16_t*>(a.Data());
    const auto* y = reinterpret_cast<const int16_t*>(b.Data());
    // The expected sample is truncated toward zero after halving: 3 gives 1 and -3 gives -1.
    for (uint32_t i = 0; i < a.DataSize() / 2; ++i) ASSERT_EQ(y[i], int16_t(float(x[i]) * 0.5f)) << i;
}

TEST_F(DecoderTest, BadInputEndsWithStatusZeroAndNoFilesLeft) {
    const QString empty = files.filePath(QStringLiteral("empty.mp3"));
    const QString text = files.filePath(QStringLiteral("text.mp3"));
    ASSERT_TRUE(k9test::WriteFile(empty, QByteArray()));
    ASSERT_TRUE(
        k9test::WriteFile(text, QByteArray("This is a text file and no sound at all.\n").repeated(50)));
    // The three failures are a zero-byte file, a 41-byte text line repeated 50 times, and a path
    // that does not exist. Each must end with status 0 and no WAV path, and must leave no
    // NvWavForm file after Cleanup.
    const QString cases[] = {empty, text, files.filePath(QStringLiteral("missing.mp3"))};
    for (const QString& source : cases) {
        CLibmadDecoder decoder;
        EXPECT_EQ(Decode(decoder, source), 0) << qPrintable(source);
        EXPECT_TRUE(wav.isEmpty());
        EXPECT_TRUE(decoder.WavPath().isEmpty());
        decoder.Cleanup();
        EXPECT_TRUE(k9test::LoaderTempFiles(tmp.path()).isEmpty()) << qPrintable(source);
    }
    CLibmadDecoder decoder;
    // The same failure status comes from a source name that is not found when the resource flag is
    // set.
    EXPECT_EQ(Decode(decoder, QStringLiteral("DJ_NOSUCH"), 100, true), 0);
}

TEST_F(DecoderTest, ATruncatedMp3DecodesWhatIsThere) {
    const QString mp3 = Mp3(QStringLiteral("t.mp3"), 44100, 2, 2.0);
    QFile file(mp3);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // The file is cut to half its size plus 17 bytes. It must still decode with status 1 to
    // between 0.5 s and 1.5 s of 44.1 kHz sound.
    ASSERT_TRUE(file.resize(file.size() / 2 + 17));
    file.close();
    CLibmadDecoder decoder;
    ASSERT_EQ(Decode(decoder, mp3), 1);
    EXPECT_GT(decoder.SamplesDecoded(), 44100 / 2);
    EXPECT_LT(decoder.SamplesDecoded(), 44100 * 3 / 2);
}

TEST_F(DecoderTest, TemporaryFilesGoWithCleanupTheNextStartAndTheDestructor) {
    const QString mp3 = Mp3(QStringLiteral("f.mp3"), 22050, 1, 0.3);
    {
        CLibmadDecoder decoder;
        ASSERT_EQ(Decode(decoder, mp3), 1);
        // Only the finished WAV remains: the raw PCM file is gone once the WAV is written.
        EXPECT_EQ(k9test::LoaderTempFiles(tmp.path()), QStringList{QFileInfo(wav).fileName()});
        const QString first = wav;
        // A second Start on the same decoder deletes the previous WAV, leaving one file.
        ASSERT_EQ(Decode(decoder, mp3), 1);
        EXPECT_FALSE(QFile::exists(first));
        EXPECT_EQ(k9test::LoaderTempFiles(tmp.path()).size(), 1);
        // Cleanup removes the current WAV, and the decoder can still be started afterwards.
        decoder.Cleanup();
        EXPECT_TRUE(k9test::LoaderTempFiles(tmp.path()).isEmpty());
        ASSERT_EQ(Decode(decoder, mp3), 1);
    }
    // Leaving the scope runs the destructor, which takes the last WAV with it.
    EXPECT_TRUE(k9test::LoaderTempFiles(tmp.path()).isEmpty());
}

TEST_F(DecoderTest, DestroyingARunningDecoderStopsItAndRaisesNothing) {
    // A 60 s file makes it likely that the decoder is still busy when it is destroyed right after
    // Start.
    const QString mp3 = Mp3(QStringLiteral("s.mp3"), 16000, 1, 60.0);
    events = 0;
    {
        CLibmadDecoder decoder;
        ASSERT_TRUE(decoder.Start(mp3, 100, false, &owner));
    }
    // Lets any pending event be delivered, so that a late completion is seen by the checks below.
    QCoreApplication::processEvents();
    EXPECT_TRUE(k9test::LoaderTempFiles(tmp.path()).isEmpty());
    // A stop before the end raises no event; one that came too late raised a complete one.
    EXPECT_TRUE(events == 0 || status == 1);
}
