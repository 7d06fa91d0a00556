#pragma once
// One preset of a parameter group, and the record kept under "CustomPreset" in the settings file:
// 168 bytes, little-endian.
//   0  name      16 UTF-16 units, zero-terminated
//  32  values    32 × int32 raw values in the order of the group's parameter list
// 160  count     number of values used (must equal the group's parameter count to apply)
// 164  reserved  0

#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace k9 {

struct PresetRecord {
    static constexpr size_t kSize = 168;
    static constexpr int kMaxValues = 32;
    static constexpr int kMaxNameChars = 15;

    std::array<char16_t, 16> name{};
    std::array<int32_t, kMaxValues> values{};
    int32_t count = 0;
    int32_t reserved = 0;

    QString Name() const;
    // Keeps at most 15 characters.
    void SetName(const QString& text);

    std::array<uint8_t, kSize> ToBytes() const;
    // Nothing when the size is not 168 bytes or the count is outside 0…32 (a damaged record).
    static std::optional<PresetRecord> FromBytes(const uint8_t* data, size_t size);

    bool operator==(const PresetRecord&) const = default;
};

}  // namespace k9
