#pragma once
// The firmware package: a ZIP archive held in memory whose "steps.xml" describes, per hardware
// version, the firmware images and flash images to write and the versions they need. Reading it
// extracts every named image into memory.
//
// Sizes are checked before anything is allocated: a package above kMaxPackageBytes or an entry
// whose declared size is above kMaxEntryBytes is refused with "内存分配失败", so a crafted archive
// cannot exhaust memory. Not thread-safe; the download worker owns it while it runs.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

namespace k9 {

struct FirmwareStep {
    QString version;       // "Version", at most 15 characters
    QString file;          // "File", the entry name in the archive, at most 127 characters
    QString needVersion;   // "NeedVersion", a condition on the card's firmware version
    QByteArray data;       // the extracted image, followed by two zero bytes
    int size = 0;          // the image's uncompressed size
    uint32_t address = 0;  // "Addr" (flash steps)
};

class CFirmwarePackage {
  public:
    static constexpr int kMaxSteps = 10;
    static constexpr int64_t kMaxPackageBytes = 32LL * 1024 * 1024;
    static constexpr int64_t kMaxEntryBytes = 16LL * 1024 * 1024;

    // Opens `zip`, reads "steps.xml" (entry names ignore case), parses it for `hardwareVer` and
    // extracts every image. On failure the message says why and no image is kept.
    bool Read(const QByteArray& zip, const QString& hardwareVer);
    // Parses the steps file (bytes up to the first zero byte). Step counts restart at 0.
    bool ParseSteps(const QByteArray& xml, const QString& hardwareVer);
    void Clear();

    const QString& Message() const { return m_message; }
    // The package's firmware version, once parsed.
    const QString& Version() const { return m_version; }
    const std::vector<FirmwareStep>& FirmwareSteps() const { return m_firmwareSteps; }
    const std::vector<FirmwareStep>& FlashSteps() const { return m_flashSteps; }

  private:
    bool Fail(const QString& message);
    void FreeImages();

    QString m_message;
    QString m_version;
    std::vector<FirmwareStep> m_firmwareSteps;
    std::vector<FirmwareStep> m_flashSteps;
};

}  // namespace k9
