// WAV images: the 44-byte header, chunk walking bounded by the data, and the formats refused.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstring>

#include "SoundFixtures.h"
#include "core/sound/WaveFile.h"

using k9::WaveFormat;

namespace {

// Packs v as four little-endian bytes, lowest byte first: 1000 becomes E8 03 00 00, as at the end
// of the expected header below.
QByteArray Le32(uint32_t v) {
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i) b[i] = char(v >> (8 * i));
    return b;
}

// Lays out an id, a 32-bit size and the body, and appends one zero pad byte after an odd-length
// body without counting it in the size. A three-byte LIST body becomes 12 bytes with size 3. A
// non-negative declared value replaces the true size, so a test can build a header that lies.
QByteArray Chunk(const char* id, const QByteArray& body, int declared = -1) {
    QByteArray c = QByteArray(id, 4) + Le32(declared < 0 ? uint32_t(body.size()) : uint32_t(declared)) + body;
    if (body.size() & 1) c += '\0';
    return c;
}

// Reuses the 16-byte fmt body of a generated header (bytes 20 to 35, after RIFF, size, WAVE, "fmt
// " and its size). It then overwrites only the low byte of the format tag, so tag 3 makes a float
// entry.
QByteArray Fmt(int tag, int channels, int rate, int bits) {
    auto h = k9::MakeWaveHeader(WaveFormat::Pcm(channels, rate, bits), 0);
    QByteArray body(reinterpret_cast<const char*>(&h[20]), 16);
    body[0] = char(tag);
    return body;
}

QByteArray Riff(const QByteArray& chunks, int declared = -1) {
    return Chunk("RIFF", QByteArray("WAVE") + chunks, declared);
}

}  // namespace

// The RIFF size 0x040C is 1036, which is 1000 data bytes plus 36. The rate 44100 is 0xAC44 and the
// byte rate 176400 is 0x02B110. Block align 4 comes from 2 channels times 2 bytes.
TEST(WaveFile, HeaderIsTheClassicFortyFourBytes) {
    const auto h = k9::MakeWaveHeader(WaveFormat::Pcm(2, 44100, 16), 1000);
    const uint8_t expected[44] = {'R', 'I', 'F',  'F',  0x0C, 0x04, 0,    0,    'W',  'A', 'V',
                                  'E', 'f', 'm',  't',  ' ',  16,   0,    0,    0,    1,   0,
                                  2,   0,   0x44, 0xAC, 0,    0,    0x10, 0xB1, 0x02, 0,   4,
                                  0,   16,  0,    'd',  'a',  't',  'a',  0xE8, 0x03, 0,   0};
    EXPECT_EQ(0, std::memcmp(h.data(), expected, 44));
}

// Each image is parsed from memory. Accepted images must report exactly the eight sample bytes at
// the reported offset. "odd chunk before data" checks that the pad byte is skipped. The "lies"
// cases declare sizes larger than the image.
TEST(WaveFile, ParsesSupportedFormatsAndRefusesTheRest) {
    const QByteArray samples(8, '\x11');
    struct Case {
        const char* what;
        QByteArray image;
        bool ok;
    } cases[] = {
        {"mono 16", Riff(Chunk("fmt ", Fmt(1, 1, 48000, 16)) + Chunk("data", samples)), true},
        {"stereo 8", Riff(Chunk("fmt ", Fmt(1, 2, 8000, 8)) + Chunk("data", samples)), true},
        {"32 bits", Riff(Chunk("fmt ", Fmt(1, 2, 8000, 32)) + Chunk("data", samples)), true},
        {"odd chunk before data",
         Riff(Chunk("fmt ", Fmt(1, 1, 8000, 16)) + Chunk("LIST", QByteArray(3, 'x')) +
              Chunk("data", samples)),
         true},
        {"float", Riff(Chunk("fmt ", Fmt(3, 1, 48000, 32)) + Chunk("data", samples)), false},
        {"three channels", Riff(Chunk("fmt ", Fmt(1, 3, 48000, 16)) + Chunk("data", samples)), false},
        {"24 bits", Riff(Chunk("fmt ", Fmt(1, 1, 48000, 24)) + Chunk("data", samples)), false},
        {"rate 0", Riff(Chunk("fmt ", Fmt(1, 1, 0, 16)) + Chunk("data", samples)), false},
        {"no data chunk", Riff(Chunk("fmt ", Fmt(1, 1, 8000, 16))), false},
        {"short fmt", Riff(Chunk("fmt ", Fmt(1, 1, 8000, 16).left(14)) + Chunk("data", samples)), false},
        {"data size lies", Riff(Chunk("fmt ", Fmt(1, 1, 8000, 16)) + Chunk("data", samples, 0x7FFFFFFF)),
         false},
        {"RIFF size lies", Riff(Chunk("fmt ", Fmt(1, 1, 8000, 16)) + Chunk("data", samples), 100000), false},
        {"not WAVE", Chunk("RIFF", QByteArray("AVI ") + Chunk("data", samples)), false},
        {"not RIFF first", Chunk("JUNK", QByteArray(4, 'j')) + Riff(Chunk("data", samples)), false},
        {"truncated header", Riff(Chunk("fmt ", Fmt(1, 1, 8000, 16)) + Chunk("data", samples)).left(30),
         false},
        {"empty", QByteArray(), false},
    };
    for (const Case& c : cases) {
        k9::WaveLayout layout;
        const bool ok = k9::ParseWave(reinterpret_cast<const uint8_t*>(c.image.constData()),
                                      size_t(c.image.size()), &layout);
        EXPECT_EQ(ok, c.ok) << c.what;
        if (ok) {
            EXPECT_EQ(layout.dataSize, 8u) << c.what;
            EXPECT_EQ(c.image.mid(qsizetype(layout.dataOffset), 8), samples) << c.what;
        }
    }
}

TEST(WaveFile, WritesThenReadsBack) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.wav"));
    const QByteArray pcm = k9test::SinePcm(22050, 2, 0.1);
    {
        k9::CWaveFile wave;
        ASSERT_TRUE(wave.Open(path, WaveFormat::Pcm(2, 22050, 16)));
        EXPECT_TRUE(wave.IsWriting());
        // The two writes split the samples at half the byte count, and the second takes any
        // remainder. The read-back therefore checks that appended writes land contiguously.
        EXPECT_TRUE(wave.Write(pcm.constData(), size_t(pcm.size() / 2)));
        EXPECT_TRUE(wave.Write(pcm.constData() + pcm.size() / 2, size_t(pcm.size() - pcm.size() / 2)));
    }
    k9::CWaveFile wave;
    ASSERT_TRUE(wave.Open(path));
    EXPECT_FALSE(wave.IsWriting());
    EXPECT_EQ(wave.Format().channels, 2);
    EXPECT_EQ(wave.Format().samplesPerSec, 22050u);
    // Block align 4 follows from 2 channels of 16-bit samples.
    EXPECT_EQ(wave.Format().blockAlign, 4);
    EXPECT_EQ(wave.HeaderSize(), 44u);
    ASSERT_EQ(wave.DataSize(), uint32_t(pcm.size()));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(wave.Data()), pcm.size()), pcm);
    EXPECT_TRUE(wave.Open(path));  // a second Open succeeds at once
}

// A file holding plain text must fail to open and leave the object closed rather than half-open.
TEST(WaveFile, RefusesAFileThatIsNotAWav) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("text.wav"));
    ASSERT_TRUE(k9test::WriteFile(path, "just some text, not a sound"));
    k9::CWaveFile wave;
    EXPECT_FALSE(wave.Open(path));
    EXPECT_FALSE(wave.IsOpen());
}
