/*
 * Routes every message box through one function-local hook. When a hook is set, it receives only
 * the parent and text (the caption is dropped) and no box is shown; otherwise a modal QMessageBox
 * runs its own event loop until OK is pressed.
 */
#include "ui/controls/AppMessageBox.h"

#include <QCoreApplication>
#include <QMessageBox>

namespace k9 {
namespace {
std::function<void(QWidget*, const QString&)>& Hook() {
    static std::function<void(QWidget*, const QString&)> hook;
    return hook;
}
}  // namespace

void AppMessageBox(QWidget* parent, const QString& text) {
    AppMessageBox(parent, text, QCoreApplication::translate("mainWindow", "提示"));
}

void AppMessageBox(QWidget* parent, const QString& text, const QString& caption) {
    if (Hook()) {
        Hook()(parent, text);
        return;
    }
    QMessageBox box(QMessageBox::Information, caption, text, QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("msgbox"));
    box.exec();
}

void SetAppMessageBoxHook(std::function<void(QWidget* parent, const QString& text)> hook) {
    Hook() = std::move(hook);
}

}  // namespace k9
