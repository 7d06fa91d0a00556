/*
 * Converts a PresetRecord to and from its 168-byte little-endian form through the le helpers.
 * ToBytes writes the name, the 32 values, the count and the reserved field at fixed offsets into a
 * zero-filled array, and FromBytes reads them back in the same order.
 */
#include "core/model/PresetRecord.h"

#include "core/model/LeBytes.h"

namespace k9 {

namespace {
// The values take 32 × 4 bytes from offset 32, so they end exactly where the count starts at 160;
// the reserved field ends the record at 168.
constexpr size_t kValuesAt = 32;
constexpr size_t kCountAt = 160;
constexpr size_t kReservedAt = 164;
}  // namespace

QString PresetRecord::Name() const { return le::ToQString(name); }

void PresetRecord::SetName(const QString& text) { le::FromQString(text, &name, kMaxNameChars); }

std::array<uint8_t, PresetRecord::kSize> PresetRecord::ToBytes() const {
    std::array<uint8_t, kSize> out{};
    le::PutText(out.data(), name);
    for (int i = 0; i < kMaxValues; ++i) le::Put32(out.data() + kValuesAt + 4 * i, uint32_t(values[i]));
    le::Put32(out.data() + kCountAt, uint32_t(count));
    le::Put32(out.data() + kReservedAt, uint32_t(reserved));
    return out;
}

std::optional<PresetRecord> PresetRecord::FromBytes(const uint8_t* data, size_t size) {
    if (data == nullptr || size != kSize) return std::nullopt;
    PresetRecord r;
    le::GetText(data, &r.name);
    for (int i = 0; i < kMaxValues; ++i) r.values[i] = le::GetS32(data + kValuesAt + 4 * i);
    r.count = le::GetS32(data + kCountAt);
    r.reserved = le::GetS32(data + kReservedAt);
    // The count is checked only after every field is read, so a record whose count is 33 or -1 is
    // refused whole rather than clamped.
    if (r.count < 0 || r.count > kMaxValues) return std::nullopt;
    return r;
}

}  // namespace k9
