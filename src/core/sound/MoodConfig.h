#pragma once
// MoodConfig: the process-wide store of the sound pads, kept in "NVK9MAXMOODCFG.ini" (the
// settings format of ProfileFile): the favourites with their hotkeys ("HotkeyMood" /
// "HotkeyMoodPath"), the local MP3 entries ("DIY" / "DIYPath"), the downloaded cloud sounds
// ("Download" / "DownloadPath"), the volume and the hotkey switch ("Config"). Each entry is stored
// as the 44-byte head of its SoundItem in the structure encoding plus its path; entries are
// renumbered 0 … count−1 on every save. Every mutating call saves at once (whole file, replaced in
// one rename).
//
// Besides the file it holds the cloud sound categories (filled by the cloud list downloader) and
// the effect hotkeys (filled by the effects page); the hotkey registry reads the hotkey values
// from here and is told around every change that moves favourites or flips the switch.
//
// Threads: everything but the cloud categories is UI-thread only. The cloud categories are guarded
// by their own lock and may be used from any thread.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "core/base/Lock.h"
#include "core/sound/SoundItem.h"

namespace k9 {

class MoodConfig {
  public:
    static constexpr const char* kFileName = "NVK9MAXMOODCFG.ini";
    static constexpr int kHotkeyIdBase = 14000;
    static constexpr int kDefaultVolume = 76;  // a file without "Config"/"Volume"
    static constexpr int kNewFileVolume = 50;

    // Called before (false) and after (true) a change that renumbers the favourites or turns the
    // hotkeys on or off, so the registry can unregister and register again.
    using HotkeyBracket = std::function<void(bool after)>;

    MoodConfig() = default;

    // Reads the file, or creates it (only the byte-order mark) with volume 50 and hotkeys off.
    // False when it can neither be read nor created; the store stays empty and usable.
    bool Load(const QString& path);
    // Rewrites every list and "Config". False when the file could not be written.
    bool Save();
    const QString& Path() const { return m_path; }
    // Favourite i is registered under the id HotkeyIdBase() + i.
    int HotkeyIdBase() const { return m_hotkeyIdBase; }

    // Favourites.
    const std::vector<SoundItem>& Favourites() const { return m_favourites; }
    void AddFavourite(const SoundItem& item);
    // Several at the end, saved once.
    void AddFavourites(const std::vector<SoundItem>& items);
    void RemoveFavourite(int index);
    // Removes the entry whose name and path both equal `item`'s; false when none did.
    bool RemoveFavourite(const SoundItem& item);
    // An entry with the same path or the same name, ignoring case.
    bool ContainsFavourite(const SoundItem& item) const;
    uint32_t FavouriteHotkey(int index) const;
    void SetFavouriteHotkey(int index, uint32_t hotkey);

    // Local MP3 entries: a new entry replaces one of the same name and goes to the end.
    const std::vector<SoundItem>& LocalList() const { return m_local; }
    void AddLocal(const SoundItem& item);
    void RemoveLocal(int index);
    void RenameLocal(int index, const QString& name);

    // Downloaded cloud sounds: a new entry replaces one of the same cloud id.
    const std::vector<SoundItem>& Downloaded() const { return m_downloaded; }
    void AddDownloaded(const SoundItem& item);
    std::optional<SoundItem> FindDownloaded(int cloudId) const;

    int Volume() const { return m_volume; }
    void SetVolume(int volume);
    bool HotkeysEnabled() const { return m_hotkeysEnabled != 0; }
    void SetHotkeysEnabled(bool on);
    void SetHotkeyBracket(HotkeyBracket bracket) { m_bracket = std::move(bracket); }

    // Effect hotkeys (id → value), owned by the effects page; never written to this file.
    std::map<int, uint32_t>& EffectHotkeys() { return m_effectHotkeys; }
    const std::map<int, uint32_t>& EffectHotkeys() const { return m_effectHotkeys; }

    // Cloud categories (under their lock; never saved).
    void ClearCloud();
    // The new category's index, or −1 when the lists got out of step.
    int AddCloudCategory(const QString& title);
    void AppendCloudItem(int category, const SoundItem& item);
    void SetCloudDownloadState(int category, int index, int state);
    int CloudCategoryCount() const;
    std::vector<SoundItem> CloudCategory(int category) const;
    QString CloudTitle(int category) const;

  private:
    void LoadList(const QString& section, const QString& pathSection, bool mustExist,
                  std::vector<SoundItem>* list) const;
    void Bracket(bool after) const;

    QString m_path;
    int m_hotkeysEnabled = 0;
    int m_volume = kNewFileVolume;
    std::vector<SoundItem> m_local;
    std::vector<SoundItem> m_downloaded;
    std::vector<SoundItem> m_favourites;
    int m_hotkeyIdBase = kHotkeyIdBase;
    std::vector<std::vector<SoundItem>> m_cloud;  // guarded by m_cloudLock
    QStringList m_cloudTitles;                    // guarded by m_cloudLock
    std::map<int, uint32_t> m_effectHotkeys;
    mutable ccm_util::CLock m_cloudLock;
    HotkeyBracket m_bracket;
};

}  // namespace k9
