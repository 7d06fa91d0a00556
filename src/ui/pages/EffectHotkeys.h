#pragma once
// CEffectHotkeys: the global hotkeys of the 24 effect buttons and the buttons' context menu.
//
// Hotkeys are stored as "HotKey"/<button id> in the settings file and kept in the effect-hotkey map
// of the program's hotkey registry, which registers them with the desktop while the hotkey switch
// is on. A pressed effect hotkey selects its effect only while the switch is on and the card is
// ready. The button text carries the hotkey as "%s(%s)" ("聊天(Ctrl+Alt+V)").
//
// Menus by button: built-in effects 10000–10008: 99 set, 100 delete (when set); the card's custom
// slots 10009–10011: 99, 100, 101 restore defaults, "保存到设备" ▸ 200–202; my effects
// 10012–10023: 99, 100, "保存到设备" ▸ 200–202, and no menu at all for a slot never saved.
//
// The hotkey dialog goes through a replaceable function so that tests can answer it.
// UI thread only; the page, the workspace and the registry must outlive this object.

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

#include "ui/pages/IEffectHotkeys.h"

class QAbstractButton;
class QMenu;
class QWidget;

namespace k9 {

class CEventHandlerEffect;
class CHotkeyRegistry;
class CWorkSpace;

class CEffectHotkeys : public QObject, public IEffectHotkeys {
    Q_OBJECT
  public:
    enum Command : int {
        kCmdSetHotkey = 99,
        kCmdDeleteHotkey = 100,
        kCmdRestoreDefault = 101,
        kCmdSaveToDevice = 102,
        kCmdSlot1 = 200,
        kCmdSlot3 = 202,
    };
    static constexpr int kFirstId = 10000;
    static constexpr int kLastId = 10023;
    static constexpr int kTipMs = 2000;

    // Asks for a hotkey starting from `current`; true with *value on OK.
    using HotkeyDialog = std::function<bool(QWidget* parent, uint32_t current, uint32_t* value)>;

    CEffectHotkeys(CEventHandlerEffect& page, CWorkSpace& workSpace, CHotkeyRegistry& registry,
                   QWidget* mainWindow, QObject* parent = nullptr);
    ~CEffectHotkeys() override;

    static void SetHotkeyDialog(HotkeyDialog dialog);

    // After the page's Init: reads the 24 hotkeys into the registry, registers them while the
    // switch is on and decorates the button texts.
    void LoadEffectHotkeys();
    // Stores the value (map, registration while the switch is on, settings file), then decorates.
    void SetEffectHotkey(uint32_t value, int id);
    uint32_t Hotkey(int id) const;

    QString HotkeyText(int buttonId) const override;
    void ShowEffectButtonMenu(int buttonId, const QPoint& globalPos) override;

    // The menu of button `id` as it opens; null when the button has none.
    std::unique_ptr<QMenu> CreateMenu(int id);
    void OnCommand(int command, int id);
    // A hotkey of the registry was pressed; true when it is an effect button's.
    bool OnHotkey(int id);

  private:
    void SetHotkey(int id);
    void DeleteHotkey(int id);
    void RestoreDefault(int id);
    void CopyToSlot(int id, int slot);
    void Decorate(int id);
    QAbstractButton* Button(int id) const;
    void ShowButtonTip(int id, const QString& text);

    CEventHandlerEffect& m_page;
    CWorkSpace& m_ws;
    CHotkeyRegistry& m_registry;
    QPointer<QWidget> m_main;
};

}  // namespace k9
