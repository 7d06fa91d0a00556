#pragma once
// A cloud effect, as listed by the cloud service and as kept under "DownloadEffect" in the settings
// file: 784 bytes, little-endian.
//   0  name        64 UTF-16 units ("&" doubled)
// 128  category    64 UTF-16 units ("&" doubled)
// 256  location    260 UTF-16 units: the download URL, or the local file path once downloaded
// 776  reserved    0
// 780  downloaded  1 in the downloaded list, 0 in the cloud list

#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace k9 {

struct CloudEffectRecord {
    static constexpr size_t kSize = 784;

    std::array<char16_t, 64> name{};
    std::array<char16_t, 64> category{};
    std::array<char16_t, 260> location{};
    int32_t reserved = 0;
    int32_t downloaded = 0;

    QString Name() const;
    void SetName(const QString& text);
    QString Category() const;
    void SetCategory(const QString& text);
    QString Location() const;
    void SetLocation(const QString& text);

    std::array<uint8_t, kSize> ToBytes() const;
    // Nothing when the size is not 784 bytes.
    static std::optional<CloudEffectRecord> FromBytes(const uint8_t* data, size_t size);

    bool operator==(const CloudEffectRecord&) const = default;
};

}  // namespace k9
