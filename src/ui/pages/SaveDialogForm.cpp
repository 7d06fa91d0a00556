/*
 * Builds the form shared by the save dialogs. It puts a destination combo box and a length-limited
 * name edit into a form layout, appends that layout to the caller's layout and adds a stretch
 * below it so the rows stay at the top. If the dialog has a caption close button, that button gets
 * control id 2.
 */
#include "ui/pages/SaveDialogForm.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "ui/controls/ControlUtil.h"

namespace k9 {

SaveDialogForm SaveDialogForm::Build(QWidget* owner, QVBoxLayout* layout, const QString& nameLabel,
                                     int maxNameChars) {
    SaveDialogForm f;
    auto* form = new QFormLayout;
    form->setHorizontalSpacing(16);
    form->setVerticalSpacing(12);
    f.combo = new QComboBox(owner);
    f.combo->setObjectName(QStringLiteral("combo_save_to"));
    f.combo->setMinimumWidth(220);
    f.name = new QLineEdit(owner);
    f.name->setObjectName(QStringLiteral("edit_name"));
    f.name->setMaxLength(maxNameChars);
    form->addRow(QCoreApplication::translate("SaveDialog", "保存位置"), f.combo);
    form->addRow(nameLabel, f.name);
    layout->addLayout(form);
    // The caption's close button answers to id 2 (cancel) like "btnCancel".
    if (auto* close = owner->findChild<QWidget*>(QStringLiteral("btn_close"))) ui::SetControlId(close, 2);
    // The stretch goes in after the form, so any spare height collects below the rows.
    layout->addStretch(1);
    f.combo->setCurrentIndex(-1);
    return f;
}

}  // namespace k9
