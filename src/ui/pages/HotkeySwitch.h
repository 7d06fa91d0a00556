#pragma once
// CHotkeySwitch: the global hotkey switch "chk_hotkey_switch" of the main window, bound to the
// program's hotkey registry (which stores it and registers or releases every hotkey). On a desktop
// without global hotkeys the switch stays off and a tip says what is needed. UI thread only; the
// registry must outlive this object.

#include <QObject>
#include <QPointer>

class QAbstractButton;

namespace k9 {

class CHotkeyRegistry;

class CHotkeySwitch : public QObject {
    Q_OBJECT
  public:
    static constexpr int kTipMs = 3000;

    CHotkeySwitch(QAbstractButton* button, CHotkeyRegistry& registry, QObject* parent = nullptr);
    // The text shown when the desktop offers no global hotkeys.
    static QString UnavailableText();

  private:
    void OnClicked();

    QPointer<QAbstractButton> m_button;
    CHotkeyRegistry& m_registry;
};

}  // namespace k9
