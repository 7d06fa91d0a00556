/*
 * Converts a sound pad entry between QString and fixed, zero-padded UTF-16 arrays, and packs or
 * unpacks its 44-byte little-endian head: kind at offset 0, the 16 name units at 4 to 35, the
 * hotkey at 36 and the cloud id at 40. Make fills an entry through the setters, so their
 * truncation rules apply to it.
 */
#include "core/sound/SoundItem.h"

#include <algorithm>

namespace k9 {

namespace {

template <size_t N>
QString UnitsToString(const std::array<char16_t, N>& units) {
    // The text ends at the first zero unit, or after all N units when none is zero.
    const auto end = std::find(units.begin(), units.end(), u'\0');
    return QString::fromUtf16(units.data(), qsizetype(end - units.begin()));
}

template <size_t N>
void StringToUnits(const QString& text, std::array<char16_t, N>& units) {
    units.fill(u'\0');
    // One unit is always left for the terminator. For example, a 300-character path keeps its
    // first 259 units.
    const qsizetype n = std::min<qsizetype>(text.size(), qsizetype(N) - 1);
    for (qsizetype i = 0; i < n; ++i) units[size_t(i)] = text[i].unicode();
}

void Put32(uint8_t* at, uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = uint8_t(v >> (8 * i));
}
uint32_t Le32(const uint8_t* at) {
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

}  // namespace

SoundItem SoundItem::Make(SoundKind kind, const QString& name, const QString& path) {
    SoundItem item;
    item.kind = kind;
    item.SetName(name);
    item.SetPath(path);
    return item;
}

QString SoundItem::Name() const { return UnitsToString(name); }
QString SoundItem::Path() const { return UnitsToString(path); }

// The cut to `maxChars` comes first and the 15-unit cap second, so the default keeps at most 8
// units and any larger limit still stops at 15.
void SoundItem::SetName(const QString& text, int maxChars) { StringToUnits(text.left(maxChars), name); }
void SoundItem::SetPath(const QString& text) { StringToUnits(text, path); }

std::array<uint8_t, SoundItem::kHeadSize> SoundItem::HeadBytes() const {
    std::array<uint8_t, kHeadSize> bytes{};
    Put32(&bytes[0], uint32_t(kind));
    for (int i = 0; i < kNameUnits; ++i) {
        bytes[size_t(4 + 2 * i)] = uint8_t(name[size_t(i)] & 0xFF);
        bytes[size_t(5 + 2 * i)] = uint8_t(name[size_t(i)] >> 8);
    }
    Put32(&bytes[36], hotkey);
    Put32(&bytes[40], uint32_t(cloudId));
    return bytes;
}

void SoundItem::SetHeadBytes(const uint8_t* bytes) {
    // The signed cast round-trips HeadBytes' `uint32_t(kind)`.
    kind = SoundKind(int32_t(Le32(bytes)));
    for (int i = 0; i < kNameUnits; ++i) name[size_t(i)] = char16_t(bytes[4 + 2 * i] | bytes[5 + 2 * i] << 8);
    // Forced to zero so that a head with 16 non-zero name units still reads back as at most 15.
    name[kNameUnits - 1] = u'\0';
    hotkey = Le32(bytes + 36);
    cloudId = int32_t(Le32(bytes + 40));
}

}  // namespace k9
