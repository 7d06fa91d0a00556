#pragma once
// Little-endian fields and UTF-16 text fields of the stored records. Records are written field by
// field through these helpers, never by copying a C++ struct, so a record stored on one system reads
// back on another byte for byte.

#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace k9::le {

inline void Put32(uint8_t* at, uint32_t v) {
    at[0] = uint8_t(v);
    at[1] = uint8_t(v >> 8);
    at[2] = uint8_t(v >> 16);
    at[3] = uint8_t(v >> 24);
}

inline uint32_t Get32(const uint8_t* at) {
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

inline int32_t GetS32(const uint8_t* at) { return static_cast<int32_t>(Get32(at)); }

inline float GetFloat(const uint8_t* at) {
    uint32_t bits = Get32(at);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

template <size_t N>
void PutText(uint8_t* at, const std::array<char16_t, N>& text) {
    for (size_t i = 0; i < N; ++i) {
        at[2 * i] = uint8_t(text[i]);
        at[2 * i + 1] = uint8_t(text[i] >> 8);
    }
}

template <size_t N>
void GetText(const uint8_t* at, std::array<char16_t, N>* text) {
    for (size_t i = 0; i < N; ++i) (*text)[i] = char16_t(at[2 * i] | at[2 * i + 1] << 8);
}

// The text up to the first terminator (or the whole field when it has none).
template <size_t N>
QString ToQString(const std::array<char16_t, N>& text) {
    size_t len = 0;
    while (len < N && text[len] != 0) ++len;
    return QString::fromUtf16(text.data(), qsizetype(len));
}

// Stores at most maxChars UTF-16 units of `value` (never more than N − 1) and zero-fills the rest.
template <size_t N>
void FromQString(const QString& value, std::array<char16_t, N>* text, size_t maxChars = N - 1) {
    text->fill(0);
    size_t len = std::min<size_t>({size_t(value.size()), maxChars, N - 1});
    // Do not leave half of a surrogate pair at the cut.
    if (len > 0 && len < size_t(value.size()) && value.at(qsizetype(len) - 1).isHighSurrogate()) --len;
    for (size_t i = 0; i < len; ++i) (*text)[i] = value.at(qsizetype(i)).unicode();
}

}  // namespace k9::le
