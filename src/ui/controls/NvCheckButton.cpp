/*
 * Overrides the click's state step so the check flips only while autoCheck() is on.
 */
#include "ui/controls/NvCheckButton.h"

namespace ui {

NvCheckButton::NvCheckButton(QWidget* parent) : SStateButton(parent) {}

void NvCheckButton::nextCheckState() {
    if (autoCheck()) setChecked(!isChecked());
}

}  // namespace ui
