#include "ui/controls/SHotKeyCtrl.h"

#include <QKeyEvent>

#include "ui/controls/HotKey.h"

namespace ui {

SHotKeyCtrl::SHotKeyCtrl(QWidget* parent) : QLineEdit(parent) {
    setReadOnly(true);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setContextMenuPolicy(Qt::NoContextMenu);
    setPlaceholderText(tr("无"));
}

void SHotKeyCtrl::SetHotKey(uint16_t virtualKey, uint16_t modifiers) {
    m_vk = virtualKey;
    m_modifiers = modifiers;
    Show();
}

void SHotKeyCtrl::Show() {
    setText(m_vk == 0 && m_modifiers == 0 ? QString() : HotKey::Text(m_modifiers, m_vk));
    Q_EMIT HotKeyChanged();
}

bool SHotKeyCtrl::event(QEvent* event) {
    // Tab would otherwise never reach keyPressEvent's callers; keep it for focus moves.
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    return QLineEdit::event(event);
}

void SHotKeyCtrl::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers();
    const uint16_t flags = HotKey::ModifiersFromQt(mods);
    if (flags == 0 && (key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Escape ||
                       key == Qt::Key_Return || key == Qt::Key_Enter)) {
        event->ignore();
        return;
    }
    if (event->isAutoRepeat()) return;
    if (flags == 0 && (key == Qt::Key_Backspace || key == Qt::Key_Delete)) {
        SetHotKey(0, 0);
        return;
    }
    if (HotKey::IsModifierKey(key)) {
        // QKeyEvent reports a modifier key's own flag differently per platform; the key is down.
        uint16_t own = 0;
        if (key == Qt::Key_Control) own = HotKey::kModCtrl;
        if (key == Qt::Key_Alt || key == Qt::Key_AltGr) own = HotKey::kModAlt;
        if (key == Qt::Key_Shift) own = HotKey::kModShift;
        SetHotKey(0, flags | own);
        return;
    }
    const uint16_t vk = HotKey::VirtualKeyFromQt(key, mods);
    if (vk != 0) SetHotKey(vk, flags);
}

void SHotKeyCtrl::keyReleaseEvent(QKeyEvent* event) {
    // Letting go of modifiers without a key leaves no half combination behind.
    if (m_vk == 0 && HotKey::IsModifierKey(event->key()))
        SetHotKey(0, HotKey::ModifiersFromQt(event->modifiers()));
}

}  // namespace ui
