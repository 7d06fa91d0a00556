#pragma once
// One effect: the built-in effects, the card's custom effects, the user's custom effects and the
// workspace's current state. Stored in the settings file as 1560 bytes, little-endian:
//    0  values     64 × int32 raw values indexed by parameter id (44…63 unused, 0)
//  256  name       64 UTF-16 units, zero-terminated
//  384  reserved   640 bytes, kept as read
// 1024  unlisted   non-zero: no effect button is marked for it
// 1028  slot       card custom effects 0…2; the user's custom effects slot + 3
// 1032  empty      1 for a custom slot nothing has been saved into
// 1036  file flag  non-zero when the effect is an effect file
// 1040  file path  260 UTF-16 units, zero-terminated

#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace k9 {

struct EffectRecord {
    static constexpr size_t kSize = 1560;
    static constexpr int kValueCount = 64;
    static constexpr int kMaxNameChars = 63;
    static constexpr int kMaxPathChars = 259;
    // Values travel to the card as 12-bit numbers.
    static constexpr int32_t kMaxRawValue = 0xFFF;

    std::array<int32_t, kValueCount> values{};
    std::array<char16_t, 64> name{};
    std::array<uint8_t, 640> reserved{};
    int32_t unlisted = 0;
    int32_t slot = 0;
    int32_t empty = 0;
    int32_t fileFlag = 0;
    std::array<char16_t, 260> filePath{};

    QString Name() const;
    void SetName(const QString& text);  // keeps at most 63 characters
    QString FilePath() const;
    void SetFilePath(const QString& text);  // keeps at most 259 characters

    std::array<uint8_t, kSize> ToBytes() const;
    // Nothing when the size is not 1560 bytes or a value of parameters 0…43 is not a 12-bit raw
    // value (a damaged record).
    static std::optional<EffectRecord> FromBytes(const uint8_t* data, size_t size);

    // An unused custom slot: all zero with the empty flag set.
    static EffectRecord Empty();

    bool operator==(const EffectRecord&) const = default;
};

}  // namespace k9
