/*
 * Translates between hotkey values built from Windows virtual-key codes and X11 keysyms, and
 * renders a hotkey as desktop-portal trigger text. Letters, digits, keypad digits and F1–F24 are
 * contiguous ranges mapped by offset arithmetic. Other keys go through the kKeys table, and
 * kKeypadNavigation also covers the NumLock-off keypad keysyms on the way back. PortalTrigger goes
 * from virtual key to keysym and then names the keysym, so it can render a key only if that key
 * has a keysym here.
 */
#include "platform/HotkeyKeysyms.h"

#include <X11/keysym.h>
#include <xcb/xproto.h>

#include <utility>

namespace k9platform {

namespace {

constexpr uint16_t kVkNumpad0 = 0x60;
constexpr uint16_t kVkF1 = 0x70;
// F1..F24 are virtual keys 0x70..0x87.
constexpr int kFunctionKeys = 24;

// The keys that are not a plain range; the first entry of a virtual key is its keysym.
constexpr std::pair<uint16_t, uint32_t> kKeys[] = {
    {0x08, XK_BackSpace},  {0x09, XK_Tab},          {0x0C, XK_Clear},      {0x0D, XK_Return},
    {0x13, XK_Pause},      {0x14, XK_Caps_Lock},    {0x1B, XK_Escape},     {0x20, XK_space},
    {0x21, XK_Prior},      {0x22, XK_Next},         {0x23, XK_End},        {0x24, XK_Home},
    {0x25, XK_Left},       {0x26, XK_Up},           {0x27, XK_Right},      {0x28, XK_Down},
    {0x2C, XK_Print},      {0x2D, XK_Insert},       {0x2E, XK_Delete},     {0x2F, XK_Help},
    {0x5D, XK_Menu},       {0x6A, XK_KP_Multiply},  {0x6B, XK_KP_Add},     {0x6D, XK_KP_Subtract},
    {0x6E, XK_KP_Decimal}, {0x6F, XK_KP_Divide},    {0x90, XK_Num_Lock},   {0x91, XK_Scroll_Lock},
    {0xBA, XK_semicolon},  {0xBB, XK_equal},        {0xBC, XK_comma},      {0xBD, XK_minus},
    {0xBE, XK_period},     {0xBF, XK_slash},        {0xC0, XK_grave},      {0xDB, XK_bracketleft},
    {0xDC, XK_backslash},  {0xDD, XK_bracketright}, {0xDE, XK_apostrophe}, {0x0D, XK_KP_Enter},
    {0x6E, XK_KP_Delete},
};

// Keypad keysyms of the NumLock-off layer: the same physical key as the digits.
constexpr std::pair<uint32_t, uint16_t> kKeypadNavigation[] = {
    {XK_KP_Insert, kVkNumpad0 + 0}, {XK_KP_End, kVkNumpad0 + 1},  {XK_KP_Down, kVkNumpad0 + 2},
    {XK_KP_Next, kVkNumpad0 + 3},   {XK_KP_Left, kVkNumpad0 + 4}, {XK_KP_Begin, kVkNumpad0 + 5},
    {XK_KP_Right, kVkNumpad0 + 6},  {XK_KP_Home, kVkNumpad0 + 7}, {XK_KP_Up, kVkNumpad0 + 8},
    {XK_KP_Prior, kVkNumpad0 + 9},
};

// The portal's names of the keysyms above (xkb keysym names).
constexpr std::pair<uint32_t, const char*> kKeysymNames[] = {
    {XK_BackSpace, "BackSpace"},
    {XK_Tab, "Tab"},
    {XK_Clear, "Clear"},
    {XK_Return, "Return"},
    {XK_Pause, "Pause"},
    {XK_Caps_Lock, "Caps_Lock"},
    {XK_Escape, "Escape"},
    {XK_space, "space"},
    {XK_Prior, "Prior"},
    {XK_Next, "Next"},
    {XK_End, "End"},
    {XK_Home, "Home"},
    {XK_Left, "Left"},
    {XK_Up, "Up"},
    {XK_Right, "Right"},
    {XK_Down, "Down"},
    {XK_Print, "Print"},
    {XK_Insert, "Insert"},
    {XK_Delete, "Delete"},
    {XK_Help, "Help"},
    {XK_Menu, "Menu"},
    {XK_KP_Multiply, "KP_Multiply"},
    {XK_KP_Add, "KP_Add"},
    {XK_KP_Subtract, "KP_Subtract"},
    {XK_KP_Decimal, "KP_Decimal"},
    {XK_KP_Divide, "KP_Divide"},
    {XK_Num_Lock, "Num_Lock"},
    {XK_Scroll_Lock, "Scroll_Lock"},
    {XK_semicolon, "semicolon"},
    {XK_equal, "equal"},
    {XK_comma, "comma"},
    {XK_minus, "minus"},
    {XK_period, "period"},
    {XK_slash, "slash"},
    {XK_grave, "grave"},
    {XK_bracketleft, "bracketleft"},
    {XK_backslash, "backslash"},
    {XK_bracketright, "bracketright"},
    {XK_apostrophe, "apostrophe"},
};

}  // namespace

uint32_t KeysymFromVirtualKey(uint16_t vk) {
    // Letters map to lower-case keysyms: 'C' becomes XK_a + 2, which is XK_c.
    if (vk >= 'A' && vk <= 'Z') return XK_a + (vk - 'A');
    if (vk >= '0' && vk <= '9') return XK_0 + (vk - '0');
    // For example, 0x63 becomes XK_KP_3.
    if (vk >= kVkNumpad0 && vk <= kVkNumpad0 + 9) return XK_KP_0 + (vk - kVkNumpad0);
    if (vk >= kVkF1 && vk < kVkF1 + kFunctionKeys) return XK_F1 + (vk - kVkF1);
    // The scan returns the first match. So 0x0D gives XK_Return rather than the later XK_KP_Enter,
    // and 0x6E gives XK_KP_Decimal.
    for (const auto& [key, sym] : kKeys) {
        if (key == vk) return sym;
    }
    return 0;
}

uint16_t VirtualKeyFromKeysym(uint32_t sym) {
    // Lower-case keysyms give the upper-case letter code. Upper-case letter and digit keysyms
    // already equal their ASCII codes, so they are returned as they are.
    if (sym >= XK_a && sym <= XK_z) return uint16_t('A' + (sym - XK_a));
    if (sym >= XK_A && sym <= XK_Z) return uint16_t(sym);
    if (sym >= XK_0 && sym <= XK_9) return uint16_t(sym);
    if (sym >= XK_KP_0 && sym <= XK_KP_9) return uint16_t(kVkNumpad0 + (sym - XK_KP_0));
    if (sym >= XK_F1 && sym < XK_F1 + kFunctionKeys) return uint16_t(kVkF1 + (sym - XK_F1));
    // Checked before kKeys so that NumLock-off keypad keys land on the numpad digits, e.g.
    // XK_KP_Home gives 0x67.
    for (const auto& [key, vk] : kKeypadNavigation) {
        if (key == sym) return vk;
    }
    // Reverse scan over kKeys: XK_KP_Enter and XK_KP_Delete fold onto 0x0D and 0x6E, the same keys
    // as Return and KP_Decimal.
    for (const auto& [vk, key] : kKeys) {
        if (key == sym) return vk;
    }
    return 0;
}

// Maps flags to masks: 3 (Alt+Ctrl) gives Mod1|Control. Any other bits of `m` are dropped.
uint16_t X11ModifierMask(uint16_t m) {
    uint16_t mask = 0;
    if (m & 1) mask |= XCB_MOD_MASK_1;
    if (m & 2) mask |= XCB_MOD_MASK_CONTROL;
    if (m & 4) mask |= XCB_MOD_MASK_SHIFT;
    return mask;
}

// Only Mod1, Control and Shift are read, so Lock and NumLock bits in the mask never change the
// result.
uint16_t HotkeyModifiersFromX11(uint16_t mask) {
    uint16_t m = 0;
    if (mask & XCB_MOD_MASK_1) m |= 1;
    if (mask & XCB_MOD_MASK_CONTROL) m |= 2;
    if (mask & XCB_MOD_MASK_SHIFT) m |= 4;
    return m;
}

QString PortalTrigger(uint32_t value) {
    // The low 16 bits hold the virtual key and the high 16 the modifier flags. For example,
    // 0x00060041 is 'A' with Ctrl+Shift and renders as "CTRL+SHIFT+a".
    const uint16_t vk = uint16_t(value & 0xFFFF);
    const uint16_t m = uint16_t(value >> 16);
    const uint32_t sym = KeysymFromVirtualKey(vk);
    if (sym == 0) return {};
    QString key;
    if ((sym >= XK_a && sym <= XK_z) || (sym >= XK_0 && sym <= XK_9)) {
        // Letter and digit keysyms equal their Latin-1 characters, so the text is the lower-case
        // letter or the digit.
        key = QChar(char16_t(sym));
    } else if (sym >= XK_KP_0 && sym <= XK_KP_9) {
        // XK_KP_4 gives "KP_4".
        key = QStringLiteral("KP_%1").arg(sym - XK_KP_0);
    } else if (sym >= XK_F1 && sym < XK_F1 + kFunctionKeys) {
        // The +1 is needed because F1 sits at offset 0: XK_F12 gives "F12".
        key = QStringLiteral("F%1").arg(sym - XK_F1 + 1);
    } else {
        // A keysym with no entry in kKeysymNames leaves `key` empty, and the function then returns
        // an empty string.
        for (const auto& [s, name] : kKeysymNames) {
            if (s == sym) key = QString::fromLatin1(name);
        }
    }
    if (key.isEmpty()) return {};
    QString text;
    // Modifiers always come out in the order CTRL, ALT, SHIFT, whatever the flag bits are.
    if (m & 2) text += QStringLiteral("CTRL+");
    if (m & 1) text += QStringLiteral("ALT+");
    if (m & 4) text += QStringLiteral("SHIFT+");
    return text + key;
}

}  // namespace k9platform
