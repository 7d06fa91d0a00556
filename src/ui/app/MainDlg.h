#pragma once
// The main window frame: the fixed 974 × 662 frameless window with the whole layout, its caption
// buttons, the main menu (device information, check for updates, about), topmost for the first
// 500 ms (always, with "MainWinTopmost"), close = hide, and the destroy path (the card session is
// closed; with "CloseBtnOperation" = 1 the program quits). Created and destroyed only by the
// window switcher. UI thread only.

#include <QPoint>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "ui/app/SoundPadRemote.h"
#include "ui/pages/CloudEffectList.h"
#include "ui/pages/CloudEffectListTreeViewAdapter.h"
#include "ui/pages/EffectHotkeys.h"
#include "ui/pages/EventHandlerEffect.h"
#include "ui/pages/EventHandlerRecord.h"
#include "ui/pages/EventHandlerSound.h"
#include "ui/pages/HotkeySwitch.h"
#include "ui/pages/KxTreeViewAdapter.h"
#include "ui/pages/TuningControls.h"

class QMenu;

namespace k9 {
class LogindSleepWatcher;
}

namespace k9 {

class CMainApp;

class CMainDlg : public QWidget {
    Q_OBJECT
  public:
    // Main menu and frame commands (menu item ids).
    enum Command : int {
        kCmdDeviceInfo = 1,
        kCmdCheckUpdate = 2,
        kCmdAbout = 4,
        kCmdShow = 7,
        kCmdAutoRun = 8,
        kCmdClose = 10,
        kCmdWebRemote = 20,      // the web remote's port on or off
        kCmdRemoteAddress = 21,  // where to open it (and the pairing token)
    };

    explicit CMainDlg(CMainApp& app);
    ~CMainDlg() override;

    // Right after construction: topmost now, and not topmost after 500 ms unless "MainWinTopmost".
    void OnInitDialog();
    // Before deletion: closes the card session, then quits when no switch is pending and
    // "CloseBtnOperation" is 1.
    void OnDestroy();

    void OnCommand(int id);
    std::unique_ptr<QMenu> CreateMainMenu();
    bool IsTopmost() const;
    CEventHandlerEffect& EffectPage() { return m_effectPage; }
    CEventHandlerRecord& RecordPage() { return m_recordPage; }
    CEventHandlerSound& SoundPage() { return m_soundPage; }
    CKxTreeViewAdapter* EffectTree() const { return m_effectTree.get(); }
    CCloudEffectListTreeViewAdapter* CloudEffectTree() const { return m_cloudTree.get(); }
    CCloudEffectList* CloudEffectList() const { return m_cloudList.get(); }
    CEffectHotkeys* EffectHotkeys() const { return m_effectHotkeys.get(); }
    // Undo, redo, the EQ handles and the EQ import (null without a workspace).
    CTuningControls* TuningControls() const { return m_tuning; }
    const QTimer& TopmostTimer() const { return m_topmostTimer; }

    // The information text for a device-information reply (64 bytes), or the product line only
    // when the query failed (reply null).
    static QString DeviceInfoText(const unsigned char* reply);
    void ShowDeviceInfo();
    void CheckForUpdates();

  protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

  private:
    void OnFrameButton(const QString& name);
    void SetTopmost(bool on);
    // The effect lists, the effect hotkeys and the hotkey switch, before the page is initialised.
    void InitEffectPlugIns();

    CMainApp& m_app;
    // The pages, constructed with the window in this order and destroyed in reverse.
    CEventHandlerEffect m_effectPage;
    CEventHandlerSound m_soundPage;
    CEventHandlerRecord m_recordPage;
    std::unique_ptr<LogindSleepWatcher> m_sleepWatcher;  // sleep and resume reach the recorder
    // The page's plug-ins; they refer to the page, so they go first.
    std::unique_ptr<CKxTreeViewAdapter> m_effectTree;
    std::unique_ptr<CCloudEffectListTreeViewAdapter> m_cloudTree;
    std::unique_ptr<CCloudEffectList> m_cloudList;
    std::unique_ptr<CEffectHotkeys> m_effectHotkeys;
    std::unique_ptr<CHotkeySwitch> m_hotkeySwitch;
    std::unique_ptr<CSoundPadRemote> m_padRemote;  // the favourites for the control API
    // A child of the window.
    QPointer<CTuningControls> m_tuning;
    QTimer m_topmostTimer;  // timer 1007
    bool m_topmost = false;
    bool m_destroyed = false;
    bool m_topmostOnShow = false;  // the first 500 ms on top count from the first show
    bool m_painted = false;
    bool m_deviceInfoAsked = false;  // the device-information query is on its way
    bool m_rounded = true;           // translucent corners (a compositor is there)
    bool m_dragging = false;
    QPoint m_dragOffset;
};

}  // namespace k9
