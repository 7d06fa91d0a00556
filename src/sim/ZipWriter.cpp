/*
 * Writes an uncompressed ZIP. Each entry gets a local header, its name and its data in out, while
 * a matching central directory record collects in a separate buffer. After the loop the central
 * directory is appended, followed by the end record that counts the entries and locates the
 * directory. All fields are little-endian, and sizes and offsets are 32-bit.
 */
#include "sim/ZipWriter.h"

#include <zlib.h>

namespace k9::sim {

namespace {

// Writes the low byte first; Put32 writes the low half first, so 0x12345678 becomes 78 56 34 12.
void Put16(QByteArray& out, uint32_t v) {
    out.append(static_cast<char>(v & 0xFF));
    out.append(static_cast<char>((v >> 8) & 0xFF));
}

void Put32(QByteArray& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

constexpr uint32_t kDosTime = 0;
constexpr uint32_t kDosDate = (45u << 9) | (1u << 5) | 1u;  // 2025-01-01

}  // namespace

QByteArray MakeZip(const std::vector<ZipEntry>& entries) {
    QByteArray out;
    QByteArray central;
    for (const ZipEntry& e : entries) {
        const QByteArray name = e.name.toUtf8();
        // The CRC covers the real data even when a different size is declared.
        const uint32_t crc = static_cast<uint32_t>(
            crc32(0L, reinterpret_cast<const Bytef*>(e.data.constData()), static_cast<uInt>(e.data.size())));
        const uint32_t size = static_cast<uint32_t>(e.declaredSize >= 0 ? e.declaredSize : e.data.size());
        // This is where the local header starts; the central record stores it so readers can find
        // the entry.
        const uint32_t offset = static_cast<uint32_t>(out.size());
        Put32(out, 0x04034b50);
        Put16(out, 20);
        Put16(out, 0x0800);  // names in UTF-8
        Put16(out, 0);       // stored
        Put16(out, kDosTime);
        Put16(out, kDosDate);
        Put32(out, crc);
        Put32(out, size);
        Put32(out, size);
        Put16(out, static_cast<uint32_t>(name.size()));
        Put16(out, 0);
        out.append(name);
        out.append(e.data);

        Put32(central, 0x02014b50);
        Put16(central, 20);
        Put16(central, 20);
        Put16(central, 0x0800);
        Put16(central, 0);
        Put16(central, kDosTime);
        Put16(central, kDosDate);
        Put32(central, crc);
        Put32(central, size);
        Put32(central, size);
        Put16(central, static_cast<uint32_t>(name.size()));
        Put16(central, 0);
        Put16(central, 0);
        Put16(central, 0);
        Put16(central, 0);
        Put32(central, 0);
        Put32(central, offset);
        central.append(name);
    }
    // The directory starts right after the last entry's data.
    const uint32_t centralOffset = static_cast<uint32_t>(out.size());
    out.append(central);
    Put32(out, 0x06054b50);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, static_cast<uint32_t>(entries.size()));
    Put16(out, static_cast<uint32_t>(entries.size()));
    Put32(out, static_cast<uint32_t>(central.size()));
    Put32(out, centralOffset);
    Put16(out, 0);
    return out;
}

}  // namespace k9::sim
