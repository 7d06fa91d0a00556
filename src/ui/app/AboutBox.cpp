/*
 * Builds the about popup by hand: a SDlgInactiveClose of fixed 320 × 150 size with absolutely
 * placed labels for the caption, logo, title, version and years, plus a close button. It then
 * hooks the buttons, centres the box on the primary screen, shows and activates it, and returns it
 * to the caller.
 */
#include "ui/app/AboutBox.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include "core/base/AppBase.h"
#include "ui/app/MainApp.h"
#include "ui/app/SDlgInactiveClose.h"

namespace k9 {

SDlgInactiveClose* ShowAbout() {
    auto* box = new SDlgInactiveClose();
    box->setObjectName(QStringLiteral("dlg_about"));
    box->setWindowTitle(QCoreApplication::translate("aboutWindow", "About"));
    box->setFixedSize(320, 150);

    auto* caption = new QLabel(QCoreApplication::translate("aboutWindow", "About"), box);
    caption->setObjectName(QStringLiteral("txt_title"));
    caption->setGeometry(14, 8, 200, 24);

    auto* close = new QPushButton(box);
    close->setObjectName(QStringLiteral("btn_close"));
    close->setProperty("id", 2);
    close->setToolTip(QCoreApplication::translate("aboutWindow", "Close"));
    // 320 - 36 = 284 puts the 28-pixel button 8 pixels from the right edge.
    close->setGeometry(320 - 36, 6, 28, 28);
    close->setIcon(QIcon(QStringLiteral(":/icons/close.svg")));
    close->setIconSize(QSize(14, 14));
    close->setCursor(Qt::PointingHandCursor);

    auto* logo = new QLabel(box);
    logo->setObjectName(QStringLiteral("img_logo"));
    logo->setPixmap(CMainApp::AppIcon().pixmap(56, 56));
    logo->setGeometry(24, 52, 56, 56);

    auto* title = new QLabel(CMainApp::Title(), box);
    title->setObjectName(QStringLiteral("txt_about_title"));
    title->setGeometry(96, 48, 210, 24);
    // The version label is V followed by the Latin-1 constant.
    auto* ver = new QLabel(QStringLiteral("V%1").arg(QString::fromLatin1(CAppBase::kVersion)), box);
    ver->setObjectName(QStringLiteral("txt_about_ver"));
    ver->setGeometry(96, 76, 210, 20);
    auto* years = new QLabel(QStringLiteral("2022-2023"), box);
    years->setObjectName(QStringLiteral("txt_about_years"));
    years->setGeometry(96, 98, 210, 20);

    box->HookButtons();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // This offset is half of 320 × 150, so the box's centre lands on the screen's centre;
        // without a primary screen the box keeps its default position.
        box->move(screen->availableGeometry().center() - QPoint(160, 75));
    }
    box->show();
    box->raise();
    box->activateWindow();
    return box;
}

}  // namespace k9
