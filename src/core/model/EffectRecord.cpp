/*
 * Converts an effect record to and from its 1560-byte little-endian form, one field at a time
 * through the le helpers at the layout's offsets, and builds the unused custom slot. FromBytes
 * refuses a buffer of any other size and decodes every field before it checks the parameter
 * values, so a damaged record yields nothing rather than a half-filled record.
 */
#include "core/model/EffectRecord.h"

#include <algorithm>

#include "core/model/LeBytes.h"

namespace k9 {

namespace {
constexpr size_t kNameAt = 256;
constexpr size_t kReservedAt = 384;
constexpr size_t kUnlistedAt = 1024;
constexpr size_t kSlotAt = 1028;
constexpr size_t kEmptyAt = 1032;
constexpr size_t kFileFlagAt = 1036;
constexpr size_t kPathAt = 1040;
constexpr int kCheckedValues = 44;  // the card's parameters; 44…63 are unused
}  // namespace

QString EffectRecord::Name() const { return le::ToQString(name); }
void EffectRecord::SetName(const QString& text) { le::FromQString(text, &name, kMaxNameChars); }
QString EffectRecord::FilePath() const { return le::ToQString(filePath); }
void EffectRecord::SetFilePath(const QString& text) { le::FromQString(text, &filePath, kMaxPathChars); }

std::array<uint8_t, EffectRecord::kSize> EffectRecord::ToBytes() const {
    std::array<uint8_t, kSize> out{};
    // Each value is stored as its 32-bit two's-complement pattern, so -1 becomes FF FF FF FF and
    // GetS32 turns it back into -1.
    for (int i = 0; i < kValueCount; ++i) le::Put32(out.data() + 4 * i, uint32_t(values[i]));
    le::PutText(out.data() + kNameAt, name);
    std::copy(reserved.begin(), reserved.end(), out.begin() + kReservedAt);
    le::Put32(out.data() + kUnlistedAt, uint32_t(unlisted));
    le::Put32(out.data() + kSlotAt, uint32_t(slot));
    le::Put32(out.data() + kEmptyAt, uint32_t(empty));
    le::Put32(out.data() + kFileFlagAt, uint32_t(fileFlag));
    le::PutText(out.data() + kPathAt, filePath);
    return out;
}

std::optional<EffectRecord> EffectRecord::FromBytes(const uint8_t* data, size_t size) {
    if (data == nullptr || size != kSize) return std::nullopt;
    EffectRecord r;
    for (int i = 0; i < kValueCount; ++i) r.values[i] = le::GetS32(data + 4 * i);
    le::GetText(data + kNameAt, &r.name);
    // The reserved bytes are copied unchanged, so a record that is read and written again keeps
    // them byte for byte.
    std::copy(data + kReservedAt, data + kReservedAt + r.reserved.size(), r.reserved.begin());
    r.unlisted = le::GetS32(data + kUnlistedAt);
    r.slot = le::GetS32(data + kSlotAt);
    r.empty = le::GetS32(data + kEmptyAt);
    r.fileFlag = le::GetS32(data + kFileFlagAt);
    le::GetText(data + kPathAt, &r.filePath);
    // Only parameters 0…43 are checked, and values 44…63 are taken as read. A single checked value
    // that is negative or 0x1000 or above refuses the whole record.
    for (int i = 0; i < kCheckedValues; ++i) {
        if (r.values[i] < 0 || r.values[i] > kMaxRawValue) return std::nullopt;
    }
    return r;
}

EffectRecord EffectRecord::Empty() {
    EffectRecord r;
    r.empty = 1;
    return r;
}

}  // namespace k9
