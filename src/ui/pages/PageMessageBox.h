#pragma once
// The message box of the pages and their dialogs: caption "提示", an OK button, modal to `parent`.
// UI thread only.

#include <QString>
#include <functional>

class QWidget;

namespace k9 {

void PageMessageBox(QWidget* parent, const QString& text);

// Tests replace the modal box with a recorder (an empty function brings the real box back).
void SetPageMessageBoxHook(std::function<void(QWidget* parent, const QString& text)> hook);

}  // namespace k9
