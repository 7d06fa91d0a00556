#pragma once
// Settings sections, record reading and writing, and effect-number conventions shared by the
// workspace's source files. Internal to the model library.

#include <QString>
#include <array>
#include <optional>

#include "core/base/Log.h"
#include "core/base/ProfileFile.h"

namespace k9::ws {

inline const QString kLastStatus = QStringLiteral("LastStatus");
inline const QString kCurrentEffect = QStringLiteral("CurrentEffect");
inline const QString kCustomPreset = QStringLiteral("CustomPreset");
inline const QString kDeviceCustomEffect = QStringLiteral("DeviceCustomEffect");
inline const QString kMyCustomEffect = QStringLiteral("MyCustomEffect");
inline const QString kDownloadEffect = QStringLiteral("DownloadEffect");
inline const QString kCount = QStringLiteral("count");

inline constexpr int kEffectBit = 0x40;          // marks an effect number made on the computer
inline constexpr int kFileCardEffectBase = 148;  // + slot: card custom effect made from an effect file
inline constexpr int kFileMyEffectBase = 151;    // + slot: user custom effect made from an effect file
inline constexpr int kEffectFileInUse = 164;
inline constexpr int kFirstCardCustomEffect = 9;  // card effects 9…11 are the card's custom slots
inline constexpr int kMaxCardEffectNumber = 9;    // larger numbers from the card are not applied as effects

// Reads a record stored as a structure; a key that exists but does not decode is logged and
// ignored.
template <class R>
std::optional<R> ReadRecord(const ProfileFile& file, const QString& section, const QString& key) {
    if (!file.HasKey(section, key)) return std::nullopt;
    std::array<uint8_t, R::kSize> bytes{};
    std::optional<R> record;
    if (file.GetStruct(section, key, bytes.data(), bytes.size()))
        record = R::FromBytes(bytes.data(), bytes.size());
    if (!record) K9_FAIL("damaged record ignored: [%s] %s", qUtf8Printable(section), qUtf8Printable(key));
    return record;
}

template <class R>
bool WriteRecord(ProfileFile& file, const QString& section, const QString& key, const R& record) {
    const auto bytes = record.ToBytes();
    if (file.WriteStruct(section, key, bytes.data(), bytes.size())) return true;
    K9_FAIL("cannot write [%s] %s to %s", qUtf8Printable(section), qUtf8Printable(key),
            qUtf8Printable(file.Path()));
    return false;
}

}  // namespace k9::ws
