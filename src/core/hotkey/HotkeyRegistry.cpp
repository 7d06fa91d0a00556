/*
 * Keeps the hotkey values and the switch, and mirrors them into the backend. m_registered holds
 * the ids the backend accepted, and m_refused holds those it declined at the last attempt.
 * RegisterOne and UnregisterOne are the only places that register or unregister keys with the
 * backend. OnActivated forwards a pressed id to the handlers in the order they were added.
 */
#include "core/hotkey/HotkeyRegistry.h"

#include <algorithm>

#include "core/base/Log.h"
#include "core/base/ProfileFile.h"

namespace k9 {

namespace {
const QString kConfig = QStringLiteral("Config");
const QString kEnableHotKey = QStringLiteral("EnableHotKey");
}  // namespace

// Detaching the backend unregisters every key and clears its activation callback before the
// registry goes away.
CHotkeyRegistry::~CHotkeyRegistry() { SetBackend(nullptr); }

void CHotkeyRegistry::SetBackend(IGlobalHotkeys* backend) {
    if (backend == m_backend) return;
    const bool wasOn = m_enabled && !m_registered.empty();
    if (m_backend) {
        UnregisterAll();
        // The old backend loses its callback before the pointer changes, so it no longer reaches
        // OnActivated.
        m_backend->SetActivatedHandler({});
    }
    m_backend = backend;
    if (!m_backend) return;
    m_backend->SetActivatedHandler([this](int id) { OnActivated(id); });
    // Keys move to the new backend at once while the switch is on.
    if (m_enabled || wasOn) RegisterAll();
}

void CHotkeyRegistry::Load(const QString& moodConfigFile) {
    m_file = moodConfigFile;
    // Any stored value other than 0 turns the switch on; a missing key counts as off.
    m_enabled = ProfileFile(m_file).GetInt(kConfig, kEnableHotKey, 0) != 0;
    if (m_enabled) RegisterAll();
}

bool CHotkeyRegistry::SetHotkeysEnabled(bool on) {
    // Unregistering happens while m_enabled is still set. m_enabled is set before RegisterAll,
    // which does nothing while it is false.
    if (m_enabled && !on) UnregisterAll();
    const bool wasOff = !m_enabled;
    m_enabled = on;
    if (wasOff && on) RegisterAll();
    // Without a file path from Load, the switch changes only in memory and the call reports
    // success.
    if (m_file.isEmpty()) return true;
    ProfileFile file(m_file);
    if (!file.CreateIfMissing() || !file.WriteInt(kConfig, kEnableHotKey, on ? 1 : 0)) {
        K9_FAIL("cannot store the hotkey switch in %s", qPrintable(m_file));
        return false;
    }
    return true;
}

uint32_t CHotkeyRegistry::EffectHotkey(int id) const {
    const auto it = m_effectHotkeys.find(id);
    return it == m_effectHotkeys.end() ? 0 : it->second;
}

void CHotkeyRegistry::SetEffectHotkey(int id, uint32_t value) {
    // The value is kept even while the switch is off, so RegisterAll picks it up later; a value of
    // 0 unregisters the id.
    m_effectHotkeys[id] = value;
    if (!m_enabled) return;
    if (value != 0) {
        RegisterOne(id, value);
    } else {
        UnregisterOne(id);
    }
}

bool CHotkeyRegistry::IsHotkeyInUse(uint32_t value) const { return IdOfHotkey(value) >= 0; }

int CHotkeyRegistry::IdOfHotkey(uint32_t value) const {
    if (value == 0) return -1;
    // Favourites are searched first, so a value held by both a favourite and an effect button
    // gives the favourite's id, such as 14002 for favourite 2.
    for (size_t i = 0; i < m_favourites.size(); ++i) {
        if (m_favourites[i] == value) return kFavouriteIdBase + int(i);
    }
    for (const auto& [id, v] : m_effectHotkeys) {
        if (v == value) return id;
    }
    return -1;
}

void CHotkeyRegistry::RegisterAll() {
    if (!m_enabled) return;
    const int favourites =
        int(std::min<size_t>(m_favourites.size(), kFavouriteIdLast - kFavouriteIdBase + 1));
    for (int i = 0; i < favourites; ++i) {
        if (m_favourites[size_t(i)] != 0) RegisterOne(kFavouriteIdBase + i, m_favourites[size_t(i)]);
    }
    for (const auto& [id, value] : m_effectHotkeys) {
        if (value != 0) RegisterOne(id, value);
    }
}

void CHotkeyRegistry::UnregisterAll() {
    // Iterates over a copy because UnregisterOne erases from m_registered.
    const std::set<int> ids = m_registered;
    for (int id : ids) UnregisterOne(id);
}

void CHotkeyRegistry::RegisterOne(int id, uint32_t value) {
    if (!m_backend) return;
    // An id that is already registered is dropped first so that it can take a new value.
    if (m_registered.count(id)) UnregisterOne(id);
    if (m_backend->Register(id, value)) {
        m_registered.insert(id);
        m_refused.erase(id);
    } else {
        // Another program may hold the key; the value stays stored and shown.
        m_refused.insert(id);
        K9_TRACE("hotkey %d (0x%08X) not registered", id, unsigned(value));
    }
}

void CHotkeyRegistry::UnregisterOne(int id) {
    m_refused.erase(id);
    // The backend is asked to unregister only ids it actually accepted.
    if (!m_registered.erase(id) || !m_backend) return;
    m_backend->Unregister(id);
}

void CHotkeyRegistry::AddHandler(const void* owner, Handler handler) {
    m_handlers.emplace_back(owner, std::move(handler));
}

void CHotkeyRegistry::RemoveHandlers(const void* owner) {
    m_handlers.erase(std::remove_if(m_handlers.begin(), m_handlers.end(),
                                    [owner](const auto& h) { return h.first == owner; }),
                     m_handlers.end());
}

void CHotkeyRegistry::OnActivated(int id) {
    // Presses for ids that are not registered are ignored, and the first handler that returns true
    // ends the walk.
    if (!m_registered.count(id)) return;
    // A handler may remove handlers (a page closing), so walk a copy.
    const auto handlers = m_handlers;
    for (const auto& [owner, handler] : handlers) {
        if (handler && handler(id)) return;
    }
}

}  // namespace k9
