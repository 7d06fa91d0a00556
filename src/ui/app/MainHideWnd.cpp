/*
 * Keeps the program reachable while the main window is hidden or gone. It owns the tray icon and
 * its menu, and turns tray clicks, menu commands and the activation window message into showing,
 * hiding or requesting the main window. The window is never held here: MainWindow asks the app's
 * switcher each time. When there is none, RequestSwitch(kMainSwitchId) asks the switcher for it.
 */
#include "ui/app/MainHideWnd.h"

#include <QCoreApplication>
#include <QCursor>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QWidget>

#include "core/base/Log.h"
#include "core/base/WindowMessage.h"
#include "ui/app/AboutBox.h"
#include "ui/app/AppConstants.h"
#include "ui/app/MainApp.h"
#include "ui/app/WindowSwitcher.h"
#include "ui/controls/AppMessageBox.h"

namespace k9 {

CMainHideWnd::CMainHideWnd(CMainApp& app, QObject* parent) : QObject(parent), m_app(app) {
    setObjectName(QString::fromLatin1(kHideWindowTitle));
}

CMainHideWnd::~CMainHideWnd() {
    // The tray icon is hidden before it is destroyed along with the unique_ptr.
    if (m_tray) m_tray->hide();
}

bool CMainHideWnd::OnInitDialog() {
    m_tray = std::make_unique<QSystemTrayIcon>(CMainApp::AppIcon());
    // The tooltip is cut to at most 127 characters.
    m_tray->setToolTip(QCoreApplication::translate("mainHideWindow", "NuvoraK9 Max 控制面板").left(127));
    m_menu = CreateTrayMenu();
    m_tray->setContextMenu(m_menu.get());
    connect(m_tray.get(), &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) { OnTrayActivated(int(reason)); });
    // The icon is shown even when no tray is reported; the return value only records whether one
    // was available.
    m_trayAdded = QSystemTrayIcon::isSystemTrayAvailable();
    m_tray->show();
    if (!m_trayAdded) K9_TRACE("no system tray; running without a tray icon");
    return m_trayAdded;
}

QWidget* CMainHideWnd::MainWindow() const { return m_app.Switcher().CurrentHostWnd(); }

void CMainHideWnd::ActivateMainWindow() {
    QWidget* wnd = MainWindow();
    if (!wnd) {
        m_app.Switcher().RequestSwitch(kMainSwitchId);
        return;
    }
    wnd->showNormal();
    wnd->raise();
    wnd->activateWindow();
}

void CMainHideWnd::ToggleMainWindow() {
    QWidget* wnd = MainWindow();
    if (!wnd) {
        m_app.Switcher().RequestSwitch(kMainSwitchId);
    } else if (wnd->isVisible() && !wnd->isMinimized()) {
        wnd->hide();
    } else {
        wnd->showNormal();
        wnd->raise();
        wnd->activateWindow();
    }
}

void CMainHideWnd::OnTrayActivated(int reason) {
    switch (QSystemTrayIcon::ActivationReason(reason)) {
        case QSystemTrayIcon::Trigger:
            ToggleMainWindow();
            break;
        case QSystemTrayIcon::Context:
            // The tray shows m_menu itself; its autostart mark is refreshed as the menu opens.
            break;
        default:
            break;
    }
}

std::unique_ptr<QMenu> CMainHideWnd::CreateTrayMenu() {
    // The menu has no parent; m_menu owns it for the life of this object.
    auto menu = std::make_unique<QMenu>();
    menu->setObjectName(QStringLiteral("menu_tray"));
    auto add = [&](int id, const char* text) {
        QAction* a = menu->addAction(QCoreApplication::translate("main_menu", text));
        a->setData(id);
        connect(a, &QAction::triggered, this, [this, id] { OnCommand(id); });
        return a;
    };
    add(kCmdShow, QT_TRANSLATE_NOOP("main_menu", "Show"));
    // add returns the action so the autostart item can be made checkable and named.
    QAction* autoRun = add(kCmdAutoRun, QT_TRANSLATE_NOOP("main_menu", "Run on startup"));
    autoRun->setObjectName(QStringLiteral("menu_autorun"));
    autoRun->setCheckable(true);
    // The mark follows the autostart file: after a toggle (which may fail) and whenever the menu
    // opens, as the user or another program may have changed the file meanwhile.
    const auto mark = [this, autoRun] { autoRun->setChecked(m_app.IsAutoRun()); };
    connect(autoRun, &QAction::triggered, this, mark);
    connect(menu.get(), &QMenu::aboutToShow, this, mark);
    mark();
    add(kCmdAbout, QT_TRANSLATE_NOOP("main_menu", "About"));
    menu->addSeparator();
    add(kCmdExit, QT_TRANSLATE_NOOP("main_menu", "Exit"));
    return menu;
}

void CMainHideWnd::OnCommand(int id) {
    switch (id) {
        case kCmdShow:
            ActivateMainWindow();
            break;
        case kCmdAutoRun:
            // The check mark is updated by the triggered connection made in CreateTrayMenu, which
            // re-reads the real autostart state even after a failed toggle.
            if (!m_app.SetAutoRun(!m_app.IsAutoRun())) K9_FAIL("cannot change the autostart entry");
            break;
        case kCmdAbout:
            ShowAbout();
            break;
        case kCmdExit:
            Exit();
            break;
        default:
            break;
    }
}

bool CMainHideWnd::Exit() {
    // While sounds are loading, exit is refused. The message is parented to the current main
    // window, which may be null.
    if (m_app.IsLoadingSounds()) {
        AppMessageBox(MainWindow(),
                      QCoreApplication::translate("mainHideWindow", "正在载入特效，暂时不能退出软件"));
        return false;
    }
    // The switcher releases its windows before the quit request.
    m_app.Switcher().ReleaseAll();
    m_app.RequestQuit();
    return true;
}

bool CMainHideWnd::event(QEvent* e) {
    if (e->type() == WindowMessageEvent::Type()) {
        const auto* msg = static_cast<WindowMessageEvent*>(e);
        // Only this message with the activate wParam is handled. Other window messages return
        // false, and all other events go to QObject::event.
        if (msg->Message() == kMsgUser101 && msg->WParam() == kWParamActivate) {
            ActivateMainWindow();
            return true;
        }
        return false;
    }
    return QObject::event(e);
}

}  // namespace k9
