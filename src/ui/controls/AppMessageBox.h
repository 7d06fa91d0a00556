#pragma once
// The program's message box, shared by the main window, the pages and their dialogs: the
// system's caption "提示" and an OK button, modal to `parent`.
// UI thread only.

#include <QString>
#include <functional>

class QWidget;

namespace k9 {

void AppMessageBox(QWidget* parent, const QString& text);
// The same box with another caption (the system uses "错误" for a few failures).
void AppMessageBox(QWidget* parent, const QString& text, const QString& caption);

// Tests replace the modal box with a recorder (empty function = the real box again).
void SetAppMessageBoxHook(std::function<void(QWidget* parent, const QString& text)> hook);

}  // namespace k9
