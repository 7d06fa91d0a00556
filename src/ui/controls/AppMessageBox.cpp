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
    if (Hook()) {
        Hook()(parent, text);
        return;
    }
    QMessageBox box(QMessageBox::Information, QCoreApplication::translate("mainWindow", "提示"), text,
                    QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("msgbox"));
    box.exec();
}

void SetAppMessageBoxHook(std::function<void(QWidget* parent, const QString& text)> hook) {
    Hook() = std::move(hook);
}

}  // namespace k9
