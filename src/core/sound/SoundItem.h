#pragma once
// A sound pad entry, copied by value. The first 44 bytes (kind, name, hotkey, cloud id) are what
// the sound pad configuration file stores per entry, little-endian, the name as 16 UTF-16 code
// units with a zero tail.

#include <QString>
#include <array>
#include <cstdint>

namespace k9 {

enum class SoundKind : int32_t {
    Builtin = 0,    // a built-in clip; the path is its resource name
    LocalFile = 1,  // an MP3 file; the path is the file's full path
    Cloud = 2,      // a cloud sound not yet on disk; the path is its download URL
};

struct SoundItem {
    static constexpr int kNameUnits = 16;
    static constexpr int kPathUnits = 260;
    static constexpr int kMaxNameChars = 8;
    static constexpr int kHeadSize = 44;

    SoundKind kind = SoundKind::Builtin;
    std::array<char16_t, kNameUnits> name{};
    uint32_t hotkey = 0;  // high word: modifiers (Alt 1, Ctrl 2, Shift 4); low word: key code
    int32_t cloudId = 0;
    std::array<char16_t, kPathUnits> path{};
    int32_t downloadState = 0;  // cloud categories only: 0 idle, 1 downloading, 2 downloaded

    // The name cut to its first 8 characters, the path to 259.
    static SoundItem Make(SoundKind kind, const QString& name, const QString& path);

    QString Name() const;
    QString Path() const;
    void SetName(const QString& text, int maxChars = kMaxNameChars);
    void SetPath(const QString& text);

    std::array<uint8_t, kHeadSize> HeadBytes() const;
    // Takes kind, name, hotkey and cloud id from 44 bytes.
    void SetHeadBytes(const uint8_t* bytes);
};

}  // namespace k9
