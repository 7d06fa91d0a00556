/*
 * Ties the effect buttons from kFirstId to kLastId to global hotkeys and to a right-click menu.
 * Hotkeys live in the settings section "HotKey", keyed by button id, and are mirrored into the
 * registry. Each change is written to both, and then Decorate rewrites the button's tooltip and
 * short text with the hotkey. The constructor registers OnHotkey with the registry and the
 * destructor removes it. Menu commands go through OnCommand to set or delete a hotkey, restore a
 * card effect, or copy an effect into a device slot.
 */
#include "ui/pages/EffectHotkeys.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QMenu>
#include <QWidget>

#include "core/base/Log.h"
#include "core/hotkey/HotkeyRegistry.h"
#include "core/model/WorkSpace.h"
#include "ui/controls/CTipWnd.h"
#include "ui/controls/ControlUtil.h"
#include "ui/controls/HotKey.h"
#include "ui/controls/SInputHotKeyDlg.h"
#include "ui/pages/EventHandlerEffect.h"

namespace k9 {

namespace {

// Button ids from 10009 are the card's custom effects and ids from 10012 the user's own effects.
// Ids below 10009 get only the hotkey commands.
constexpr int kCardCustomFirst = 10009;
constexpr int kMyEffectFirst = 10012;
// Added to an effect number below 64 before the effect's values are sent to a slot.
constexpr int kStoredEffectOffset = 64;
const QString kSection = QStringLiteral("HotKey");

// Process-wide test hook; while it is empty, AskHotkey runs the real input dialog.
CEffectHotkeys::HotkeyDialog& TheDialog() {
    static CEffectHotkeys::HotkeyDialog dialog;
    return dialog;
}

QString Tr(const char* text) { return QCoreApplication::translate("k9::CEffectHotkeys", text); }

// On cancel it returns false and leaves *value untouched.
bool AskHotkey(QWidget* parent, uint32_t current, uint32_t* value) {
    if (TheDialog()) return TheDialog()(parent, current, value);
    ui::SInputHotKeyDlg dlg(QStringLiteral("LAYOUT:XML_HOTKEYDLG"), current, Tr("请输入热键"), parent);
    if (dlg.exec() != QDialog::Accepted) return false;
    *value = dlg.HotKeyValue();
    return true;
}

QAction* AddCommand(QMenu* menu, int id, const char* text) {
    QAction* a = menu->addAction(Tr(text));
    // The command id travels in the action data and is read back by ShowEffectButtonMenu.
    a->setData(id);
    a->setProperty("colorTextHover", QStringLiteral("#ffffff"));
    return a;
}

}  // namespace

CEffectHotkeys::CEffectHotkeys(CEventHandlerEffect& page, CWorkSpace& workSpace, CHotkeyRegistry& registry,
                               QWidget* mainWindow, QObject* parent)
    : QObject(parent), m_page(page), m_ws(workSpace), m_registry(registry), m_main(mainWindow) {
    m_registry.AddHandler(this, [this](int id) { return OnHotkey(id); });
}

CEffectHotkeys::~CEffectHotkeys() { m_registry.RemoveHandlers(this); }

void CEffectHotkeys::SetHotkeyDialog(HotkeyDialog dialog) { TheDialog() = std::move(dialog); }

uint32_t CEffectHotkeys::Hotkey(int id) const { return m_registry.EffectHotkey(id); }

void CEffectHotkeys::LoadEffectHotkeys() {
    for (int id = kFirstId; id <= kLastId; ++id) {
        // A missing key reads as 0, meaning no hotkey. That 0 is still passed to the registry, so
        // the registry holds a value for every id.
        const int stored = m_ws.Settings().GetInt(kSection, QString::number(id), 0);
        const uint32_t value = uint32_t(stored);
        m_registry.SetEffectHotkey(id, value);
        if (value != 0) Decorate(id);
    }
}

void CEffectHotkeys::SetEffectHotkey(uint32_t value, int id) {
    // The registry takes the value even if the settings write fails; the failure is only logged.
    m_registry.SetEffectHotkey(id, value);
    if (!m_ws.Settings().WriteInt(kSection, QString::number(id), long(value))) {
        K9_FAIL("cannot store the hotkey of effect button %d", id);
    }
    Decorate(id);
}

QString CEffectHotkeys::HotkeyText(int buttonId) const {
    const uint32_t value = Hotkey(buttonId);
    if (value == 0) return {};
    return ui::HotKey::Text(ui::HotKey::Modifiers(value), ui::HotKey::VirtualKey(value));
}

QAbstractButton* CEffectHotkeys::Button(int id) const {
    return qobject_cast<QAbstractButton*>(ui::FindById(m_main, id));
}

void CEffectHotkeys::Decorate(int id) {
    QAbstractButton* b = Button(id);
    if (!b) return;
    // The tooltip holds the whole text; the button may show a shortened one.
    QString text = b->toolTip().isEmpty() ? b->text() : b->toolTip();
    // Everything from the last '(' on is the old hotkey suffix. "Echo(A)" with hotkey text B
    // becomes "Echo(B)", and with no hotkey just "Echo". A '(' at index 0 is kept.
    const int paren = text.lastIndexOf(QLatin1Char('('));
    if (paren > 0) text = text.left(paren);
    const QString hotkey = HotkeyText(id);
    if (!hotkey.isEmpty()) text = QStringLiteral("%1(%2)").arg(text, hotkey);
    b->setToolTip(text);
    b->setText(CEventHandlerEffect::ShortEffectText(text));
}

std::unique_ptr<QMenu> CEffectHotkeys::CreateMenu(int id) {
    if (id < kFirstId || id > kLastId) return nullptr;
    // Empty user-effect slots get no menu at all.
    if (id >= kMyEffectFirst && m_ws.MyCustomEffects()[size_t(id - kMyEffectFirst)].empty != 0)
        return nullptr;
    auto menu = std::make_unique<QMenu>(m_main);
    menu->setObjectName(QStringLiteral("menu_effect"));
    AddCommand(menu.get(), kCmdSetHotkey, QT_TRANSLATE_NOOP("k9::CEffectHotkeys", "设置热键"));
    if (Hotkey(id) != 0)
        AddCommand(menu.get(), kCmdDeleteHotkey, QT_TRANSLATE_NOOP("k9::CEffectHotkeys", "删除热键"));
    // Plain effect buttons stop here with the hotkey commands only. Only card custom buttons get
    // "恢复默认", and both kinds of custom button get the save submenu.
    if (id < kCardCustomFirst) return menu;
    if (id < kMyEffectFirst)
        AddCommand(menu.get(), kCmdRestoreDefault, QT_TRANSLATE_NOOP("k9::CEffectHotkeys", "恢复默认"));
    QMenu* save = menu->addMenu(Tr(QT_TRANSLATE_NOOP("k9::CEffectHotkeys", "保存到设备")));
    save->menuAction()->setData(int(kCmdSaveToDevice));
    save->menuAction()->setProperty("colorTextHover", QStringLiteral("#ffffff"));
    AddCommand(save, kCmdSlot1, QT_TRANSLATE_NOOP("k9::CEffectHotkeys", "自定义Ⅰ"));
    AddCommand(save, kCmdSlot1 + 1, QT_TRANSLATE_NOOP("k9::CEffectHotkeys", "自定义Ⅱ"));
    AddCommand(save, kCmdSlot3, QT_TRANSLATE_NOOP("k9::CEffectHotkeys", "自定义Ⅲ"));
    return menu;
}

void CEffectHotkeys::ShowEffectButtonMenu(int buttonId, const QPoint& globalPos) {
    std::unique_ptr<QMenu> menu = CreateMenu(buttonId);
    if (!menu) return;
    QAction* chosen = menu->exec(globalPos);
    // Dismissing the menu returns null, so nothing runs; the menu is destroyed when this method
    // ends.
    if (chosen && chosen->data().isValid()) OnCommand(chosen->data().toInt(), buttonId);
}

void CEffectHotkeys::OnCommand(int command, int id) {
    if (id < kFirstId || id > kLastId) return;
    if (command >= kCmdSlot1 && command <= kCmdSlot3) {
        // Slot commands become 1-based slot numbers, so kCmdSlot1 gives 1.
        CopyToSlot(id, command - kCmdSlot1 + 1);
        return;
    }
    switch (command) {
        case kCmdSetHotkey:
            SetHotkey(id);
            break;
        case kCmdDeleteHotkey:
            DeleteHotkey(id);
            break;
        case kCmdRestoreDefault:
            RestoreDefault(id);
            break;
        default:
            break;
    }
}

void CEffectHotkeys::SetHotkey(int id) {
    // The current value comes from the settings rather than the registry and is the dialog's
    // starting value.
    const uint32_t current = uint32_t(m_ws.Settings().GetInt(kSection, QString::number(id), 0));
    const bool on = m_registry.HotkeysEnabled();
    // With every hotkey released the user can press any of the program's own keys in the dialog.
    if (on) m_registry.UnregisterAll();
    uint32_t value = 0;
    // Cancelling, or picking the same key again, changes nothing.
    if (AskHotkey(m_main, current, &value) && value != current) {
        if (m_registry.IsHotkeyInUse(value)) {
            ShowButtonTip(id,
                          Tr(QT_TRANSLATE_NOOP("k9::CEffectHotkeys", "此热键已经被占用，设置热键失败！")));
        } else {
            SetEffectHotkey(value, id);
        }
    }
    // Hotkeys are registered again only if they were on before.
    if (on) m_registry.RegisterAll();
}

void CEffectHotkeys::DeleteHotkey(int id) {
    const bool on = m_registry.HotkeysEnabled();
    if (on) m_registry.UnregisterAll();
    SetEffectHotkey(0, id);
    if (on) m_registry.RegisterAll();
}

void CEffectHotkeys::RestoreDefault(int id) {
    const int index = id - kFirstId;
    // Only card custom buttons have a default. index is the button's offset from kFirstId.
    if (id < kCardCustomFirst || id >= kMyEffectFirst) return;
    m_ws.ResetCardCustomEffect(index);
    // If the reset effect is the selected one, it is applied to the card again and the page's
    // state and preset marks are refreshed.
    if (m_page.SelectedEffectIndex() == index) {
        m_ws.UseCardEffect(index);
        m_page.RefreshEffectState();
        m_page.ClearPresetMarks();
    }
    m_page.RefreshEffectNames();
    Decorate(id);
}

void CEffectHotkeys::CopyToSlot(int id, int slot) {
    if (!m_ws.IsReady() || id < kCardCustomFirst) return;
    // The record is a copy, so the number change below leaves the stored effect alone.
    EffectRecord record = id < kMyEffectFirst ? m_ws.CardEffects()[size_t(id - kFirstId)]
                                              : m_ws.MyCustomEffects()[size_t(id - kMyEffectFirst)];
    bool accepted = false;
    // Effects backed by a file go to the slot as that file; all others go as values.
    if (record.fileFlag != 0) {
        accepted = m_ws.LoadEffectFile(record.FilePath(), slot);
    } else {
        int32_t& number = record.values[size_t(kEffectNumberParam)];
        // An effect number of 5 is sent as 69, while 70 stays 70.
        if (number < kStoredEffectOffset) number += kStoredEffectOffset;
        accepted = m_ws.SendEffectValues(slot, record);
    }
    ShowButtonTip(id, accepted ? Tr(QT_TRANSLATE_NOOP("k9::CEffectHotkeys", "下载音效成功！"))
                               : Tr(QT_TRANSLATE_NOOP("k9::CEffectHotkeys", "下载音效失败！")));
}

bool CEffectHotkeys::OnHotkey(int id) {
    // Ids outside the effect range return false. Ids inside return true even when hotkeys are off
    // or the device is not ready and the press does nothing.
    if (id < kFirstId || id > kLastId) return false;
    if (m_registry.HotkeysEnabled() && m_ws.IsReady()) {
        K9_TRACE("effect hotkey %d", id);
        m_page.SelectEffect(id);
    }
    return true;
}

void CEffectHotkeys::ShowButtonTip(int id, const QString& text) {
    ui::CTipWnd::ShowTipAtControl(m_main, id, text, kTipMs);
}

}  // namespace k9
