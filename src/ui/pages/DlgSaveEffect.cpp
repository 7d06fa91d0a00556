/*
 * Collects a slot and a name for saving the current effect. The constructor builds the shared
 * slot-and-name form and fills fifteen slot entries with none selected. OnOK checks, in this
 * order, the selection, the name, the workspace and the device connection, and only then hands the
 * save to the workspace.
 */
#include "ui/pages/DlgSaveEffect.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/base/Log.h"
#include "core/model/WorkSpace.h"
#include "ui/controls/AppMessageBox.h"
#include "ui/pages/SaveDialogForm.h"

namespace k9 {

CDlgSaveEffect::CDlgSaveEffect(CWorkSpace* workSpace, QWidget* parent)
    : ui::SDlgBase(parent), m_workSpace(workSpace) {
    setObjectName(QStringLiteral("XML_SAVEEFFECT"));
    setWindowTitle(tr("保存音效"));
    TitleLabel()->setText(tr("保存音效"));
    OkButton()->setText(tr("保存"));
    const SaveDialogForm form = SaveDialogForm::Build(this, ContentLayout(), tr("音效名称"), kMaxNameChars);
    m_combo = form.combo;
    m_name = form.name;
    m_combo->clear();
    for (int i = 1; i <= kSlotCount; ++i) m_combo->addItem(tr("自定义%1").arg(i));
    // No slot starts selected, so the user must pick one before OnOK gets past its first check.
    m_combo->setCurrentIndex(-1);
    resize(400, 270);
}

void CDlgSaveEffect::OnOK() {
    const int index = m_combo->currentIndex();
    if (index < 0 || index >= kSlotCount) {
        AppMessageBox(this, tr("请选择保存位置！"));
        return;
    }
    const QString name = m_name->text().trimmed();
    if (name.isEmpty()) {
        AppMessageBox(this, tr("音效名称不能为空！"));
        return;
    }
    if (!m_workSpace) {
        AppMessageBox(this, tr("保存失败！"));
        return;
    }
    if (!m_workSpace->IsReady()) {
        AppMessageBox(this, tr("您未连接设备，请先连接设备！"));
        return;
    }
    // Combo index 0–2 goes to card slot 0–2. Index 5 ("自定义6") becomes my-effect slot 5 − 3 = 2.
    const bool card = index < kCardSlots;
    const int slot = card ? index : index - kCardSlots;
    // A card slot is written into the card as well, so the card's knob finds it there.
    const bool saved = card ? m_workSpace->SaveEffectToCard(slot, name)
                            : m_workSpace->SaveCustomEffect(CWorkSpace::EffectKind::kMine, slot, name);
    if (!saved) {
        // The failure is logged as well as shown, and the dialog stays open for another try.
        K9_FAIL("cannot save the effect into %s slot %d", card ? "card" : "my-effect", slot);
        AppMessageBox(this, tr("保存失败！"));
        return;
    }
    accept();
}

}  // namespace k9
