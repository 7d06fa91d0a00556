// Device paths from udev (sys paths with "BBBB:VVVV:PPPP.NNNN" components) and the Windows
// interface form: ids are either found whole or left untouched.
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/device/VidPid.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    uint16_t vendor = 0x1234, product = 0x5678;
    if (!k9::ParseVidPid(path, &vendor, &product) && (vendor != 0x1234 || product != 0x5678)) std::abort();
    // The same text as UTF-16 units (paths from the Windows side arrive that way).
    if (size >= 2) {
        const QString wide = QString::fromUtf16(reinterpret_cast<const char16_t*>(data), qsizetype(size / 2));
        vendor = 0x1234;
        product = 0x5678;
        if (!k9::ParseVidPid(wide, &vendor, &product) && (vendor != 0x1234 || product != 0x5678))
            std::abort();
    }
    return 0;
}
