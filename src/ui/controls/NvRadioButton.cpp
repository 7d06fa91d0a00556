/*
 * Qt's own exclusivity is off; exclusivity comes from the toggled handler unchecking siblings, so
 * only the owner can leave a group with none checked.
 */
#include "ui/controls/NvRadioButton.h"

namespace ui {

NvRadioButton::NvRadioButton(QWidget* parent) : SStateButton(parent) {
    setAutoExclusive(false);
    connect(this, &QAbstractButton::toggled, this, [this](bool on) {
        if (on) UncheckSiblings();
    });
}

void NvRadioButton::nextCheckState() {
    // Only ever checks: a click on a checked button leaves it checked, and with autoCheck off a
    // click changes nothing.
    if (autoCheck() && !isChecked()) setChecked(true);
}

void NvRadioButton::focusInEvent(QFocusEvent* event) {
    SStateButton::focusInEvent(event);
    if (autoCheck() && !isChecked()) setChecked(true);
}

void NvRadioButton::UncheckSiblings() {
    QWidget* parent = parentWidget();
    if (!parent) return;
    // Direct children only, so buttons under different parent widgets form separate groups.
    for (NvRadioButton* other : parent->findChildren<NvRadioButton*>(Qt::FindDirectChildrenOnly)) {
        if (other != this && other->isChecked()) other->setChecked(false);
    }
}

}  // namespace ui
