/*
 * Reads a firmware package held in memory as a ZIP archive. Read checks the size, opens the
 * archive, extracts "steps.xml" and hands it to ParseSteps, then extracts each image that a step
 * names into that step's data. ParseSteps goes from FirmwareInfo to Hardware<ver>, then to the
 * node that its Firm attribute names, and fills the version and the two step lists from it. Every
 * failure goes through Fail, which stores the message and returns false, so after a false result
 * the reason is in Message().
 */
#include "core/firmware/FirmwarePackage.h"

#include <cstdlib>
#include <cstring>
#include <pugixml.hpp>

#include "core/firmware/FirmwareVersion.h"
#include "core/firmware/MemoryZip.h"

namespace k9 {

namespace {

// Trimming makes an attribute that holds only spaces count as empty, and the checks below refuse
// it as missing.
QString Text(const char* utf8) { return QString::fromUtf8(utf8).trimmed(); }

QString Attr(const pugi::xml_node& node, const char* name) { return Text(node.attribute(name).value()); }

// "Count" is decimal; anything unreadable counts as 0 and is refused by the range check.
int ReadCount(const QString& text) {
    // A hexadecimal "0x3" or a word fails to parse here, reads as 0 and is then refused by the
    // 1..kMaxSteps check.
    bool ok = false;
    const int n = text.toInt(&ok, 10);
    return ok ? n : 0;
}

// "Addr" is hexadecimal, with or without "0x", read like strtoul(…, 16).
uint32_t ReadAddress(const QString& text) {
    // strtoul with base 16 accepts an optional "0x" and stops at the first character that is not a
    // hex digit, so "0x1F000" and "1F000" both give 0x1F000, and "zz" gives 0.
    const QByteArray latin = text.toLatin1();
    return static_cast<uint32_t>(std::strtoul(latin.constData(), nullptr, 16));
}

const QString kParseFailed = QStringLiteral("解析steps.xml失败：");

// The NeedVersion, Version and File of a step or flash node (cut to the lengths the card takes).
FirmwareStep ReadStep(const pugi::xml_node& node) {
    FirmwareStep step;
    step.needVersion = Attr(node, "NeedVersion").left(15);
    step.version = Attr(node, "Version").left(15);
    step.file = Attr(node, "File").left(127);
    return step;
}

// The checks shared by <Steps> and <flashOptions>: the hardware condition and the count. Empty
// when they pass, else what is wrong.
QString CheckStepList(const pugi::xml_node& list, const QString& hardwareVer, const QString& countName,
                      int* count) {
    // The hardware condition is checked before the count. So a list with the wrong HardwareVer is
    // reported for that, even if its Count is also bad, such as 11 with kMaxSteps at 10.
    if (!firmware::MeetsCondition(Attr(list, "HardwareVer"), hardwareVer))
        return QStringLiteral("硬件版本不正确");
    *count = ReadCount(Attr(list, "Count"));
    if (*count < 1 || *count > CFirmwarePackage::kMaxSteps)
        return QStringLiteral("%1个数不正确").arg(countName);
    return {};
}

// <Steps> with Step1…StepN; empty when they are sound, else what is wrong.
QString ReadFirmwareSteps(const pugi::xml_node& firm, const QString& hardwareVer,
                          std::vector<FirmwareStep>* out) {
    const pugi::xml_node steps = firm.child("Steps");
    if (!steps) return QStringLiteral("未找到<Steps>节点");
    int count = 0;
    if (QString problem = CheckStepList(steps, hardwareVer, QStringLiteral("Steps"), &count);
        !problem.isEmpty())
        return problem;
    // Children are numbered from 1 and every one up to Count must exist. Children past Count are
    // never read.
    for (int i = 1; i <= count; ++i) {
        const QString name = QStringLiteral("Step%1").arg(i);
        const pugi::xml_node node = steps.child(name.toUtf8().constData());
        if (!node) return QStringLiteral("未找到%1节点").arg(name);
        FirmwareStep step = ReadStep(node);
        if (step.needVersion.isEmpty()) return QStringLiteral("NeedVersion不正确");
        if (step.version.isEmpty()) return QStringLiteral("Version不正确");
        if (step.file.isEmpty()) return QStringLiteral("File固件文件名不正确");
        out->push_back(std::move(step));
    }
    return {};
}

// <flashOptions> with flash1…flashN, each with its flash address; as ReadFirmwareSteps.
QString ReadFlashSteps(const pugi::xml_node& firm, const QString& hardwareVer,
                       std::vector<FirmwareStep>* out) {
    const pugi::xml_node flash = firm.child("flashOptions");
    if (!flash) return QStringLiteral("未找到<%1>节点").arg(QStringLiteral("flashOptions"));
    int count = 0;
    if (QString problem = CheckStepList(flash, hardwareVer, QStringLiteral("flashOptions"), &count);
        !problem.isEmpty())
        return problem;
    for (int i = 1; i <= count; ++i) {
        const QString name = QStringLiteral("flash%1").arg(i);
        const pugi::xml_node node = flash.child(name.toUtf8().constData());
        if (!node) return QStringLiteral("未找到%1节点").arg(name);
        FirmwareStep step = ReadStep(node);
        // Addr is read before the checks but tested last. A flash step missing both File and Addr
        // therefore reports File.
        const QString addr = Attr(node, "Addr");
        if (step.needVersion.isEmpty()) return QStringLiteral("NeedVersion不正确");
        if (step.version.isEmpty()) return QStringLiteral("Version不正确");
        if (step.file.isEmpty()) return QStringLiteral("File Flash文件名不正确");
        if (addr.isEmpty()) return QStringLiteral("Addr flash地址不正确");
        // Only flash steps get an address; firmware steps keep 0.
        step.address = ReadAddress(addr);
        out->push_back(std::move(step));
    }
    return {};
}

}  // namespace

bool CFirmwarePackage::Fail(const QString& message) {
    m_message = message;
    return false;
}

void CFirmwarePackage::Clear() {
    m_firmwareSteps.clear();
    m_flashSteps.clear();
    m_version.clear();
    m_message.clear();
}

void CFirmwarePackage::FreeImages() {
    // Only the image bytes are released. The step lists, with their names and versions, stay as
    // parsed.
    for (auto* steps : {&m_firmwareSteps, &m_flashSteps}) {
        for (FirmwareStep& s : *steps) {
            s.data = QByteArray();
            s.size = 0;
        }
    }
}

bool CFirmwarePackage::ParseSteps(const QByteArray& xml, const QString& hardwareVer) {
    m_firmwareSteps.clear();
    m_flashSteps.clear();
    // Bytes after the first zero byte, padding for example, never reach the XML parser.
    const qsizetype end = xml.indexOf('\0');
    const QByteArray text = end < 0 ? xml : xml.left(end);
    pugi::xml_document doc;
    // The load result is not inspected. What the parser produced is judged only by the node checks
    // that follow.
    doc.load_buffer(text.constData(), static_cast<size_t>(text.size()));  // default options

    const pugi::xml_node info = doc.child("FirmwareInfo");
    if (!info) return Fail(kParseFailed + QStringLiteral("未找到<FirmwareInfo>节点"));
    // For example, a hardwareVer of "2" looks for <Hardware2> under <FirmwareInfo>.
    const QString hardwareName = QStringLiteral("Hardware%1").arg(hardwareVer);
    const pugi::xml_node hardware = info.child(hardwareName.toUtf8().constData());
    if (!hardware) return Fail(kParseFailed + QStringLiteral("未找到<%1>节点").arg(hardwareName));
    // The hardware node does not hold the firmware itself. Its Firm attribute names a sibling
    // node, and an empty name yields a null node, so no lookup with an empty name is made.
    const QString firmName = Attr(hardware, "Firm");
    const pugi::xml_node firm =
        firmName.isEmpty() ? pugi::xml_node() : info.child(firmName.toUtf8().constData());
    if (!firm) return Fail(QStringLiteral("解析steps.xml失失败：未找到与硬件相对应的固件"));

    const pugi::xml_node version = firm.child("Version");
    if (!version) return Fail(kParseFailed + QStringLiteral("未找到固件版本"));
    const QString versionText = Text(version.child_value());
    if (versionText.isEmpty()) return Fail(kParseFailed + QStringLiteral("固件版本无效"));
    m_version = versionText.left(15);

    // Flash steps are read only when the firmware steps passed, so the first problem found is the
    // one reported.
    QString problem = ReadFirmwareSteps(firm, hardwareVer, &m_firmwareSteps);
    if (problem.isEmpty()) problem = ReadFlashSteps(firm, hardwareVer, &m_flashSteps);
    // Fail returns false, so this gives false with the message set, or true when there is no
    // problem.
    return problem.isEmpty() || Fail(kParseFailed + problem);
}

bool CFirmwarePackage::Read(const QByteArray& zip, const QString& hardwareVer) {
    // The message is cleared first, so a Read that succeeds leaves no message from an earlier
    // call.
    m_message.clear();
    if (zip.isEmpty()) return Fail(QStringLiteral("下载固件失败"));
    if (zip.size() > kMaxPackageBytes) return Fail(QStringLiteral("内存分配失败"));
    CMemoryZip archive(zip.constData(), zip.size());
    if (!archive.IsOpen()) return Fail(QStringLiteral("打开压缩文件失败"));

    QByteArray xml;
    int xmlSize = 0;
    switch (archive.Extract(QStringLiteral("steps.xml"), kMaxEntryBytes, &xml, &xmlSize)) {
        case CMemoryZip::Result::kOk:
            break;
        case CMemoryZip::Result::kNotFound:
            return Fail(QStringLiteral("固件压缩包中未找到steps.xml"));
        case CMemoryZip::Result::kTooLarge:
            return Fail(QStringLiteral("内存分配失败"));
        case CMemoryZip::Result::kExtractFailed:
            return Fail(QStringLiteral("解压缩steps.xml文件失败"));
    }
    if (!ParseSteps(xml, hardwareVer)) return false;

    // Fail returns false, which lets each failure leave the loop with its message already stored.
    auto extractAll = [&](std::vector<FirmwareStep>& steps, const QString& notFound,
                          const QString& extractFailed) {
        for (FirmwareStep& step : steps) {
            switch (archive.Extract(step.file, kMaxEntryBytes, &step.data, &step.size)) {
                case CMemoryZip::Result::kOk:
                    break;
                case CMemoryZip::Result::kNotFound:
                    return Fail(notFound);
                case CMemoryZip::Result::kTooLarge:
                    return Fail(QStringLiteral("内存分配失败"));
                case CMemoryZip::Result::kExtractFailed:
                    return Fail(extractFailed);
            }
        }
        return true;
    };
    // Because || short-circuits, flash images are not extracted once a firmware image fails.
    // Images extracted before the failure are freed.
    if (!extractAll(m_firmwareSteps, QStringLiteral("压缩包中未找到固件"),
                    QStringLiteral("解压缩固件失败")) ||
        !extractAll(m_flashSteps, QStringLiteral("压缩包中未找到Flash文件"),
                    QStringLiteral("解压缩固件失败"))) {
        FreeImages();
        return false;
    }
    return !m_firmwareSteps.empty();
}

}  // namespace k9
