// Effect file parsing, parameter values and the frames of a load.
#include <gtest/gtest.h>

#include "core/model/EffectFile.h"
#include "fixtures/model/EffectFileImage.h"

namespace k9 {
namespace {

using test::EffectFileImage;

EffectFileData Parse(const EffectFileImage& image) {
    EffectFileData data;
    QString error;
    EXPECT_TRUE(ParseEffectFile(image.Build(), &data, &error)) << error.toStdString();
    return data;
}

TEST(EffectFile, Block2Of100RecordsGivesFifteenFramesAndHeaderBytes) {
    EffectFileImage image;
    image.block2 = EffectFileImage::Records8(100);
    FrameList frames = BuildEffectFileFrames(Parse(image), 0);
    ASSERT_EQ(frames.size(), 16u);  // header + 15 block-2 frames
    const Frame& h = frames[0];
    EXPECT_EQ(h[0], 0x02);
    // bytes 6–10: F2 = 15, c2 × 8 = 800 (24-bit)
    EXPECT_EQ(std::vector<uint8_t>(h.begin() + 6, h.begin() + 11),
              (std::vector<uint8_t>{0x00, 0x0F, 0x00, 0x03, 0x20}));
    EXPECT_EQ(frames[15][0], 0x04);
    EXPECT_EQ(frames[15][1], 0x00);
    EXPECT_EQ(frames[15][2], 14);  // frame number, big-endian
    // The last frame holds records 98 and 99; bytes after them stay 0.
    EXPECT_EQ(frames[15][4], uint8_t(98 * 8));
    EXPECT_EQ(frames[15][4 + 16], 0);
}

TEST(EffectFile, Block2RecordsAreReshuffledBlock1LosesBytes2And3) {
    EffectFileImage image;
    image.block1 = QByteArray::fromHex("1011121314151617");
    image.block2 = QByteArray::fromHex("2021222324252627");
    image.params = {};
    FrameList frames = BuildEffectFileFrames(Parse(image), 2);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0][4], 0);
    EXPECT_EQ(frames[0][5], 2);  // target, big-endian
    EXPECT_EQ(frames[0][11], 0);
    EXPECT_EQ(frames[0][12], 1);  // F1
    EXPECT_EQ(frames[0][14], 8);  // c1 × 8
    // 0x04: r0 r1 r2 r7 r5 r6 r3 r4
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(&frames[1][4]), 8).toHex(), "2021222725262324");
    // 0x06: r0 r1 0 0 r4 r5 r6 r7
    EXPECT_EQ(frames[2][0], 0x06);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(&frames[2][4]), 8).toHex(), "1011000014151617");
}

TEST(EffectFile, Block3KeepsOnlyRecordsWithFieldsOneToFiveSet) {
    EffectFileImage image;
    image.block3 = EffectFileImage::Record24(0, 1, 2, 3, 4, 5) +  // f0 = 0 is fine
                   EffectFileImage::Record24(9, 1, 2, 0, 4, 5) +  // f3 = 0: dropped
                   EffectFileImage::Record24(7, 1, 1, 1, 1, 1) + EffectFileImage::Record24(8, 6, 6, 6, 6, 6);
    FrameList frames = BuildEffectFileFrames(Parse(image), 0);
    ASSERT_EQ(frames.size(), 3u);  // header + two 0x16 frames (2 + 1 records)
    EXPECT_EQ(frames[0][17], 0);
    EXPECT_EQ(frames[0][18], 2);  // F3
    EXPECT_EQ(frames[0][19], 0);
    EXPECT_EQ(frames[0][20], 72);  // 3 kept × 24
    EXPECT_EQ(frames[1][0], 0x16);
    EXPECT_EQ(frames[1][4 + 4], 1);  // record 0's f1
    EXPECT_EQ(frames[1][28], 7);     // second kept record is the third of the file
    EXPECT_EQ(frames[2][2], 1);      // frame number counted over the frames sent
    EXPECT_EQ(frames[2][4], 8);
    EXPECT_EQ(frames[2][28], 0);  // one record only
}

TEST(EffectFile, CountsAreCapped) {
    EffectFileImage image;
    image.block1 = EffectFileImage::Records8(2561);
    image.block2 = EffectFileImage::Records8(4097);
    FrameList frames = BuildEffectFileFrames(Parse(image), 0);
    const Frame& h = frames[0];
    EXPECT_EQ(h[6] << 8 | h[7], 586);  // ceil(4096 / 7)
    EXPECT_EQ(h[8] << 16 | h[9] << 8 | h[10], 4096 * 8);
    EXPECT_EQ(h[11] << 8 | h[12], 366);  // ceil(2560 / 7)
    EXPECT_EQ(h[13] << 8 | h[14], 2560 * 8);
    EXPECT_EQ(frames.size(), 1u + 586 + 366);
}

TEST(EffectFile, ParameterValues) {
    EffectFileImage image;
    image.paramRecordSize = 20;
    image.params = {
        {16, 0, 100, 50.0f},   // EQ_1: 0 + 12000 / 100 = 120
        {1, 0, 9, 3.0f},       // microphone volume: never from a file
        {14, 0, 200, 10.0f},   // exciter: not an effect parameter
        {32, 0, 250, 30.0f},   // voice change level raw 30
        {37, 5, 5, 1.0f},      // reverb volume with an empty source range: skipped
        {45, 0, 1, 1.0f},      // no such parameter
        {17, 0, 100, 150.0f},  // outside its source range: clamped to 240
        {18, 0, 100, std::numeric_limits<float>::quiet_NaN()},
    };
    std::vector<ParamValue> values = EffectFileParamValues(Parse(image), ParamTable());
    EXPECT_EQ(values, (std::vector<ParamValue>{{15, 120}, {31, 30}, {16, 240}}));
}

struct BadFile {
    const char* what;
    EffectFileImage image;
    int cut;  // bytes removed from the end
};

TEST(EffectFile, BadFilesAreRefused) {
    auto with = [](auto change) {
        EffectFileImage image;
        image.block2 = EffectFileImage::Records8(3);
        image.params = {{16, 0, 100, 50.0f}};
        change(image);
        return image;
    };
    const BadFile cases[] = {
        {"version 1", with([](auto& i) { i.version = 1; }), 0},
        {"block 1 record size", with([](auto& i) { i.block1RecordSize = 16; }), 0},
        {"block 3 record size", with([](auto& i) { i.block3RecordSize = 12; }), 0},
        {"parameter record size 12", with([](auto& i) { i.paramRecordSize = 12; }), 0},
        {"parameter record size 28", with([](auto& i) { i.paramRecordSize = 28; }), 0},
        {"truncated inside the parameter block", with([](auto&) {}), 1},
        {"truncated inside block 2", with([](auto& i) { i.params.clear(); }), 5},
        {"size that overflows", with([](auto& i) { i.block2SizeField = 0xFFFFFFF8; }), 0},
        {"header only half there", with([](auto&) {}), 16 + 24 + 20},
    };
    for (const BadFile& c : cases) {
        QByteArray bytes = c.image.Build();
        bytes.chop(c.cut);
        EffectFileData data;
        QString error;
        EXPECT_FALSE(ParseEffectFile(bytes, &data, &error)) << c.what;
        EXPECT_FALSE(error.isEmpty()) << c.what;
        EXPECT_TRUE(data.params.empty()) << c.what;
    }
}

TEST(EffectFile, TooManyBlock3RecordsForTheHeaderAreRefused) {
    EffectFileImage image;
    for (int i = 0; i < 2731; ++i) image.block3 += EffectFileImage::Record24(0, 1, 1, 1, 1, 1);
    EffectFileData data;
    QString error;
    EXPECT_FALSE(ParseEffectFile(image.Build(), &data, &error));
    image.block3.chop(24);  // 2730 × 24 = 65520 still fits 16 bits
    EXPECT_TRUE(ParseEffectFile(image.Build(), &data, &error));
}

TEST(EffectFile, MissingFileIsAnError) {
    EffectFileData data;
    QString error;
    EXPECT_FALSE(ReadEffectFile(QStringLiteral("/nonexistent/x.dteff"), &data, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("cannot open")));
}

}  // namespace
}  // namespace k9
