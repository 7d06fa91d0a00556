#pragma once
// SInputHotKeyDlg ("dlginputhotkey"): the modal dialog that asks for a hotkey. It opens with the
// given value in its hotkey control "txt_hotkey_input" and, on "btnOK", keeps
// value = modifiers × 65536 + virtual key (modifiers 1 Alt, 2 Ctrl, 4 Shift) and the text the
// control shows. UI-thread only.

#include <QString>
#include <cstdint>

#include "ui/controls/SDlgBase.h"

namespace ui {

class SHotKeyCtrl;

class SInputHotKeyDlg : public SDlgBase {
    Q_OBJECT
    Q_CLASSINFO("ControlClass", "dlginputhotkey")

  public:
    // `layoutName` names the dialog's layout (callers pass "LAYOUT:XML_HOTKEYDLG"); the title is
    // shown only when not empty.
    SInputHotKeyDlg(const QString& layoutName, uint32_t hotKey, const QString& title,
                    QWidget* parent = nullptr);

    uint32_t HotKeyValue() const { return m_hotKey; }
    QString HotKeyText() const { return m_hotKeyText; }
    QString LayoutName() const { return m_layoutName; }
    SHotKeyCtrl* HotKeyCtrl() const { return m_ctrl; }

  protected:
    void showEvent(QShowEvent* event) override;
    void OnOK() override;

  private:
    QString m_layoutName;
    uint32_t m_hotKey;
    QString m_hotKeyText;
    QString m_title;
    SHotKeyCtrl* m_ctrl = nullptr;
};

}  // namespace ui
