#pragma once
// HotKey: the program's hotkey values and their mapping to Qt keys.
//
// A hotkey value is 32 bits: the modifier flags in the high 16 bits (1 Alt, 2 Ctrl, 4 Shift) and a
// Windows virtual-key code in the low 16 bits, so value = modifiers × 65536 + virtual key. The
// settings file keeps this encoding, so files move between systems unchanged. Qt keys are mapped
// through one table; shifted symbols of the US layout ('!', '@' …) map to the key they sit on.
// Needs QtCore only; pure functions, any thread.

#include <QString>
#include <Qt>
#include <cstdint>

namespace ui {

class HotKey {
  public:
    enum Modifier : uint16_t { kModAlt = 1, kModCtrl = 2, kModShift = 4 };

    static constexpr uint32_t Encode(uint16_t modifiers, uint16_t virtualKey) {
        return uint32_t(modifiers) * 65536u + virtualKey;
    }
    static constexpr uint16_t Modifiers(uint32_t value) { return uint16_t(value >> 16); }
    static constexpr uint16_t VirtualKey(uint32_t value) { return uint16_t(value & 0xFFFF); }

    // The virtual key of a Qt key (Qt::KeypadModifier picks the number pad keys); 0 when the key has
    // none or is a modifier key.
    static uint16_t VirtualKeyFromQt(int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // The Qt key of a virtual key (Qt::Key_unknown when unknown); *keypad tells number pad keys.
    static int QtKeyFromVirtualKey(uint16_t virtualKey, bool* keypad = nullptr);
    static uint16_t ModifiersFromQt(Qt::KeyboardModifiers modifiers);
    static Qt::KeyboardModifiers QtModifiers(uint16_t modifiers);
    static bool IsModifierKey(int qtKey);

    // The name shown for a virtual key ("A", "F5", "Num 3", "Page Up"); empty when unknown.
    static QString KeyName(uint16_t virtualKey);
    // "Ctrl+Alt+Shift+A", "Num 1" (modifiers in that order; a modifier-only value ends with "+").
    // The one text of a hotkey everywhere: the hotkey control, effect buttons and sound pads.
    static QString Text(uint16_t modifiers, uint16_t virtualKey);
};

}  // namespace ui
