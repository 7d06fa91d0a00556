// Reading AutoEQ and EqualizerAPO equaliser text: what is understood, and the files refused with a
// clear reason and nothing taken from them.
#include <gtest/gtest.h>

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

#include "core/eq/EqImport.h"

namespace k9 {
namespace {

// CRLF endings are accepted. The OFF filter is not kept but is counted in skippedLines, and filter
// numbers such as 10 need not be consecutive.
TEST(EqImport, ReadsAnAutoEqParametricFile) {
    const QByteArray text =
        "Preamp: -6.2 dB\r\n"
        "Filter 1: ON LSC Fc 105 Hz Gain 6.5 dB Q 0.70\r\n"
        "Filter 2: ON PK Fc 3000 Hz Gain -2.1 dB Q 1.41\r\n"
        "Filter 3: OFF PK Fc 5000 Hz Gain 4 dB Q 2\r\n"
        "Filter 10: ON HSC Fc 10000 Hz Gain -3.0 dB Q 0.70\r\n";
    EqImportData data;
    EqImportProblem problem;
    ASSERT_TRUE(ParseEqText(text, &data, &problem)) << problem.Text().toStdString();
    ASSERT_EQ(data.filters.size(), 3u);
    EXPECT_EQ(data.filters[0].type, EqFilterType::LowShelf);
    EXPECT_DOUBLE_EQ(data.filters[0].frequency, 105.0);
    EXPECT_DOUBLE_EQ(data.filters[0].gain, 6.5);
    EXPECT_DOUBLE_EQ(data.filters[1].q, 1.41);
    EXPECT_EQ(data.filters[2].type, EqFilterType::HighShelf);
    EXPECT_DOUBLE_EQ(data.preamp, -6.2);
    EXPECT_EQ(data.skippedLines, 1);
    EXPECT_TRUE(data.graphic.empty());
}

// Comment lines and Device or Channel set to all are accepted. Graphic points are kept sorted, a
// bandwidth in octaves becomes a Q, and a shelf given no Q gets 0.707.
TEST(EqImport, ReadsGraphicPointsAndEqualizerApoVariants) {
    const QByteArray text =
        "# made by hand\n"
        "Device: all\n"
        "Channel: all\n"
        "GraphicEQ: 1000 2; 20 -1.5; 20000 3.25;\n"
        "Filter: ON PK Fc 250Hz Gain 3dB BW Oct 1.0\n"
        "Filter: ON LS Fc 80 Hz Gain 2 dB\n";
    EqImportData data;
    EqImportProblem problem;
    ASSERT_TRUE(ParseEqText(text, &data, &problem)) << problem.Text().toStdString();
    ASSERT_EQ(data.graphic.size(), 1u);
    ASSERT_EQ(data.graphic[0].size(), 3u);
    EXPECT_DOUBLE_EQ(data.graphic[0][0].first, 20.0);  // sorted by frequency
    EXPECT_DOUBLE_EQ(data.graphic[0][2].second, 3.25);
    ASSERT_EQ(data.filters.size(), 2u);
    // This matches the usual octave-to-Q relation √(2^N) ÷ (2^N − 1), which for N = 1 gives 1.414
    // ÷ 1 = 1.414.
    EXPECT_NEAR(data.filters[0].q, 1.414, 0.01);  // one octave
    EXPECT_NEAR(data.filters[1].q, 0.707, 1e-9);  // a shelf without Q
}

// The text is UTF-16 little-endian with a byte order mark, and the parser must still find its one
// filter.
TEST(EqImport, ReadsUtf16TextWithItsByteOrderMark) {
    QStringEncoder encoder(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    const QByteArray text = encoder.encode(QStringLiteral("Filter 1: ON PK Fc 100 Hz Gain 3 dB Q 1\n"));
    EqImportData data;
    EqImportProblem problem;
    ASSERT_TRUE(ParseEqText(text, &data, &problem)) << problem.Text().toStdString();
    EXPECT_EQ(data.filters.size(), 1u);
}

// One refused input: its text, the error code expected and the line reported. In these cases, 0
// marks a problem with the input as a whole rather than one line.
struct Refusal {
    const char* name;
    QByteArray text;
    EqImportError code;
    int line;
};

class EqImportRefusal : public ::testing::TestWithParam<Refusal> {};

// The problem must carry readable text as well as its code and line. The preamp and filter checks
// confirm the output was not partly filled.
TEST_P(EqImportRefusal, GivesTheReasonAndLeavesTheResultUntouched) {
    const Refusal& r = GetParam();
    EqImportData data;
    data.preamp = 1.5;  // a marker: a refused file changes nothing
    EqImportProblem problem;
    EXPECT_FALSE(ParseEqText(r.text, &data, &problem));
    EXPECT_EQ(problem.code, r.code) << problem.Text().toStdString();
    EXPECT_EQ(problem.line, r.line);
    EXPECT_FALSE(problem.Text().isEmpty());
    EXPECT_DOUBLE_EQ(data.preamp, 1.5);
    EXPECT_TRUE(data.filters.empty());
}

// Identical peak filters, one per line, so the n-th filter sits on line n.
QByteArray ManyFilters(int n) {
    QByteArray text;
    for (int i = 0; i < n; ++i) text += "Filter: ON PK Fc 1000 Hz Gain 1 dB Q 1\n";
    return text;
}

INSTANTIATE_TEST_SUITE_P(
    Files, EqImportRefusal,
    ::testing::Values(
        Refusal{"Empty", "", EqImportError::kUnknownFormat, 0},
        Refusal{"Prose", "Dear diary,\ntoday I bought headphones.\n", EqImportError::kUnknownFormat, 1},
        Refusal{"Json", "{\"bands\": [1, 2]}", EqImportError::kUnknownFormat, 1},
        Refusal{"Binary", QByteArray("Filter: ON PK\0\x01\x02", 16), EqImportError::kUnknownFormat, 0},
        Refusal{"OnlyPreamp", "Preamp: -3 dB\n", EqImportError::kNoPoints, 0},
        Refusal{"EmptyGraphic", "GraphicEQ: ;;\n", EqImportError::kNoPoints, 1},
        Refusal{"FrequencyAboveHalfTheRate", "Filter: ON PK Fc 30000 Hz Gain 3 dB Q 1\n",
                EqImportError::kOutOfRange, 1},
        Refusal{"HugeGain", "Filter: ON PK Fc 300 Hz Gain 45 dB Q 1\n", EqImportError::kOutOfRange, 1},
        Refusal{"ZeroQ", "Filter: ON PK Fc 300 Hz Gain 4 dB Q 0\n", EqImportError::kOutOfRange, 1},
        Refusal{"GraphicGainOutOfRange", "GraphicEQ: 20 0; 100 -99\n", EqImportError::kOutOfRange, 1},
        Refusal{"NotANumber", "Filter: ON PK Fc nan Hz Gain 3 dB Q 1\n", EqImportError::kBadLine, 1},
        Refusal{"InfiniteGain", "GraphicEQ: 20 inf\n", EqImportError::kBadLine, 1},
        Refusal{"GraphicWord", "GraphicEQ: 20 0; 100 loud\n", EqImportError::kBadLine, 1},
        Refusal{"PeakWithoutQ", "Filter: ON PK Fc 300 Hz Gain 3 dB\n", EqImportError::kBadLine, 1},
        Refusal{"LowPass", "Filter: ON LP Fc 300 Hz\n", EqImportError::kUnsupported, 1},
        Refusal{"Include", "Filter: ON PK Fc 300 Hz Gain 3 dB Q 1\nInclude: ../../etc/passwd\n",
                EqImportError::kUnsupported, 2},
        Refusal{"SingleChannel", "Channel: L\nFilter: ON PK Fc 300 Hz Gain 3 dB Q 1\n",
                EqImportError::kUnsupported, 1},
        Refusal{"TooManyFilters", ManyFilters(kMaxEqFilters + 1), EqImportError::kTooLarge,
                kMaxEqFilters + 1},
        Refusal{"TooLarge", QByteArray(kMaxEqFileBytes + 1, '#'), EqImportError::kTooLarge, 0}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

// ReadEqFile accepts a small file written to a temporary directory. For a missing file it reports
// kUnreadable, with the file's name in the text.
TEST(EqImport, ReadsFilesWithinTheSizeLimitAndNamesAMissingFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ParametricEQ.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Filter 1: ON PK Fc 100 Hz Gain 3 dB Q 1\n");
    file.close();
    EqImportData data;
    EqImportProblem problem;
    EXPECT_TRUE(ReadEqFile(path, &data, &problem));
    EXPECT_FALSE(ReadEqFile(dir.filePath(QStringLiteral("missing.txt")), &data, &problem));
    EXPECT_EQ(problem.code, EqImportError::kUnreadable);
    EXPECT_TRUE(problem.Text().contains(QStringLiteral("missing.txt")));
}

}  // namespace
}  // namespace k9
