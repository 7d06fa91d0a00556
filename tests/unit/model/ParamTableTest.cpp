// The constant tables and the raw ↔ display conversions.
#include <gtest/gtest.h>

#include "core/model/ParamConvert.h"
#include "core/model/ParamTable.h"

namespace k9 {
namespace {

// Each row's index equals its id, so callers can index ParamTable() by parameter id directly.
TEST(ParamTable, RowsAreInIdOrderWithWireTypeOne) {
    const auto& defs = ParamTable();
    for (int id = 0; id < kParamCount; ++id) {
        EXPECT_EQ(defs[size_t(id)].id, uint32_t(id));
        EXPECT_EQ(defs[size_t(id)].wireType, 1u);
    }
    int effectParams = 0;
    for (const ParamDef& d : defs) effectParams += d.effect != 0;
    // Counts rows with a nonzero effect flag.
    EXPECT_EQ(effectParams, 21);  // equaliser, voice change, scale/key, reverb and the effect number
}

// Checks group 2's size and membership, the number of built-in presets per group, and one built-in
// preset's name and value.
TEST(ParamTable, GroupsAndPresetCounts) {
    const auto& groups = GroupTable();
    EXPECT_STREQ(groups[1].name, "均衡");
    EXPECT_EQ(groups[2].count, 5);
    EXPECT_EQ(groups[2].ids[3], 41);
    const int builtinCounts[] = {1, 7, 8, 5, 1};
    for (int g = 0; g < kGroupCount; ++g) EXPECT_EQ(int(BuiltinPresets(g).size()), builtinCounts[g]) << g;
    EXPECT_EQ(BuiltinPresets(1)[2].Name(), QStringLiteral("磁性"));
    EXPECT_EQ(BuiltinPresets(1)[2].values[8], 197);
    EXPECT_EQ(BuiltinPresets(4)[0].count, 8);  // "回荡": eight values for three parameters
    // The custom slots start right after the built-ins: group 1 has 7 built-ins and base 7, group
    // 3 has 5 and base 5. Group 4 gets -1, meaning it has no custom slots.
    EXPECT_EQ(CustomPresetBase(1), 7);
    EXPECT_EQ(CustomPresetBase(3), 5);
    EXPECT_EQ(CustomPresetBase(4), -1);
}

// There are 12 built-in effects. Each stores its own index as its effect number and shares the
// same values at ids 43, 26, 33 and 50.
TEST(ParamTable, BuiltinEffects) {
    const auto& effects = BuiltinEffects();
    ASSERT_EQ(effects.size(), 12u);
    for (int n = 0; n < 12; ++n) {
        EXPECT_EQ(effects[size_t(n)].values[kParamEffectNumber], n);
        EXPECT_EQ(effects[size_t(n)].values[43], 65);
        EXPECT_EQ(effects[size_t(n)].values[26], 63);
        EXPECT_EQ(effects[size_t(n)].values[33], 1);
        EXPECT_EQ(effects[size_t(n)].values[50], 0);
        EXPECT_EQ(effects[size_t(n)].fileFlag, 0);
    }
    EXPECT_EQ(effects[0].Name(), QStringLiteral("聊天"));
    EXPECT_EQ(effects[3].values[31], 210);
    EXPECT_EQ(effects[8].values[2], 70);
    EXPECT_EQ(effects[8].Name(), QStringLiteral("听湿录干"));
    EXPECT_EQ(effects[11].values[13], 50);
    EXPECT_EQ(effects[11].values[42], 22);
}

// One formatting expectation: parameter id, raw value and the expected display text.
struct DisplayCase {
    int id;
    int raw;
    const char* text;
};

// Worked values for equaliser id 15: raw 150 gives (150 − 120) / 10 = "3.0", and the ends 0 and
// 240 give ±12.0. Id 31 is centred on 125, and id 41 scales raw 15 up to 1500.
TEST(ParamConvert, FormatsDisplayValues) {
    const DisplayCase cases[] = {
        {15, 120, "0.0"}, {15, 0, "-12.0"}, {15, 240, "12.0"}, {15, 150, "3.0"}, {3, 70, "-20"},
        {31, 125, "0"},   {41, 15, "1500"}, {0, 9, "9"},       {24, 1, "-11.9"}, {31, 0, "-125"},
    };
    for (const DisplayCase& c : cases) {
        EXPECT_EQ(FormatDisplay(ParamTable()[size_t(c.id)], c.raw), QString::fromUtf8(c.text)) << c.id;
    }
}

TEST(ParamConvert, RawFromDisplayTruncatesThenClamps) {
    const auto& eq = ParamTable()[15];
    EXPECT_EQ(RawFromDisplay(eq, 20.0), 240);  // typing 20 for an equaliser band
    EXPECT_EQ(RawFromDisplay(eq, -30.0), 0);
    EXPECT_EQ(RawFromDisplay(eq, 3.0), 150);
    EXPECT_EQ(RawFromDisplay(eq, 1e30), 240);
    EXPECT_EQ(RawFromDisplay(eq, -1e30), 0);
    // Huge inputs clamp to the range ends and NaN gives 0, so no float-to-int overflow reaches the
    // caller.
    EXPECT_EQ(RawFromDisplay(eq, std::nan("")), 0);
    EXPECT_EQ(RawFromDisplay(ParamTable()[41], 1550.0), 15);  // reverb time: 15.5 truncated
    EXPECT_EQ(RawFromDisplay(ParamTable()[3], -20.0), 70);
}

// Checks every raw value in [minRaw, maxRaw] of every row: converting to display and back must
// return the same raw, so truncation never drops a step to float error.
TEST(ParamConvert, EveryRawValueSurvivesTheRoundTrip) {
    for (const ParamDef& def : ParamTable()) {
        for (int raw = def.minRaw; raw <= def.maxRaw; ++raw) {
            ASSERT_EQ(RawFromDisplay(def, DisplayValue(def, raw)), raw) << def.name;
        }
    }
}

// FormatTypeOf classifies by the first usable conversion. In "%s then %2d" the %s is passed over
// and %2d decides.
TEST(ParamConvert, FormatTypeScan) {
    EXPECT_EQ(FormatTypeOf("%d"), FormatType::kInteger);
    EXPECT_EQ(FormatTypeOf("%0.1f"), FormatType::kFloat);
    EXPECT_EQ(FormatTypeOf("%s then %2d"), FormatType::kInteger);
    EXPECT_EQ(FormatTypeOf("%%x"), FormatType::kInvalid);
    EXPECT_EQ(FormatTypeOf(""), FormatType::kInvalid);
    EXPECT_EQ(FormatTypeOf("%"), FormatType::kInvalid);
    ParamDef bad = ParamTable()[0];
    bad.format = "%s";
    // A format with no usable conversion makes FormatDisplay return the fixed error text instead
    // of a number.
    EXPECT_EQ(FormatDisplay(bad, 1), QStringLiteral("无效的参数转换符"));
}

struct TextCase {
    const char* format;
    double display;
    const char* text;
};

// FormatDisplayText honours width, precision and the literal text around the conversion.
TEST(ParamConvert, FormatsByTheConversionLetter) {
    const char* invalid = "无效的参数转换符";
    // %d truncates toward zero, %x stays literal while %d is filled, and an over-wide %999d counts
    // as invalid. A value past the int range prints 2147483647.
    const TextCase cases[] = {
        {"%d", 3.7, "3"},
        {"%d", -3.7, "-3"},
        {"%0.1f", -10.8, "-10.8"},
        {"%5d", 3, "    3"},
        {"Vol %d dB", 3, "Vol 3 dB"},
        {"%.2f%%", 3.7, "3.70%"},
        {"%x%d", 3, "%x3"},
        {"%s", 3, invalid},
        {"", 3, invalid},
        {"abc", 3, invalid},
        {"%", 3, invalid},
        {"%999d", 3, invalid},
        {"%d", 1e12, "2147483647"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatDisplayText(QByteArray(c.format), c.display), QString::fromUtf8(c.text)) << c.format;
    }
}

struct ScanCase {
    const char* format;
    FormatType type;
};

// FindConversion and FormatTypeOf must agree on every case. Note that "%%d" counts as an integer
// and "a%zb%f" skips %z to reach %f.
TEST(ParamConvert, ConversionScanTable) {
    const ScanCase cases[] = {
        {"%d", FormatType::kInteger},   {"%0.1f", FormatType::kFloat}, {"%s", FormatType::kInvalid},
        {"%x%d", FormatType::kInteger}, {"%%d", FormatType::kInteger}, {"%5.2f", FormatType::kFloat},
        {"abc", FormatType::kInvalid},  {"%", FormatType::kInvalid},   {"%.d", FormatType::kInteger},
        {"a%zb%f", FormatType::kFloat},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FindConversion(QByteArray(c.format)).type, c.type) << c.format;
        EXPECT_EQ(FormatTypeOf(c.format), c.type) << c.format;
    }
}

// FindParam accepts a row name in any letter case, a display name, or a decimal id from 0 to 43.
// Anything else, including 44, −1 and EQ_11, gives −1.
TEST(ParamConvert, OptionLabelsAndNames) {
    EXPECT_EQ(OptionLabels(ParamTable()[34]).size(), 12);
    EXPECT_EQ(OptionLabels(ParamTable()[34]).at(11), QStringLiteral("B"));
    EXPECT_EQ(OptionLabels(ParamTable()[33]), QStringList({QStringLiteral("大调"), QStringLiteral("小调")}));
    EXPECT_TRUE(OptionLabels(ParamTable()[0]).isEmpty());
    EXPECT_EQ(FindParam(QStringLiteral("EQ_1")), 15);
    EXPECT_EQ(FindParam(QStringLiteral("eq_10")), 24);
    EXPECT_EQ(FindParam(QStringLiteral("话筒音量")), 0);
    EXPECT_EQ(FindParam(QStringLiteral("43")), 43);
    EXPECT_EQ(FindParam(QStringLiteral("44")), -1);
    EXPECT_EQ(FindParam(QStringLiteral("-1")), -1);
    EXPECT_EQ(FindParam(QStringLiteral("EQ_11")), -1);
}

}  // namespace
}  // namespace k9
