/*
 * Converts a cloud effect record to and from its fixed 784-byte little-endian image, and between
 * its fixed-size UTF-16 text fields and QString, with the le helpers encoding each field. The
 * offsets below follow the header's layout: name at 0, then category, location and the two 32-bit
 * integers.
 */
#include "core/model/CloudEffectRecord.h"

#include "core/model/LeBytes.h"

namespace k9 {

namespace {
constexpr size_t kCategoryAt = 128;
constexpr size_t kLocationAt = 256;
constexpr size_t kReservedAt = 776;
constexpr size_t kDownloadedAt = 780;
}  // namespace

QString CloudEffectRecord::Name() const { return le::ToQString(name); }
void CloudEffectRecord::SetName(const QString& text) { le::FromQString(text, &name); }
QString CloudEffectRecord::Category() const { return le::ToQString(category); }
void CloudEffectRecord::SetCategory(const QString& text) { le::FromQString(text, &category); }
QString CloudEffectRecord::Location() const { return le::ToQString(location); }
void CloudEffectRecord::SetLocation(const QString& text) { le::FromQString(text, &location); }

std::array<uint8_t, CloudEffectRecord::kSize> CloudEffectRecord::ToBytes() const {
    std::array<uint8_t, kSize> out{};
    le::PutText(out.data(), name);
    le::PutText(out.data() + kCategoryAt, category);
    le::PutText(out.data() + kLocationAt, location);
    // Both integers are stored as their 32-bit bit patterns, so a negative value reads back
    // unchanged through GetS32.
    le::Put32(out.data() + kReservedAt, uint32_t(reserved));
    le::Put32(out.data() + kDownloadedAt, uint32_t(downloaded));
    return out;
}

std::optional<CloudEffectRecord> CloudEffectRecord::FromBytes(const uint8_t* data, size_t size) {
    // Any other size, a longer buffer included, is refused instead of being read in part.
    if (data == nullptr || size != kSize) return std::nullopt;
    CloudEffectRecord r;
    le::GetText(data, &r.name);
    le::GetText(data + kCategoryAt, &r.category);
    le::GetText(data + kLocationAt, &r.location);
    r.reserved = le::GetS32(data + kReservedAt);
    r.downloaded = le::GetS32(data + kDownloadedAt);
    return r;
}

}  // namespace k9
