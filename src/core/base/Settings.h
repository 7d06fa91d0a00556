#pragma once
// The settings object: the integers of "Settings" and the strings of "StringSettings" read from the
// settings file at start, asked for by index. Before Load() succeeds every setting is absent.
// UI thread only; other parts write their own sections through Profile().

#include <QString>

#include <array>
#include <optional>

#include "core/base/ProfileFile.h"

namespace k9 {

class CSettings {
public:
    enum IntIndex : int {
        kCloseBtnOperation = 0,
        kMainWndWidth = 1,
        kMainWndHeight = 2,
        kMainWinTopmost = 3,
        kMiniToTray = 4,
        kIntCount = 5,
    };
    enum StringIndex : int {
        kLatestPrjFile = 0,
        kStringCount = 1,
    };
    struct IntSetting {
        int index;
        const char* key;
        int defaultValue;
    };
    struct StringSetting {
        int index;
        const char* key;
        const char* defaultValue;
    };
    static const std::array<IntSetting, kIntCount> kIntTable;
    static const std::array<StringSetting, kStringCount> kStringTable;

    // Keeps the path, creates a missing file holding only FF FE, reads the tables. False for an
    // empty path (the settings stay absent); a file that cannot be created reads as defaults.
    bool Load(const QString& path);
    bool IsLoaded() const { return m_loaded; }

    std::optional<int> GetInt(int index) const;
    std::optional<QString> GetString(int index) const;
    // Writes "%ld" of the value; updates the cached copy when it is one of the table's keys.
    bool WriteInt(long value, const QString& section, const QString& key);
    QString ReadLastRecordTime() const;

    ProfileFile& Profile() { return m_profile; }
    const ProfileFile& Profile() const { return m_profile; }

private:
    ProfileFile m_profile;
    bool m_loaded = false;
    std::array<int, kIntCount> m_ints{};
    std::array<QString, kStringCount> m_strings{};
};

}  // namespace k9
