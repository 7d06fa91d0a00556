/*
 * Collects a slot and a name for saving one preset group. The title names the group, and the four
 * slot entries start with none selected. OnOK checks the slot and the name before asking the
 * workspace to save into m_group.
 */
#include "ui/pages/DlgSavePreset.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/base/Log.h"
#include "core/model/ParamTable.h"
#include "core/model/WorkSpace.h"
#include "ui/controls/AppMessageBox.h"
#include "ui/pages/SaveDialogForm.h"
#include "ui/pages/ShownNames.h"

namespace k9 {

CDlgSavePreset::CDlgSavePreset(CWorkSpace* workSpace, int group, QWidget* parent)
    : ui::SDlgBase(parent), m_workSpace(workSpace), m_group(group) {
    setObjectName(QStringLiteral("XML_SAVEPRESET"));
    const QString title = tr("保存预设-%1").arg(ShownGroupName(group));
    setWindowTitle(title);
    TitleLabel()->setText(title);
    OkButton()->setText(tr("保存"));
    const SaveDialogForm form = SaveDialogForm::Build(this, ContentLayout(), tr("预设名称"), kMaxNameChars);
    m_combo = form.combo;
    m_name = form.name;
    for (int i = 1; i <= kSlotCount; ++i) m_combo->addItem(tr("自定义%1").arg(i));
    m_combo->setCurrentIndex(-1);
    resize(400, 240);
}

void CDlgSavePreset::OnOK() {
    // The combo index is the slot itself: 0–3 for "自定义1"–"自定义4".
    const int slot = m_combo->currentIndex();
    if (slot < 0 || slot >= kSlotCount) {
        AppMessageBox(this, tr("请选择预设的保存位置！"));
        return;
    }
    const QString name = m_name->text().trimmed();
    if (name.isEmpty()) {
        AppMessageBox(this, tr("预设名称不能为空！"));
        return;
    }
    // A null workspace and a failed save take the same path: the failure is logged, reported as
    // "保存失败！", and the dialog stays open.
    if (!m_workSpace || !m_workSpace->SaveCustomPreset(name, m_group, slot)) {
        K9_FAIL("cannot save the preset into slot %d of group %d", slot, m_group);
        AppMessageBox(this, tr("保存失败！"));
        return;
    }
    accept();
}

}  // namespace k9
