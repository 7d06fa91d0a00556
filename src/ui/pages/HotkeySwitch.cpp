/*
 * Keeps a checkable button in step with the hotkey registry. The constructor checks it only when
 * hotkeys are enabled and the backend is available. Each click passes the new state to the
 * registry. Without a backend, a click unchecks the button again and shows a tip above its middle
 * for kTipMs.
 */
#include "ui/pages/HotkeySwitch.h"

#include <QAbstractButton>

#include "core/hotkey/HotkeyRegistry.h"
#include "ui/controls/CTipWnd.h"

namespace k9 {

CHotkeySwitch::CHotkeySwitch(QAbstractButton* button, CHotkeyRegistry& registry, QObject* parent)
    : QObject(parent), m_button(button), m_registry(registry) {
    if (!m_button) return;
    m_button->setEnabled(true);
    m_button->setCheckable(true);
    m_button->setChecked(m_registry.HotkeysEnabled() && m_registry.BackendAvailable());
    if (!m_registry.BackendAvailable()) m_button->setToolTip(UnavailableText());
    connect(m_button, &QAbstractButton::clicked, this, [this] { OnClicked(); });
}

QString CHotkeySwitch::UnavailableText() {
    return tr("此桌面不支持全局快捷键：需要X11桌面，或提供全局快捷键(GlobalShortcuts)的桌面门户");
}

void CHotkeySwitch::OnClicked() {
    const bool on = m_button->isChecked();
    if (on && !m_registry.BackendAvailable()) {
        m_button->setChecked(false);
        const QPoint anchor = m_button->mapToGlobal(QPoint(m_button->width() / 2, 0));
        ui::CTipWnd::ShowTip(anchor.x(), anchor.y(), UnavailableText(), kTipMs);
        return;
    }
    m_registry.SetHotkeysEnabled(on);
}

}  // namespace k9
