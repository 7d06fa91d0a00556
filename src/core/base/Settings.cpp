/*
 * Loads the integers of section "Settings" and the strings of section "StringSettings" named in
 * two static tables into caches ordered by index, then serves them by index. Integer writes go
 * through the profile file, and the cache is kept in step with them.
 */
#include "core/base/Settings.h"

namespace k9 {

// Each row is (index, key, default) and is stored at m_ints[row.index], so the index must lie in
// [0, kIntCount). A missing or empty key yields the default; for example, CloseBtnOperation reads
// as 1.
const std::array<CSettings::IntSetting, CSettings::kIntCount> CSettings::kIntTable = {{
    {kCloseBtnOperation, "CloseBtnOperation", 1},
    {kMainWndWidth, "MainWndWidth", 0},
    {kMainWndHeight, "MainWndHeight", 0},
    {kMainWinTopmost, "MainWinTopmost", 0},
    {kMiniToTray, "MiniToTray", 0},
}};

const std::array<CSettings::StringSetting, CSettings::kStringCount> CSettings::kStringTable = {{
    {kLatestPrjFile, "LatestPrjFile", ""},
}};

bool CSettings::Load(const QString& path) {
    if (path.isEmpty()) return false;
    m_profile.SetPath(path);
    m_profile.CreateIfMissing();
    for (const IntSetting& s : kIntTable) {
        m_ints[s.index] = m_profile.GetInt(QStringLiteral("Settings"), QLatin1String(s.key), s.defaultValue);
    }
    for (const StringSetting& s : kStringTable) {
        m_strings[s.index] = m_profile.GetString(QStringLiteral("StringSettings"), QLatin1String(s.key),
                                                 QLatin1String(s.defaultValue), 259);
    }
    // Set only after both tables were read, so GetInt and GetString return nullopt until a Load
    // with a non-empty path has run.
    m_loaded = true;
    return true;
}

std::optional<int> CSettings::GetInt(int index) const {
    if (!m_loaded || index < 0 || index >= kIntCount) return std::nullopt;
    return m_ints[index];
}

std::optional<QString> CSettings::GetString(int index) const {
    if (!m_loaded || index < 0 || index >= kStringCount) return std::nullopt;
    return m_strings[index];
}

bool CSettings::WriteInt(long value, const QString& section, const QString& key) {
    // The cache changes only after the file write succeeded, so a failed write leaves the cache
    // matching the file.
    if (!m_profile.WriteInt(section, key, value)) return false;
    // Only section "Settings" is cached. A write to another section, or to a key absent from
    // kIntTable, reaches only the file. Keys compare case-insensitively, like the file's own
    // names.
    if (section.compare(QLatin1String("Settings"), Qt::CaseInsensitive) == 0) {
        for (const IntSetting& s : kIntTable) {
            if (key.compare(QLatin1String(s.key), Qt::CaseInsensitive) == 0) m_ints[s.index] = static_cast<int>(value);
        }
    }
    return true;
}

// Read from the file on each call, never cached, and cut to 260 characters.
QString CSettings::ReadLastRecordTime() const {
    return m_profile.GetString(QStringLiteral("Time"), QStringLiteral("LastRecordTime"), {}, 260);
}

}  // namespace k9
