// Byte layouts of the stored records.
#include <gtest/gtest.h>

#include "core/model/CloudEffectRecord.h"
#include "core/model/EffectRecord.h"
#include "core/model/PresetRecord.h"

namespace k9 {
namespace {

// Reads a little-endian 32-bit value. The top byte is widened first so that shifting it by 24
// cannot land in int's sign bit.
uint32_t At32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

// The 168-byte layout: the name as UTF-16LE from byte 0, then 32 int32 values from byte 32, then
// the count at byte 160. In "明亮AB", 'A' is the third unit (byte 4) and the terminator follows at
// byte 8. −2 is stored as 0xFFFFFFFE.
TEST(PresetRecord, LayoutAndRoundTrip) {
    PresetRecord r;
    r.SetName(QStringLiteral("明亮AB"));
    r.values[0] = 63;
    r.values[31] = -2;
    r.count = 10;
    auto bytes = r.ToBytes();
    ASSERT_EQ(bytes.size(), 168u);
    EXPECT_EQ(bytes[0], 0x0E);  // 明 = U+660E, little-endian
    EXPECT_EQ(bytes[1], 0x66);
    EXPECT_EQ(bytes[4], 'A');
    EXPECT_EQ(bytes[8], 0);  // terminator
    EXPECT_EQ(At32(&bytes[32]), 63u);
    EXPECT_EQ(At32(&bytes[32 + 31 * 4]), 0xFFFFFFFEu);
    EXPECT_EQ(At32(&bytes[160]), 10u);
    auto back = PresetRecord::FromBytes(bytes.data(), bytes.size());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, r);
    EXPECT_EQ(back->ToBytes(), bytes);
}

// An 18-character name keeps 15 units, and the 16th slot holds the terminator.
TEST(PresetRecord, NameIsCutTo15Characters) {
    PresetRecord r;
    r.SetName(QStringLiteral("0123456789ABCDEFGH"));
    EXPECT_EQ(r.Name(), QStringLiteral("0123456789ABCDE"));
    EXPECT_EQ(r.name[15], 0);
}

// Counts of 33 and −1 are refused, which bounds the count to 0 to 32. A one-byte-short buffer and
// a null pointer are refused as well.
TEST(PresetRecord, DamagedRecordsAreRefused) {
    PresetRecord r;
    r.count = 33;
    auto bytes = r.ToBytes();
    EXPECT_FALSE(PresetRecord::FromBytes(bytes.data(), bytes.size()));
    r.count = -1;
    bytes = r.ToBytes();
    EXPECT_FALSE(PresetRecord::FromBytes(bytes.data(), bytes.size()));
    EXPECT_FALSE(PresetRecord::FromBytes(bytes.data(), 167));
    EXPECT_FALSE(PresetRecord::FromBytes(nullptr, 168));
}

// The 1560-byte layout: values as int32 from byte 0 (id 4 at 16, id 43 at 172), the name at 256,
// reserved bytes from 384 kept as read, the slot at 1028, the file flag at 1036, and a UTF-16 path
// from 1040.
TEST(EffectRecord, LayoutAndRoundTrip) {
    EffectRecord r;
    r.values[4] = 0x41;
    r.values[43] = 65;
    r.SetName(QStringLiteral("我的"));
    r.reserved[5] = 0xAB;  // kept as read
    r.unlisted = 0;
    r.slot = 14;
    r.empty = 0;
    r.fileFlag = 1;
    r.SetFilePath(QStringLiteral("/tmp/a.dteff"));
    auto bytes = r.ToBytes();
    ASSERT_EQ(bytes.size(), 1560u);
    EXPECT_EQ(At32(&bytes[16]), 0x41u);
    EXPECT_EQ(At32(&bytes[172]), 65u);
    EXPECT_EQ(bytes[256], 0x11);  // 我 = U+6211
    EXPECT_EQ(bytes[257], 0x62);
    EXPECT_EQ(bytes[384 + 5], 0xAB);
    EXPECT_EQ(At32(&bytes[1028]), 14u);
    EXPECT_EQ(At32(&bytes[1036]), 1u);
    EXPECT_EQ(bytes[1040], '/');
    EXPECT_EQ(bytes[1042], 't');
    auto back = EffectRecord::FromBytes(bytes.data(), bytes.size());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, r);
    EXPECT_EQ(back->FilePath(), QStringLiteral("/tmp/a.dteff"));
}

// Values at id 20 must lie in 0…0xFFF, so −1 and 0x1000 make the whole record fail.
TEST(EffectRecord, DamagedValuesAreRefused) {
    for (int32_t bad : {-1, 0x1000}) {
        EffectRecord r;
        r.values[20] = bad;
        auto bytes = r.ToBytes();
        EXPECT_FALSE(EffectRecord::FromBytes(bytes.data(), bytes.size())) << bad;
    }
    EffectRecord r;
    r.values[50] = -7;  // unused ids are not checked
    auto bytes = r.ToBytes();
    EXPECT_TRUE(EffectRecord::FromBytes(bytes.data(), bytes.size()));
    EXPECT_EQ(EffectRecord::Empty().empty, 1);
}

// 62 units plus a two-unit pair is 64 units. The cut falls inside the pair, so both halves are
// dropped rather than leaving half a character.
TEST(EffectRecord, NameCutKeepsSurrogatePairsWhole) {
    EffectRecord r;
    QString name = QString(62, QLatin1Char('x')) + QString::fromUtf8("😀");  // 62 + 2 units
    r.SetName(name);
    EXPECT_EQ(r.Name(), QString(62, QLatin1Char('x')));
}

// The 784-byte layout: name from byte 0, category at 128, location at 256, the downloaded flag at
// 780. A buffer one byte short is refused.
TEST(CloudEffectRecord, LayoutAndRoundTrip) {
    CloudEffectRecord r;
    r.SetName(QStringLiteral("A&&B"));
    r.SetCategory(QStringLiteral("cat"));
    r.SetLocation(QStringLiteral("/data/CloudEff/cat/x.dteff"));
    r.downloaded = 1;
    auto bytes = r.ToBytes();
    ASSERT_EQ(bytes.size(), 784u);
    EXPECT_EQ(bytes[128], 'c');
    EXPECT_EQ(bytes[256], '/');
    EXPECT_EQ(At32(&bytes[780]), 1u);
    auto back = CloudEffectRecord::FromBytes(bytes.data(), bytes.size());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, r);
    EXPECT_FALSE(CloudEffectRecord::FromBytes(bytes.data(), 783));
}

}  // namespace
}  // namespace k9
