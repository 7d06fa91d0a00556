/*
 * Builds the hotkey prompt around one SHotKeyCtrl placed in the base dialog's content layout and
 * seeded from the packed value. showEvent focuses the control, and OnOK copies its text and
 * re-encoded value before accepting. Until OnOK runs, HotKeyValue returns the value passed in and
 * HotKeyText is empty, so a cancelled dialog reports the starting value.
 */
#include "ui/controls/SInputHotKeyDlg.h"

#include <QLabel>
#include <QVBoxLayout>

#include "ui/controls/HotKey.h"
#include "ui/controls/SHotKeyCtrl.h"

namespace ui {

SInputHotKeyDlg::SInputHotKeyDlg(const QString& layoutName, uint32_t hotKey, const QString& title,
                                 QWidget* parent)
    : SDlgBase(parent), m_layoutName(layoutName), m_hotKey(hotKey), m_title(title) {
    setObjectName(QStringLiteral("dlginputhotkey"));
    m_ctrl = new SHotKeyCtrl(this);
    m_ctrl->setObjectName(QStringLiteral("txt_hotkey_input"));
    m_ctrl->setMinimumWidth(260);
    ContentLayout()->addWidget(m_ctrl);
    TitleLabel()->setVisible(!title.isEmpty());
    TitleLabel()->setText(title);
    // No input method: every key goes to the hotkey control.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    m_ctrl->SetHotKey(HotKey::VirtualKey(hotKey), HotKey::Modifiers(hotKey));
}

void SInputHotKeyDlg::showEvent(QShowEvent* event) {
    SDlgBase::showEvent(event);
    // Runs after the base show so the first key press the user makes reaches the hotkey control.
    m_ctrl->setFocus(Qt::OtherFocusReason);
}

void SInputHotKeyDlg::OnOK() {
    m_hotKeyText = m_ctrl->text();
    // Encode takes the modifiers before the virtual key, the reverse of the order SetHotKey and
    // the constructor use.
    m_hotKey = HotKey::Encode(m_ctrl->Modifiers(), m_ctrl->VirtualKey());
    accept();
}

}  // namespace ui
