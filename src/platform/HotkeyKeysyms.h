#pragma once
// The Windows virtual-key codes of hotkey values and the X11 keysyms of the same keys, both ways,
// and the desktop portal's trigger text ("CTRL+ALT+v", "KP_1"). Letters map to their lower-case
// keysyms, number-pad keys to the KP_ keysyms. Pure functions, any thread.

#include <QString>
#include <cstdint>

namespace k9platform {

// The keysym of a virtual key; 0 when the key has none here.
uint32_t KeysymFromVirtualKey(uint16_t virtualKey);
// The virtual key of a keysym (upper- and lower-case letters alike); 0 when unknown.
uint16_t VirtualKeyFromKeysym(uint32_t keysym);
// The X11 modifier mask (Shift, Control, Mod1) of the hotkey modifier flags (1 Alt, 2 Ctrl, 4 Shift)
// and back; lock modifiers are ignored.
uint16_t X11ModifierMask(uint16_t hotkeyModifiers);
uint16_t HotkeyModifiersFromX11(uint16_t mask);
// The portal's preferred trigger of a hotkey value ("CTRL+SHIFT+KP_1"); empty when not expressible.
QString PortalTrigger(uint32_t value);

}  // namespace k9platform
