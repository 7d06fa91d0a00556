#pragma once
// The form the two save dialogs share: a "保存位置" row with the combo box "combo_save_to" and a
// name row with the single-line edit "edit_name". UI thread only.

#include <QString>

class QComboBox;
class QLineEdit;
class QVBoxLayout;
class QWidget;

namespace k9 {

struct SaveDialogForm {
    QComboBox* combo = nullptr;
    QLineEdit* name = nullptr;

    // Builds the two rows into `layout` (widgets parented to `owner`); the name takes at most
    // maxNameChars characters. The combo starts with no selection.
    static SaveDialogForm Build(QWidget* owner, QVBoxLayout* layout, const QString& nameLabel,
                                int maxNameChars);
};

}  // namespace k9
