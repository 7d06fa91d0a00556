#pragma once
// The frame of the shell's small frameless dialogs (about box, device information): a rounded
// panel in the window colour with a one-pixel border.

class QWidget;

namespace k9 {

void PaintDialogFrame(QWidget* dialog);

}  // namespace k9
