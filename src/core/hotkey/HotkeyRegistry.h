#pragma once
// CHotkeyRegistry: every global hotkey of the program in one place, so that the effect buttons and
// the sound pad favourites never take the same key and are switched on and off together.
//
// It holds the effect-hotkey map (effect button id 10000–10023 → value, filled by the effects page),
// the favourites' hotkeys (favourite i is registered under 14000 + i; the sound pad store hands them
// over with SetFavouriteHotkeys), and the hotkey switch, stored as "Config"/"EnableHotKey" in the
// sound pad configuration file. Values use the encoding of IGlobalHotkeys; 0 means no hotkey.
//
// A registration the desktop refuses (another program holds the key) is ignored: the value stays
// stored and shown. Pressed hotkeys are passed to every activation handler until one takes the id.
// UI thread only.

#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include "core/hotkey/IGlobalHotkeys.h"

namespace k9 {

class CHotkeyRegistry {
  public:
    static constexpr int kFavouriteIdBase = 14000;
    static constexpr int kFavouriteIdLast = 14999;
    // A handler returns true when the id is its own.
    using Handler = std::function<bool(int id)>;

    CHotkeyRegistry() = default;
    ~CHotkeyRegistry();
    CHotkeyRegistry(const CHotkeyRegistry&) = delete;
    CHotkeyRegistry& operator=(const CHotkeyRegistry&) = delete;

    // The desktop's registration (not owned; null = none, nothing is registered).
    void SetBackend(IGlobalHotkeys* backend);
    IGlobalHotkeys* Backend() const { return m_backend; }
    bool BackendAvailable() const { return m_backend && m_backend->IsAvailable(); }

    // Reads the switch from the sound pad configuration file (default off) and keeps the path.
    void Load(const QString& moodConfigFile);
    bool HotkeysEnabled() const { return m_enabled; }
    // Off → on registers all, on → off unregisters all; writes only "Config"/"EnableHotKey".
    // False when the value could not be written (the switch is changed all the same).
    bool SetHotkeysEnabled(bool on);

    uint32_t EffectHotkey(int id) const;
    const std::map<int, uint32_t>& EffectHotkeys() const { return m_effectHotkeys; }
    // Stores the value in the map and, while the switch is on, registers (or unregisters) it.
    void SetEffectHotkey(int id, uint32_t value);

    // The favourites' hotkeys in favourite order. Call between UnregisterAll and RegisterAll when
    // the switch is on, so that renumbered favourites move with their keys.
    void SetFavouriteHotkeys(std::vector<uint32_t> hotkeys) { m_favourites = std::move(hotkeys); }
    const std::vector<uint32_t>& FavouriteHotkeys() const { return m_favourites; }

    // False for 0; true when a favourite or an effect button has the value.
    bool IsHotkeyInUse(uint32_t value) const;
    // The id that has `value` (effect button or 14000 + favourite), or -1.
    int IdOfHotkey(uint32_t value) const;

    // Registers every non-zero hotkey (favourites, then effects); only while the switch is on.
    void RegisterAll();
    void UnregisterAll();
    bool IsRegistered(int id) const { return m_registered.count(id) != 0; }
    // The ids whose registration the desktop refused at the last attempt.
    const std::set<int>& Refused() const { return m_refused; }

    void AddHandler(const void* owner, Handler handler);
    void RemoveHandlers(const void* owner);
    // Called by the backend for a pressed hotkey.
    void OnActivated(int id);

  private:
    void RegisterOne(int id, uint32_t value);
    void UnregisterOne(int id);

    IGlobalHotkeys* m_backend = nullptr;
    QString m_file;
    bool m_enabled = false;
    std::map<int, uint32_t> m_effectHotkeys;
    std::vector<uint32_t> m_favourites;
    std::set<int> m_registered;
    std::set<int> m_refused;
    std::vector<std::pair<const void*, Handler>> m_handlers;
};

}  // namespace k9
