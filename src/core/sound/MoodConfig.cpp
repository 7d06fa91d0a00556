/*
 * Keeps the sound pad lists and settings in a ProfileFile and the cloud categories in memory. Load
 * reads each section pair into a vector. Every list mutation edits its vector and calls Save,
 * which rebuilds all three lists and Config as one batch of changes applied in a single call.
 * Changes that shift favourite indices, and with them hotkey ids, are wrapped in Bracket calls;
 * volume and the hotkey switch are written as single keys. The cloud lists sit under m_cloudLock
 * and never reach the file.
 */
#include "core/sound/MoodConfig.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>

#include "core/base/Log.h"
#include "core/base/ProfileFile.h"

namespace k9 {

namespace {

const QString kFavourites = QStringLiteral("HotkeyMood");
const QString kFavouritePaths = QStringLiteral("HotkeyMoodPath");
const QString kLocal = QStringLiteral("DIY");
const QString kLocalPaths = QStringLiteral("DIYPath");
const QString kDownload = QStringLiteral("Download");
const QString kDownloadPaths = QStringLiteral("DownloadPath");
const QString kConfig = QStringLiteral("Config");
const QString kCount = QStringLiteral("count");
const QString kVolume = QStringLiteral("Volume");
const QString kEnableHotKey = QStringLiteral("EnableHotKey");

void ListChanges(const QString& section, const QString& pathSection, const std::vector<SoundItem>& list,
                 std::vector<ProfileFile::Change>* changes) {
    using Change = ProfileFile::Change;
    // Dropping both sections first removes entries above the new count, so the file holds exactly
    // keys 0 … size−1.
    changes->push_back(Change::RemoveSection(section));
    changes->push_back(Change::RemoveSection(pathSection));
    changes->push_back(Change::SetInt(section, kCount, long(list.size())));
    for (size_t i = 0; i < list.size(); ++i) {
        const QString key = QString::number(i);
        const auto head = list[i].HeadBytes();
        changes->push_back(Change::SetStruct(section, key, head.data(), head.size()));
        // The head and the path share the key, which links the two sections entry by entry.
        changes->push_back(Change::Set(pathSection, key, list[i].Path()));
    }
}

}  // namespace

bool MoodConfig::Load(const QString& path) {
    m_path = path;
    m_hotkeyIdBase = kHotkeyIdBase;
    ProfileFile file(path);
    // A missing file leaves the lists untouched; volume and switch get their new-file values only
    // when creating succeeds, while m_path is set either way.
    if (!QFile::exists(path)) {
        if (!file.CreateIfMissing()) return false;
        m_volume = kNewFileVolume;
        m_hotkeysEnabled = 0;
        return true;
    }
    // Favourites are kept whatever their paths name; local and downloaded entries are dropped when
    // their file is gone.
    LoadList(kFavourites, kFavouritePaths, false, &m_favourites);
    LoadList(kLocal, kLocalPaths, true, &m_local);
    LoadList(kDownload, kDownloadPaths, true, &m_downloaded);
    // A missing key gives 76, and an out-of-range value is clamped.
    m_volume = std::clamp(file.GetInt(kConfig, kVolume, kDefaultVolume), 0, 100);
    m_hotkeysEnabled = file.GetInt(kConfig, kEnableHotKey, 0);
    return true;
}

void MoodConfig::LoadList(const QString& section, const QString& pathSection, bool mustExist,
                          std::vector<SoundItem>* list) const {
    ProfileFile file(m_path);
    list->clear();
    const int count = file.GetInt(section, kCount, 0);
    const QStringList keys = file.Keys(section);
    // Only keys 0 … count−1 are read. Example: count 3 with keys "0" and "2" loads two entries,
    // which the next save renumbers 0 and 1.
    for (int i = 0; i < count; ++i) {
        const QString key = QString::number(i);
        // A count far beyond the keys present costs nothing more than the keys themselves.
        if (!keys.contains(key, Qt::CaseInsensitive)) continue;
        uint8_t head[SoundItem::kHeadSize];
        if (!file.GetStruct(section, key, head, sizeof head)) continue;
        const QString path = file.GetString(pathSection, key, {}, SoundItem::kPathUnits);
        // An entry with an unreadable head, an empty path or, where required, a missing file is
        // skipped without a log.
        if (path.isEmpty() || (mustExist && !QFileInfo(path).isFile())) continue;
        SoundItem item;
        item.SetHeadBytes(head);
        item.SetPath(path);
        list->push_back(item);
    }
}

bool MoodConfig::Save() {
    // Before Load sets a path there is nothing to write to.
    if (m_path.isEmpty()) return false;
    // Every list and the settings go in one rewrite, which replaces the file in one rename: a
    // failure leaves the previous file whole, and a save costs one write however long the lists.
    std::vector<ProfileFile::Change> changes;
    ListChanges(kFavourites, kFavouritePaths, m_favourites, &changes);
    ListChanges(kLocal, kLocalPaths, m_local, &changes);
    ListChanges(kDownload, kDownloadPaths, m_downloaded, &changes);
    changes.push_back(ProfileFile::Change::SetInt(kConfig, kVolume, m_volume));
    changes.push_back(ProfileFile::Change::SetInt(kConfig, kEnableHotKey, m_hotkeysEnabled));
    if (!ProfileFile(m_path).Apply(changes)) {
        K9_FAIL("cannot save %s", qUtf8Printable(m_path));
        return false;
    }
    return true;
}

void MoodConfig::Bracket(bool after) const {
    if (m_bracket && m_hotkeysEnabled) m_bracket(after);
}

void MoodConfig::AddFavourite(const SoundItem& item) {
    // Appending leaves existing indices, and so their hotkey ids, unchanged; no bracket is called.
    m_favourites.push_back(item);
    Save();
}

void MoodConfig::AddFavourites(const std::vector<SoundItem>& items) {
    m_favourites.insert(m_favourites.end(), items.begin(), items.end());
    Save();
}

void MoodConfig::RemoveFavourite(int index) {
    if (index < 0 || index >= int(m_favourites.size())) return;
    // Erasing shifts each later favourite down one index and so changes its hotkey id
    // HotkeyIdBase() + i, hence the calls on both sides.
    Bracket(false);
    m_favourites.erase(m_favourites.begin() + index);
    Bracket(true);
    Save();
}

bool MoodConfig::RemoveFavourite(const SoundItem& item) {
    if (m_favourites.empty()) return false;
    // Both bracket calls and the save happen even when no entry matches.
    Bracket(false);
    const auto it = std::find_if(m_favourites.begin(), m_favourites.end(), [&](const SoundItem& f) {
        // Matching here is exact on both name and path, stricter than ContainsFavourite, which
        // accepts either one ignoring case.
        return f.Name() == item.Name() && f.Path() == item.Path();
    });
    const bool found = it != m_favourites.end();
    if (found) m_favourites.erase(it);
    Bracket(true);
    Save();
    return found;
}

bool MoodConfig::ContainsFavourite(const SoundItem& item) const {
    return std::any_of(m_favourites.begin(), m_favourites.end(), [&](const SoundItem& f) {
        return f.Path().compare(item.Path(), Qt::CaseInsensitive) == 0 ||
               f.Name().compare(item.Name(), Qt::CaseInsensitive) == 0;
    });
}

uint32_t MoodConfig::FavouriteHotkey(int index) const {
    return index >= 0 && index < int(m_favourites.size()) ? m_favourites[size_t(index)].hotkey : 0;
}

void MoodConfig::SetFavouriteHotkey(int index, uint32_t hotkey) {
    if (index < 0 || index >= int(m_favourites.size())) return;
    // A new value moves no index, so it is saved without a bracket.
    m_favourites[size_t(index)].hotkey = hotkey;
    Save();
}

void MoodConfig::AddLocal(const SoundItem& item) {
    const QString name = item.Name();
    // Every entry with the same name (case-sensitive) is removed, and the new one is appended
    // last.
    m_local.erase(
        std::remove_if(m_local.begin(), m_local.end(), [&](const SoundItem& e) { return e.Name() == name; }),
        m_local.end());
    m_local.push_back(item);
    Save();
}

void MoodConfig::RemoveLocal(int index) {
    if (index < 0 || index >= int(m_local.size())) return;
    m_local.erase(m_local.begin() + index);
    Save();
}

void MoodConfig::RenameLocal(int index, const QString& name) {
    if (index < 0 || index >= int(m_local.size())) return;
    m_local[size_t(index)].SetName(name, SoundItem::kMaxNameChars - 1);
    Save();
}

void MoodConfig::AddDownloaded(const SoundItem& item) {
    const auto same = std::find_if(m_downloaded.begin(), m_downloaded.end(),
                                   [&](const SoundItem& e) { return e.cloudId == item.cloudId; });
    // Only the first entry with that cloud id is replaced.
    if (same != m_downloaded.end()) m_downloaded.erase(same);
    m_downloaded.push_back(item);
    Save();
}

std::optional<SoundItem> MoodConfig::FindDownloaded(int cloudId) const {
    for (const SoundItem& e : m_downloaded) {
        if (e.cloudId == cloudId) return e;
    }
    return std::nullopt;
}

void MoodConfig::SetVolume(int volume) {
    m_volume = std::clamp(volume, 0, 100);
    // Writes just this key rather than rewriting the whole file.
    ProfileFile(m_path).WriteInt(kConfig, kVolume, m_volume);
}

void MoodConfig::SetHotkeysEnabled(bool on) {
    // Bracket checks the switch itself, so turning off must bracket before the flag drops and
    // turning on must bracket after it rises.
    if (HotkeysEnabled() && !on) Bracket(false);
    const bool wasOn = HotkeysEnabled();
    m_hotkeysEnabled = on ? 1 : 0;
    if (!wasOn && on) Bracket(true);
    ProfileFile(m_path).WriteInt(kConfig, kEnableHotKey, m_hotkeysEnabled);
}

void MoodConfig::ClearCloud() {
    ccm_util::CAutoLock lock(m_cloudLock);
    m_cloud.clear();
    m_cloudTitles.clear();
}

int MoodConfig::AddCloudCategory(const QString& title) {
    ccm_util::CAutoLock lock(m_cloudLock);
    m_cloud.emplace_back();
    m_cloudTitles.append(title);
    // The new index is valid only while both lists grew together.
    if (qsizetype(m_cloud.size()) != m_cloudTitles.size()) return -1;
    return int(m_cloud.size()) - 1;
}

void MoodConfig::AppendCloudItem(int category, const SoundItem& item) {
    ccm_util::CAutoLock lock(m_cloudLock);
    if (category >= 0 && category < int(m_cloud.size())) m_cloud[size_t(category)].push_back(item);
}

void MoodConfig::SetCloudDownloadState(int category, int index, int state) {
    ccm_util::CAutoLock lock(m_cloudLock);
    if (category < 0 || category >= int(m_cloud.size())) return;
    auto& list = m_cloud[size_t(category)];
    if (index >= 0 && index < int(list.size())) list[size_t(index)].downloadState = state;
}

int MoodConfig::CloudCategoryCount() const {
    ccm_util::CAutoLock lock(m_cloudLock);
    return int(m_cloud.size());
}

std::vector<SoundItem> MoodConfig::CloudCategory(int category) const {
    ccm_util::CAutoLock lock(m_cloudLock);
    if (category < 0 || category >= int(m_cloud.size())) return {};
    // A copy, so the caller reads it without holding the lock.
    return m_cloud[size_t(category)];
}

QString MoodConfig::CloudTitle(int category) const {
    ccm_util::CAutoLock lock(m_cloudLock);
    return category >= 0 && category < m_cloudTitles.size() ? m_cloudTitles[category] : QString();
}

}  // namespace k9
