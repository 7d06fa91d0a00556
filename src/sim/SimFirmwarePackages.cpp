/*
 * Builds firmware packages as stored ZIP archives for the simulated service. StepsBody writes the
 * steps XML: the version, one Step element per condition, and an optional flashOptions block.
 * Image fills each image with deterministic bytes. Package gathers the steps entry, one fw_N.bin
 * per step and a flash_1.bin, then hands them to MakeZip. The kind overload builds one valid
 * package and broken variants that change a single part: the steps element name, its Count or
 * HardwareVer, the flash block, the steps entry or a declared image size. One variant returns
 * bytes that are no archive.
 */
#include "sim/SimFirmwarePackages.h"

#include <QStringList>

#include "sim/ZipWriter.h"

namespace k9::sim {

namespace {

QByteArray Image(int seed, int size) {
    QByteArray data(size, '\0');
    // Each byte is (i*31 + seed*7) masked to 8 bits, so the same seed always gives the same image:
    // seed 1 starts 7, 38, 69.
    for (int i = 0; i < size; ++i) data[i] = static_cast<char>((i * 31 + seed * 7) & 0xFF);
    return data;
}

QString StepsBody(const QString& version, const QStringList& conditions, const QString& hardware,
                  const QString& stepsTag, const QString& count, const QString& hardwareVer, bool flash) {
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<FirmwareInfo>\n");
    xml += QStringLiteral("  <Hardware%1 Firm=\"K9MAX_FW\"/>\n  <K9MAX_FW>\n").arg(hardware);
    xml += QStringLiteral("    <Version> %1 </Version>\n").arg(version);
    // Count arrives as text apart from the conditions, so the declared count may differ from the
    // Step elements written, as kCount0 and kCount11 need.
    xml += QStringLiteral("    <%1 HardwareVer=\"%2\" Count=\"%3\">\n").arg(stepsTag, hardwareVer, count);
    for (int i = 0; i < conditions.size(); ++i) {
        // The first arg(int) fills both %1 placeholders, giving Step1 with File fw_1.bin to match
        // the entry names Package creates; the next arg fills %2 and %3.
        xml += QStringLiteral("      <Step%1 NeedVersion=\"%2\" Version=\"%3\" File=\"fw_%1.bin\"/>\n")
                   .arg(i + 1)
                   .arg(conditions[i], version);
    }
    xml += QStringLiteral("    </%1>\n").arg(stepsTag);
    if (flash) {
        xml += QStringLiteral("    <flashOptions HardwareVer=\"%1\" Count=\"1\">\n").arg(hardwareVer);
        xml +=
            QStringLiteral(
                "      <flash1 NeedVersion=\"G0.0\" Version=\"%1\" File=\"flash_1.bin\" Addr=\"0x8000\"/>\n")
                .arg(version);
        xml += QStringLiteral("    </flashOptions>\n");
    }
    xml += QStringLiteral("  </K9MAX_FW>\n</FirmwareInfo>\n");
    return xml;
}

QByteArray Package(const QByteArray& steps, int stepCount, const QString& stepsName,
                   int64_t imageDeclared = -1) {
    std::vector<ZipEntry> entries;
    // An empty name leaves the steps entry out entirely.
    if (!stepsName.isEmpty()) entries.push_back({stepsName, steps, -1});
    for (int i = 1; i <= stepCount; ++i) {
        // imageDeclared applies only to the step images; the flash image always declares its true
        // size.
        entries.push_back({QStringLiteral("fw_%1.bin").arg(i), Image(i, 2048), imageDeclared});
    }
    entries.push_back({QStringLiteral("flash_1.bin"), Image(99, 1024), -1});
    return MakeZip(entries);
}

}  // namespace

QByteArray MakeStepsXml(const QString& version, const QStringList& stepConditions, const QString& hardware) {
    return StepsBody(version, stepConditions, hardware, QStringLiteral("Steps"),
                     QString::number(stepConditions.size()), QStringLiteral("E1.0"), true)
        .toUtf8();
}

QByteArray MakeFirmwarePackage(const QString& version, const QStringList& stepConditions,
                               const QString& stepsEntryName) {
    return Package(MakeStepsXml(version, stepConditions), static_cast<int>(stepConditions.size()),
                   stepsEntryName);
}

QByteArray MakeFirmwarePackage(FirmwarePackageKind kind) {
    const QString v = QStringLiteral("2.2");
    const QStringList one{QStringLiteral("L2.2")};
    const QString hw = QStringLiteral("1.0");
    // Every custom variant has one step L2.2 and a steps.xml entry; only the element tag, Count,
    // HardwareVer and flash block vary.
    auto custom = [&](const QString& tag, const QString& count, const QString& hwVer, bool flash) {
        return Package(StepsBody(v, one, hw, tag, count, hwVer, flash).toUtf8(), 1,
                       QStringLiteral("steps.xml"));
    };
    switch (kind) {
        case FirmwarePackageKind::kValid:
            return MakeFirmwarePackage(v, one);
        case FirmwarePackageKind::kMissingSteps:
            return Package(QByteArray(), 1, QString());
        case FirmwarePackageKind::kUpperCaseSteps:
            return MakeFirmwarePackage(v, one, QStringLiteral("STEPS.XML"));
        case FirmwarePackageKind::kStepsElementLower:
            return custom(QStringLiteral("steps"), QStringLiteral("1"), QStringLiteral("E1.0"), true);
        case FirmwarePackageKind::kCount0:
            return custom(QStringLiteral("Steps"), QStringLiteral("0"), QStringLiteral("E1.0"), true);
        case FirmwarePackageKind::kCount11:
            return custom(QStringLiteral("Steps"), QStringLiteral("11"), QStringLiteral("E1.0"), true);
        case FirmwarePackageKind::kBadHardwareVer:
            return custom(QStringLiteral("Steps"), QStringLiteral("1"), QStringLiteral("X1.0"), true);
        case FirmwarePackageKind::kMissingFlashOptions:
            return custom(QStringLiteral("Steps"), QStringLiteral("1"), QStringLiteral("E1.0"), false);
        case FirmwarePackageKind::kHugeEntry:
            // Each step image declares 3LL*1024*1024*1024 = 3221225472 bytes while carrying 2048.
            return Package(MakeStepsXml(v, one), 1, QStringLiteral("steps.xml"), 3LL * 1024 * 1024 * 1024);
        case FirmwarePackageKind::kNotZip:
            return QByteArray("this is not a zip archive");
    }
    // Reached only for a value outside the enum, and gives an empty array.
    return {};
}

}  // namespace k9::sim
