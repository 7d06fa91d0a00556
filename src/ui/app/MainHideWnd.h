#pragma once
// The invisible window of the run phase: it owns the tray icon and its menu, receives the activation
// a later start sends (message 1125, wParam 5) and shows, hides or creates the main window through
// the window switcher. It lives from the start of the run phase to the end of the event loop.
// UI thread only.

#include <QObject>
#include <QPointer>
#include <memory>

class QMenu;
class QSystemTrayIcon;
class QWidget;

namespace k9 {

class CMainApp;

class CMainHideWnd : public QObject {
    Q_OBJECT
  public:
    // Tray menu commands (the ids of the menu items).
    enum Command : int { kCmdShow = 7, kCmdAutoRun = 8, kCmdAbout = 9, kCmdExit = 10 };

    explicit CMainHideWnd(CMainApp& app, QObject* parent = nullptr);
    ~CMainHideWnd() override;

    // Adds the tray icon. False when the desktop has no tray (the program then runs without one).
    bool OnInitDialog();
    bool IsTrayIconAdded() const { return m_trayAdded; }
    QSystemTrayIcon* TrayIcon() const { return m_tray.get(); }

    // Shows and raises the main window, or asks the switcher to create it.
    void ActivateMainWindow();
    // Left click on the tray icon: hide a visible, not minimised main window; else show it in front.
    void ToggleMainWindow();
    // Builds the tray menu (what a right click opens).
    std::unique_ptr<QMenu> CreateTrayMenu();
    void OnCommand(int id);
    // Exit: refused with a message while sounds are being loaded into the card. True when the
    // program is quitting.
    bool Exit();

  protected:
    bool event(QEvent* e) override;

  private:
    void OnTrayActivated(int reason);
    QWidget* MainWindow() const;

    CMainApp& m_app;
    std::unique_ptr<QSystemTrayIcon> m_tray;
    std::unique_ptr<QMenu> m_menu;
    bool m_trayAdded = false;
};

}  // namespace k9
