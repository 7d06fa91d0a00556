// Fuzz target: a firmware package from the service. The input is read as a ZIP archive (entries
// looked up ignoring case, sizes checked before allocating) and, separately, as a steps file, for
// two hardware versions.
#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

#include "core/firmware/FirmwarePackage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (const QString& hardware : {QStringLiteral("1.0"), QStringLiteral("1.2")}) {
        k9::CFirmwarePackage zip;
        zip.Read(bytes, hardware);
        k9::CFirmwarePackage steps;
        steps.ParseSteps(bytes, hardware);
    }
    return 0;
}
