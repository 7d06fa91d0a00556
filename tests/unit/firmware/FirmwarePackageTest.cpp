// Version texts and conditions, the steps file and the package archive.
#include <gtest/gtest.h>

#include <QStringList>

#include "core/firmware/FirmwarePackage.h"
#include "core/firmware/FirmwareVersion.h"
#include "sim/SimFirmwarePackages.h"
#include "sim/ZipWriter.h"

using k9::CFirmwarePackage;
using k9::sim::FirmwarePackageKind;
namespace fw = k9::firmware;

// The leading upper-case letter picks greater, equal or less. An unknown letter, a lower-case one
// or an empty condition never holds. Versions compare number by number, with missing trailing
// numbers as zero. For example, L2.10 against 2.1 gives 2 = 2, then 1 < 10, so it holds.
TEST(FirmwareVersionTest, ConditionsCompareNumberByNumber) {
    struct Case {
        const char* condition;
        const char* version;
        bool holds;
    };
    for (const Case& c :
         {Case{"G1.0", "1.2", true}, Case{"E1.0", "1.0.0", true}, Case{"E1.2", "1.2.0.0", true},
          Case{"X1.0", "1.0", false}, Case{"x1.0", "1.0", false}, Case{"L2.0", "1.5", true},
          Case{"E1.5", "1.5", true}, Case{"L2.10", "2.1", true}, Case{"G2.1", "2.10", true},
          Case{"L1.5", "1.5", false}, Case{"G1.5", "1.5", false}, Case{"", "1.0", false},
          Case{"E1.2.3.4", "1.2.3.4", true}, Case{"E1.2.3.4", "1.2.3.5", false}}) {
        EXPECT_EQ(fw::MeetsCondition(QString::fromLatin1(c.condition), QString::fromLatin1(c.version)),
                  c.holds)
            << c.condition << " " << c.version;
    }
    EXPECT_LT(fw::CompareVersion(QStringLiteral("2.1"), QStringLiteral("2.10")), 0);  // 10 > 1
    EXPECT_EQ(fw::CompareVersion(QStringLiteral("2.1"), QStringLiteral("2.1")), 0);
    // The high nibble is the major number and the low nibble the minor, so 0x12 gives "1.2".
    EXPECT_EQ(fw::NibbleVersion(0x12), QStringLiteral("1.2"));
    EXPECT_EQ(fw::NibbleVersion(0x21), QStringLiteral("2.1"));
    // Both cases fit major = n / 1000000 and minor = n / 1000 % 1000, with the last three digits
    // dropped. For example, 2010000 gives "2.10".
    EXPECT_EQ(fw::ServiceVersion(1002003), QStringLiteral("1.2"));
    EXPECT_EQ(fw::ServiceVersion(2010000), QStringLiteral("2.10"));
}

namespace {

// A steps file with one firmware step and one flash step; `replace` swaps a fragment.
QByteArray Steps(const QString& from = {}, const QString& to = {}) {
    // Each refusal case below replaces a literal fragment of this generated text, so those cases
    // depend on its exact layout. Some Count fragments carry the following tag so that the Steps
    // count and the flashOptions count can be told apart.
    QString xml = QString::fromUtf8(k9::sim::MakeStepsXml(QStringLiteral("2.2"), {QStringLiteral("L2.2")}));
    if (!from.isEmpty()) xml.replace(from, to);
    return xml.toUtf8();
}

// The prefix shared by most steps-file refusal messages.
const QString P = QStringLiteral("解析steps.xml失败：");

}  // namespace

// Every case changes one fragment and parses against hardware version 1.0. So X1.0 and, for the
// flash options, L1.0 are refused. Counts of 0 and 11 are refused, and a count of 2 with only
// Step1 present is refused.
TEST(StepsFileTest, RefusalsCarryTheirMessage) {
    struct Case {
        QString from;
        QString to;
        QString message;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("<FirmwareInfo>"), QStringLiteral("<Info>"),
         P + QStringLiteral("未找到<FirmwareInfo>节点")},
        {QStringLiteral("Hardware1.0"), QStringLiteral("Hardware2.0"),
         P + QStringLiteral("未找到<Hardware1.0>节点")},
        {QStringLiteral("Firm=\"K9MAX_FW\""), QStringLiteral("Firm=\" \""),
         QStringLiteral("解析steps.xml失失败：未找到与硬件相对应的固件")},
        {QStringLiteral("Firm=\"K9MAX_FW\""), QStringLiteral("Firm=\"OTHER\""),
         QStringLiteral("解析steps.xml失失败：未找到与硬件相对应的固件")},
        {QStringLiteral("<Version> 2.2 </Version>"), QString(), P + QStringLiteral("未找到固件版本")},
        {QStringLiteral("<Version> 2.2 </Version>"), QStringLiteral("<Version>   </Version>"),
         P + QStringLiteral("固件版本无效")},
        {QStringLiteral("<Steps "), QStringLiteral("<steps "), P + QStringLiteral("未找到<Steps>节点")},
        {QStringLiteral("HardwareVer=\"E1.0\" Count=\"1\">\n      <Step1"),
         QStringLiteral("HardwareVer=\"X1.0\" Count=\"1\">\n      <Step1"),
         P + QStringLiteral("硬件版本不正确")},
        {QStringLiteral("Count=\"1\">\n      <Step1"), QStringLiteral("Count=\"0\">\n      <Step1"),
         P + QStringLiteral("Steps个数不正确")},
        {QStringLiteral("Count=\"1\">\n      <Step1"), QStringLiteral("Count=\"11\">\n      <Step1"),
         P + QStringLiteral("Steps个数不正确")},
        {QStringLiteral("Count=\"1\">\n      <Step1"), QStringLiteral("Count=\"2\">\n      <Step1"),
         P + QStringLiteral("未找到Step2节点")},
        {QStringLiteral("NeedVersion=\"L2.2\""), QStringLiteral("NeedVersion=\" \""),
         P + QStringLiteral("NeedVersion不正确")},
        {QStringLiteral("Version=\"2.2\" File=\"fw_1.bin\""),
         QStringLiteral("Version=\"\" File=\"fw_1.bin\""), P + QStringLiteral("Version不正确")},
        {QStringLiteral("File=\"fw_1.bin\""), QStringLiteral("File=\"\""),
         P + QStringLiteral("File固件文件名不正确")},
        {QStringLiteral("flashOptions HardwareVer"), QStringLiteral("flashoptions HardwareVer"),
         P + QStringLiteral("未找到<flashOptions>节点")},
        {QStringLiteral("flashOptions HardwareVer=\"E1.0\""),
         QStringLiteral("flashOptions HardwareVer=\"L1.0\""), P + QStringLiteral("硬件版本不正确")},
        {QStringLiteral("\" Count=\"1\">\n      <flash1"), QStringLiteral("\" Count=\"11\">\n      <flash1"),
         P + QStringLiteral("flashOptions个数不正确")},
        {QStringLiteral("<flash1 "), QStringLiteral("<flash2 "), P + QStringLiteral("未找到flash1节点")},
        {QStringLiteral("File=\"flash_1.bin\""), QStringLiteral("File=\"\""),
         P + QStringLiteral("File Flash文件名不正确")},
        {QStringLiteral("Addr=\"0x8000\""), QStringLiteral("Addr=\"  \""),
         P + QStringLiteral("Addr flash地址不正确")},
    };
    for (const Case& c : cases) {
        CFirmwarePackage pkg;
        const QByteArray xml = Steps(c.from, c.to);
        // Catches a fragment that no longer occurs in the generated file, which would otherwise
        // leave the case testing the unchanged text.
        ASSERT_NE(xml, Steps()) << qPrintable(c.from);
        // A fresh package for each case, so an earlier refusal's message cannot carry over.
        EXPECT_FALSE(pkg.ParseSteps(xml, QStringLiteral("1.0"))) << qPrintable(c.from + " -> " + c.to);
        EXPECT_EQ(pkg.Message(), c.message) << qPrintable(c.from + " -> " + c.to);
    }
}

// The address is read as hexadecimal with or without 0x or 0X, after trimming. 8000 hex is 32768.
TEST(StepsFileTest, ValuesAreTrimmedAndAddressesAreHexadecimal) {
    for (const QString& addr :
         {QStringLiteral("8000"), QStringLiteral("0x8000"), QStringLiteral(" 0X8000 ")}) {
        CFirmwarePackage pkg;
        ASSERT_TRUE(
            pkg.ParseSteps(Steps(QStringLiteral("\"0x8000\""), QLatin1Char('"') + addr + QLatin1Char('"')),
                           QStringLiteral("1.0")))
            << qPrintable(pkg.Message());
        ASSERT_EQ(pkg.FlashSteps().size(), 1u);
        EXPECT_EQ(pkg.FlashSteps()[0].address, 32768u) << qPrintable(addr);
        EXPECT_EQ(pkg.Version(), QStringLiteral("2.2"));
        EXPECT_EQ(pkg.FirmwareSteps()[0].needVersion, QStringLiteral("L2.2"));
    }
}

// Ten conditions G0.0 to G0.9 give ten steps, so 10 is the largest count accepted. Files are
// numbered from 1, so index 9 is fw_10.bin.
TEST(StepsFileTest, CountOfTenIsAccepted) {
    QStringList conditions;
    for (int i = 0; i < 10; ++i) conditions << QStringLiteral("G0.%1").arg(i);
    CFirmwarePackage pkg;
    ASSERT_TRUE(
        pkg.ParseSteps(k9::sim::MakeStepsXml(QStringLiteral("3.0"), conditions), QStringLiteral("1.0")));
    ASSERT_EQ(pkg.FirmwareSteps().size(), 10u);
    EXPECT_EQ(pkg.FirmwareSteps()[9].file, QStringLiteral("fw_10.bin"));
}

// Each kind of archive is read against hardware version 1.0. The steps file is also found under an
// upper-case name.
TEST(PackageTest, ReadsEveryImageOrRefusesWithItsMessage) {
    struct Case {
        FirmwarePackageKind kind;
        bool ok;
        QString message;
    };
    const std::vector<Case> cases = {
        {FirmwarePackageKind::kValid, true, QString()},
        {FirmwarePackageKind::kUpperCaseSteps, true, QString()},
        {FirmwarePackageKind::kMissingSteps, false, QStringLiteral("固件压缩包中未找到steps.xml")},
        {FirmwarePackageKind::kStepsElementLower, false, P + QStringLiteral("未找到<Steps>节点")},
        {FirmwarePackageKind::kCount0, false, P + QStringLiteral("Steps个数不正确")},
        {FirmwarePackageKind::kCount11, false, P + QStringLiteral("Steps个数不正确")},
        {FirmwarePackageKind::kBadHardwareVer, false, P + QStringLiteral("硬件版本不正确")},
        {FirmwarePackageKind::kMissingFlashOptions, false, P + QStringLiteral("未找到<flashOptions>节点")},
        {FirmwarePackageKind::kHugeEntry, false, QStringLiteral("内存分配失败")},
        {FirmwarePackageKind::kNotZip, false, QStringLiteral("打开压缩文件失败")},
    };
    for (const Case& c : cases) {
        CFirmwarePackage pkg;
        EXPECT_EQ(pkg.Read(k9::sim::MakeFirmwarePackage(c.kind), QStringLiteral("1.0")), c.ok)
            << static_cast<int>(c.kind);
        EXPECT_EQ(pkg.Message(), c.message) << static_cast<int>(c.kind);
        if (!c.ok) {
            // A refused read keeps no image data in any firmware step, even for steps parsed
            // before the failure.
            for (const auto& s : pkg.FirmwareSteps()) EXPECT_TRUE(s.data.isEmpty());
        }
    }
    CFirmwarePackage empty;
    // Empty bytes are refused as a failed download before any archive opening is tried.
    EXPECT_FALSE(empty.Read(QByteArray(), QStringLiteral("1.0")));
    EXPECT_EQ(empty.Message(), QStringLiteral("下载固件失败"));
}

// The recorded size is the image length of 2048, while the data holds two more bytes, both zero.
TEST(PackageTest, ImagesAreExtractedWithTwoZeroBytesAfterThem) {
    CFirmwarePackage pkg;
    ASSERT_TRUE(pkg.Read(k9::sim::MakeFirmwarePackage(FirmwarePackageKind::kValid), QStringLiteral("1.0")));
    const auto& step = pkg.FirmwareSteps().at(0);
    EXPECT_EQ(step.size, 2048);
    ASSERT_EQ(step.data.size(), 2050);
    EXPECT_EQ(step.data.at(2048), '\0');
    EXPECT_EQ(step.data.at(2049), '\0');
    EXPECT_EQ(pkg.FlashSteps().at(0).size, 1024);
}

TEST(PackageTest, DamagedOrMissingImagesAreRefused) {
    const QByteArray steps = k9::sim::MakeStepsXml(QStringLiteral("2.2"), {QStringLiteral("L2.2")});
    // steps.xml is always the first entry. The third ZipEntry field is the size the archive
    // declares, for example 150 against an actual 100 bytes.
    auto read = [&](std::vector<k9::sim::ZipEntry> entries) {
        CFirmwarePackage pkg;
        entries.insert(entries.begin(), {QStringLiteral("steps.xml"), steps, -1});
        pkg.Read(k9::sim::MakeZip(entries), QStringLiteral("1.0"));
        return pkg.Message();
    };
    const QByteArray image(100, 'a');
    EXPECT_EQ(read({{QStringLiteral("flash_1.bin"), image, -1}}), QStringLiteral("压缩包中未找到固件"));
    // FW_1.BIN alone gets a different refusal from flash_1.bin alone, so the image lookup ignores
    // case and the missing flash image is what is reported.
    EXPECT_EQ(read({{QStringLiteral("FW_1.BIN"), image, -1}}), QStringLiteral("压缩包中未找到Flash文件"));
    // Declares more than it holds: the short read is caught.
    EXPECT_EQ(read({{QStringLiteral("fw_1.bin"), image, 150}, {QStringLiteral("flash_1.bin"), image, -1}}),
              QStringLiteral("解压缩固件失败"));
    // A flash entry that declares 20 << 20 = 20971520 bytes is refused before it is extracted.
    EXPECT_EQ(
        read({{QStringLiteral("fw_1.bin"), image, -1}, {QStringLiteral("flash_1.bin"), image, 20LL << 20}}),
        QStringLiteral("内存分配失败"));
}
