// k9panel: the desktop control panel of the K9 Max sound card.
#include <QApplication>

#include "ui/app/AppOptions.h"
#include "ui/app/MainApp.h"

int main(int argc, char** argv) {
    QApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("k9panel"));
    QApplication::setOrganizationName(QStringLiteral("nuvora"));
    QStringList args = QApplication::arguments();
    args.removeFirst();
    k9::CMainApp theApp(k9::ParseAppOptions(args));
    return theApp.Main();
}
