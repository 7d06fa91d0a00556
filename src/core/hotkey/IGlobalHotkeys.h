#pragma once
// IGlobalHotkeys: the desktop's registration of system-wide hotkeys, as RegisterHotKey offers it on
// Windows. A hotkey value keeps that system's encoding: modifier flags in the high 16 bits (1 Alt,
// 2 Ctrl, 4 Shift) and a Windows virtual-key code in the low 16 bits.
//
// Implementations live in src/platform (X11 key grabs, the desktop portal's GlobalShortcuts). They
// report a pressed hotkey by calling the activation handler on the UI thread. UI thread only.

#include <QString>
#include <cstdint>
#include <functional>

namespace k9 {

class IGlobalHotkeys {
  public:
    using ActivatedHandler = std::function<void(int id)>;

    virtual ~IGlobalHotkeys() = default;

    // False when this desktop offers no global hotkeys at all; Reason() tells why.
    virtual bool IsAvailable() const = 0;
    virtual QString Reason() const = 0;
    // Registers `value` under `id` (replacing what `id` had). False when the key is held by another
    // program, cannot be expressed on this desktop, or the backend is unavailable.
    virtual bool Register(int id, uint32_t value) = 0;
    // Ends the registration of `id`; nothing happens for an id that is not registered.
    virtual void Unregister(int id) = 0;
    virtual void SetActivatedHandler(ActivatedHandler handler) = 0;
};

}  // namespace k9
