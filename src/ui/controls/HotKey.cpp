/*
 * Converts between Qt key codes and modifier flags and the virtual-key codes and modifier bits of
 * a hotkey value, and builds the text shown for a hotkey. Digits, letters and F1 to F24 map by
 * offset, since both code sets run consecutively there. Other keys go through one table searched
 * in order, with a second table for the shifted digit row. Number pad keys are told apart by
 * Qt::KeypadModifier going in and by the *keypad flag coming out.
 */
#include "ui/controls/HotKey.h"

#include <utility>

namespace ui {

namespace {

// One table row: a Qt key, its virtual key and the name KeyName shows. A keypad row matches only
// when the Qt key came with Qt::KeypadModifier. Several Qt keys may share one virtual key, such as
// a key and its shifted symbol.
struct KeyEntry {
    int qtKey;
    uint16_t vk;
    const char* name;
    bool keypad;
};

// Keys whose mapping is not a plain range (letters, digits and F-keys are handled by ranges).
constexpr KeyEntry kKeys[] = {
    {Qt::Key_Backspace, 0x08, "Backspace", false},
    {Qt::Key_Tab, 0x09, "Tab", false},
    {Qt::Key_Clear, 0x0C, "Clear", false},
    {Qt::Key_Return, 0x0D, "Enter", false},
    {Qt::Key_Enter, 0x0D, "Enter", true},
    {Qt::Key_Pause, 0x13, "Pause", false},
    {Qt::Key_CapsLock, 0x14, "Caps Lock", false},
    {Qt::Key_Escape, 0x1B, "Esc", false},
    {Qt::Key_Space, 0x20, "Space", false},
    {Qt::Key_PageUp, 0x21, "Page Up", false},
    {Qt::Key_PageDown, 0x22, "Page Down", false},
    {Qt::Key_End, 0x23, "End", false},
    {Qt::Key_Home, 0x24, "Home", false},
    {Qt::Key_Left, 0x25, "Left", false},
    {Qt::Key_Up, 0x26, "Up", false},
    {Qt::Key_Right, 0x27, "Right", false},
    {Qt::Key_Down, 0x28, "Down", false},
    {Qt::Key_Print, 0x2C, "Print Screen", false},
    {Qt::Key_Insert, 0x2D, "Insert", false},
    {Qt::Key_Delete, 0x2E, "Delete", false},
    {Qt::Key_Help, 0x2F, "Help", false},
    {Qt::Key_Meta, 0x5B, "Win", false},
    {Qt::Key_Menu, 0x5D, "Application", false},
    {Qt::Key_Asterisk, 0x6A, "Num *", true},
    {Qt::Key_Plus, 0x6B, "Num +", true},
    {Qt::Key_Minus, 0x6D, "Num -", true},
    {Qt::Key_Period, 0x6E, "Num Del", true},
    {Qt::Key_Slash, 0x6F, "Num /", true},
    {Qt::Key_NumLock, 0x90, "Num Lock", false},
    {Qt::Key_ScrollLock, 0x91, "Scroll Lock", false},
    {Qt::Key_VolumeMute, 0xAD, "Mute", false},
    {Qt::Key_VolumeDown, 0xAE, "Volume Down", false},
    {Qt::Key_VolumeUp, 0xAF, "Volume Up", false},
    {Qt::Key_MediaNext, 0xB0, "Next Track", false},
    {Qt::Key_MediaPrevious, 0xB1, "Previous Track", false},
    {Qt::Key_MediaStop, 0xB2, "Stop", false},
    {Qt::Key_MediaTogglePlayPause, 0xB3, "Play/Pause", false},
    {Qt::Key_Semicolon, 0xBA, ";", false},
    {Qt::Key_Colon, 0xBA, ";", false},
    {Qt::Key_Equal, 0xBB, "=", false},
    {Qt::Key_Plus, 0xBB, "=", false},
    {Qt::Key_Comma, 0xBC, ",", false},
    {Qt::Key_Less, 0xBC, ",", false},
    {Qt::Key_Minus, 0xBD, "-", false},
    {Qt::Key_Underscore, 0xBD, "-", false},
    {Qt::Key_Period, 0xBE, ".", false},
    {Qt::Key_Greater, 0xBE, ".", false},
    {Qt::Key_Slash, 0xBF, "/", false},
    {Qt::Key_Question, 0xBF, "/", false},
    {Qt::Key_QuoteLeft, 0xC0, "`", false},
    {Qt::Key_AsciiTilde, 0xC0, "`", false},
    {Qt::Key_BracketLeft, 0xDB, "[", false},
    {Qt::Key_BraceLeft, 0xDB, "[", false},
    {Qt::Key_Backslash, 0xDC, "\\", false},
    {Qt::Key_Bar, 0xDC, "\\", false},
    {Qt::Key_BracketRight, 0xDD, "]", false},
    {Qt::Key_BraceRight, 0xDD, "]", false},
    {Qt::Key_Apostrophe, 0xDE, "'", false},
    {Qt::Key_QuoteDbl, 0xDE, "'", false},
    {Qt::Key_Exclam, '1', "1", false},
    {Qt::Key_At, '2', "2", false},
    {Qt::Key_NumberSign, '3', "3", false},
    {Qt::Key_Dollar, '4', "4", false},
};

// The rest of the shifted digit row of the US layout: % ^ & * ( ) → 5 6 7 8 9 0.
constexpr std::pair<int, uint16_t> kShiftedDigits[] = {
    {Qt::Key_Percent, '5'},  {Qt::Key_AsciiCircum, '6'}, {Qt::Key_Ampersand, '7'},
    {Qt::Key_Asterisk, '8'}, {Qt::Key_ParenLeft, '9'},   {Qt::Key_ParenRight, '0'},
};

// These are the first number pad digit code and the first F-key code, and both runs are
// consecutive: kVkNumpad0 + 3 shows as "Num 3" and kVkF1 + 4 as "F5".
constexpr uint16_t kVkNumpad0 = 0x60;
constexpr uint16_t kVkF1 = 0x70;
constexpr int kFunctionKeys = 24;

}  // namespace

uint16_t HotKey::VirtualKeyFromQt(int qtKey, Qt::KeyboardModifiers modifiers) {
    const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
    // Qt's digit and letter key codes equal their ASCII codes, which are also their virtual keys,
    // so they pass unchanged. With the keypad flag, Key_5 becomes kVkNumpad0 + 5.
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) {
        return uint16_t(keypad ? kVkNumpad0 + (qtKey - Qt::Key_0) : qtKey);
    }
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return uint16_t(qtKey);
    if (qtKey >= Qt::Key_F1 && qtKey < Qt::Key_F1 + kFunctionKeys)
        return uint16_t(kVkF1 + (qtKey - Qt::Key_F1));
    // Keypad entries first when the key came from the number pad, then the main keyboard's.
    for (const bool wantKeypad : {keypad, false}) {
        for (const KeyEntry& e : kKeys) {
            if (e.qtKey == qtKey && e.keypad == wantKeypad) return e.vk;
        }
    }
    // Reached only when no table row matched. Key_Asterisk with the keypad flag takes its keypad
    // row; without the flag no row matches, so it maps to '8' here.
    for (const auto& [key, vk] : kShiftedDigits) {
        if (key == qtKey) return vk;
    }
    return 0;
}

int HotKey::QtKeyFromVirtualKey(uint16_t vk, bool* keypad) {
    // *keypad is cleared first so every return path leaves it set; a null pointer only skips the
    // flag.
    if (keypad) *keypad = false;
    if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) return vk;
    if (vk >= kVkNumpad0 && vk <= kVkNumpad0 + 9) {
        if (keypad) *keypad = true;
        return Qt::Key_0 + (vk - kVkNumpad0);
    }
    if (vk >= kVkF1 && vk < kVkF1 + kFunctionKeys) return Qt::Key_F1 + (vk - kVkF1);
    // The first row with this code wins, so a code shared by a key and its shifted symbol gives
    // the unshifted key: the ';' row comes before the ':' row.
    for (const KeyEntry& e : kKeys) {
        if (e.vk != vk) continue;
        if (keypad) *keypad = e.keypad && vk != 0x0D;
        return e.qtKey;
    }
    return Qt::Key_unknown;
}

// Only Alt, Ctrl and Shift carry over; Meta and the keypad flag are dropped here.
uint16_t HotKey::ModifiersFromQt(Qt::KeyboardModifiers modifiers) {
    uint16_t m = 0;
    if (modifiers.testFlag(Qt::AltModifier)) m |= kModAlt;
    if (modifiers.testFlag(Qt::ControlModifier)) m |= kModCtrl;
    if (modifiers.testFlag(Qt::ShiftModifier)) m |= kModShift;
    return m;
}

// The inverse of ModifiersFromQt; bits other than 1, 2 and 4 are ignored.
Qt::KeyboardModifiers HotKey::QtModifiers(uint16_t modifiers) {
    Qt::KeyboardModifiers m;
    if (modifiers & kModAlt) m |= Qt::AltModifier;
    if (modifiers & kModCtrl) m |= Qt::ControlModifier;
    if (modifiers & kModShift) m |= Qt::ShiftModifier;
    return m;
}

bool HotKey::IsModifierKey(int qtKey) {
    return qtKey == Qt::Key_Shift || qtKey == Qt::Key_Control || qtKey == Qt::Key_Alt ||
           qtKey == Qt::Key_AltGr || qtKey == Qt::Key_Meta || qtKey == Qt::Key_Super_L ||
           qtKey == Qt::Key_Super_R;
}

// An unknown code gives an empty string, so Text then ends with the modifiers alone.
QString HotKey::KeyName(uint16_t vk) {
    if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) return QString(QChar(vk));
    if (vk >= kVkNumpad0 && vk <= kVkNumpad0 + 9) return QStringLiteral("Num %1").arg(vk - kVkNumpad0);
    if (vk >= kVkF1 && vk < kVkF1 + kFunctionKeys) return QStringLiteral("F%1").arg(vk - kVkF1 + 1);
    for (const KeyEntry& e : kKeys) {
        if (e.vk == vk) return QString::fromLatin1(e.name);
    }
    return {};
}

// Modifiers are written Ctrl, Alt, Shift whatever their bit order: modifiers 3 (Alt and Ctrl) with
// 'A' give "Ctrl+Alt+A", and Ctrl with an unknown key gives "Ctrl+".
QString HotKey::Text(uint16_t modifiers, uint16_t vk) {
    QString text;
    if (modifiers & kModCtrl) text += QStringLiteral("Ctrl+");
    if (modifiers & kModAlt) text += QStringLiteral("Alt+");
    if (modifiers & kModShift) text += QStringLiteral("Shift+");
    return text + KeyName(vk);
}

}  // namespace ui
