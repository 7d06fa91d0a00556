/*
 * Builds and runs the main window. The constructor lays out the fixed-size frameless widget and
 * wires the caption buttons. OnInitDialog attaches the window to the app and sets up the effect,
 * sound and record pages with their helpers. OnDestroy takes these down again, detaching each
 * before the objects it refers to, and then closes the card session. The topmost state lives in
 * m_topmost and is dropped by a single-shot timer after kTopmostMs. Menu items go through
 * OnCommand to the app, and painting, caption dragging and close-to-hide live in the event
 * overrides.
 */
#include "ui/app/MainDlg.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QShowEvent>
#include <QTreeWidget>
#include <QWindow>

#include "core/base/Log.h"
#include "core/base/WindowMessage.h"
#include "core/device/ICommDeviceMgmt.h"
#include "core/model/WorkSpace.h"
#include "platform/LogindSleepWatcher.h"
#include "platform/PulseAudioEngine.h"
#include "platform/X11Compositor.h"
#include "remote/RemoteApi.h"
#include "ui/app/AboutBox.h"
#include "ui/app/AppConstants.h"
#include "ui/app/DlgDeviceInfo.h"
#include "ui/app/MainApp.h"
#include "ui/app/MainWndLayout.h"
#include "ui/app/SoundPadRemote.h"
#include "ui/app/SoundVolumePopup.h"
#include "ui/app/StateRestoreBar.h"
#include "ui/app/UpdaterLauncher.h"
#include "ui/app/WindowSwitcher.h"
#include "ui/controls/AppMessageBox.h"
#include "ui/controls/FramePacer.h"
#include "ui/controls/STimeline.h"

namespace k9 {
namespace {
// Matches the 46-pixel caption panel built by the layout; a left press above this y starts a
// window move.
constexpr int kCaptionHeight = 46;
}

// The window opens on top (OnInitDialog keeps it there for its first moments). The flag is given
// here, before the children exist: changing a window flag later re-styles the whole widget tree,
// which costs time and leaves a second set of style data for every control.
CMainDlg::CMainDlg(CMainApp& app)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_app(app) {
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(CMainApp::Title());
    setWindowIcon(CMainApp::AppIcon());
    // Rounded corners need a compositor on X11; without one the corners would show black.
    m_rounded = QGuiApplication::platformName() != QLatin1String("xcb") || k9platform::X11HasCompositor();
    setAttribute(Qt::WA_TranslucentBackground, m_rounded);
    setFixedSize(kMainWndWidth, kMainWndHeight);
    CMainWndLayout::Build(this);
    // A knob drag or a stream of level reports repaints at most once a frame. The frame is the
    // window's animation timeline's: the meters fall one step per repaint at its 10 ms frames, and
    // a longer frame would slow them down.
    ui::FramePacer::Install(this, ui::STimeline::kFrameMs);
    // Buttons are found by the object names the layout gives them; a name not found is simply left
    // unconnected.
    for (const char* name : {"btn_menu", "btn_min", "btn_close"}) {
        if (auto* b = findChild<QAbstractButton*>(QString::fromLatin1(name))) {
            connect(b, &QAbstractButton::clicked, this, [this, b] { OnFrameButton(b->objectName()); });
        }
    }
    // Single-shot, so topmost is dropped once per start of the timer; showEvent may restart it.
    m_topmostTimer.setSingleShot(true);
    m_topmostTimer.setInterval(kTopmostMs);
    connect(&m_topmostTimer, &QTimer::timeout, this, [this] { SetTopmost(false); });
}

CMainDlg::~CMainDlg() {
    // m_destroyed makes the teardown run once, whether OnDestroy was called explicitly or only
    // reaches here through the destructor.
    if (!m_destroyed) OnDestroy();
}

void CMainDlg::OnInitDialog() {
    m_app.AttachMainWindow(this);
    SetTopmost(true);
    const std::optional<int> keepOnTop = m_app.Settings().GetInt(CSettings::kMainWinTopmost);
    // An unset setting counts as 0, so by default the window gives up topmost after kTopmostMs.
    if (!keepOnTop.value_or(0)) {
        m_topmostTimer.start();
        // The window may be built ahead of the switch delay; its time on top starts when it shows.
        m_topmostOnShow = true;
    }
    // Without a workspace none of the effect parts are made. m_tuning stays null, and the main
    // menu then leaves out undo, redo and import.
    if (m_app.WorkSpace()) {
        // The trees, cloud list and hotkeys are handed to the effect page before its Init runs.
        InitEffectPlugIns();
        m_effectPage.SetTuningHistory(m_app.TuningHistory());
        m_effectPage.Init(this, m_app.WorkSpace());
        m_tuning = new CTuningControls(this, *m_app.WorkSpace(), *m_app.TuningHistory());
        new CStateRestoreBar(*m_app.WorkSpace(), this);  // a child: the window owns it
    }
    m_soundPage.Init(
        this, {m_app.WorkSpace(), &m_app.Settings(), &m_app.Mood(), &m_app.Hotkeys(), m_app.GetProtocol(),
               [this] { return m_app.IsCardConnected(); }, PulseAudioEngine::Create,
               [](QWidget* anchor, int volume) { ShowSoundVolumePopup(anchor, volume); }, m_app.DataFolder(),
               true});
    // The pad player is registered only when the app built a remote API; OnDestroy unregisters it
    // before deleting it.
    if (CRemoteApi* remote = m_app.RemoteApi()) {
        m_padRemote = std::make_unique<CSoundPadRemote>(m_soundPage, m_app.Mood());
        remote->SetPadPlayer(m_padRemote.get());
    }
    m_recordPage.Init(this, {m_app.WorkSpace(), &m_app.Settings(), m_app.DataFolder(),
                             [this] { return m_app.IsCardConnected(); },
                             [this] {
                                 // The record page's disconnect callback drops the device link,
                                 // then tells the workspace the device changed; each step is
                                 // skipped when its object is missing.
                                 if (m_app.DeviceMgmt()) m_app.DeviceMgmt()->Disconnect();
                                 if (m_app.WorkSpace()) m_app.WorkSpace()->OnDeviceChanged(true);
                             },
                             PulseAudioEngine::Create});
    m_sleepWatcher = std::make_unique<LogindSleepWatcher>();
    // Sleep and resume notices are forwarded to the record page only.
    connect(m_sleepWatcher.get(), &LogindSleepWatcher::SleepComing, this,
            [this] { m_recordPage.OnPowerSuspend(); });
    connect(m_sleepWatcher.get(), &LogindSleepWatcher::Resumed, this,
            [this] { m_recordPage.OnPowerResume(); });
    setAttribute(Qt::WA_InputMethodEnabled, false);
}

void CMainDlg::InitEffectPlugIns() {
    // The two trees are looked up by the names the layout gives them in BuildEffectArea.
    auto* tree = findChild<QTreeWidget*>(QStringLiteral("trctl_kx_eff_list"));
    m_effectTree =
        std::make_unique<CKxTreeViewAdapter>(tree, &m_effectPage, this, m_app.EffectListFile(),
                                             EffectListFolders{m_app.AppFolder(), m_app.DataFolder()});
    m_effectHotkeys =
        std::make_unique<CEffectHotkeys>(m_effectPage, *m_app.WorkSpace(), m_app.Hotkeys(), this);
    m_hotkeySwitch = std::make_unique<CHotkeySwitch>(
        findChild<QAbstractButton*>(QStringLiteral("chk_hotkey_switch")), m_app.Hotkeys());
    m_cloudTree = std::make_unique<CCloudEffectListTreeViewAdapter>(
        findChild<QTreeWidget*>(QStringLiteral("trctl_cloud_effectt")), &m_effectPage, this,
        m_app.WorkSpace(), m_app.DataFolder());
    m_cloudList = std::make_unique<CCloudEffectList>(this, m_app.WorkSpace(), m_cloudTree.get());
    m_effectPage.SetEffectTrees(m_effectTree.get(), m_cloudTree.get());
    m_effectPage.SetCloudEffectList(m_cloudList.get());
    m_effectPage.SetHotkeys(m_effectHotkeys.get());
    // Hotkeys are loaded last, after the page has been given the hotkeys object.
    m_effectHotkeys->LoadEffectHotkeys();
}

void CMainDlg::SetTopmost(bool on) {
    // The requested state is kept even when there is no native window yet, so IsTopmost answers
    // without asking the window system.
    m_topmost = on;
    // Changing the flag on the QWindow keeps the native window (no unmap/remap flicker).
    if (QWindow* w = windowHandle()) {
        w->setFlag(Qt::WindowStaysOnTopHint, on);
    } else if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) != on) {
        setWindowFlag(Qt::WindowStaysOnTopHint, on);
    }
}

bool CMainDlg::IsTopmost() const { return m_topmost; }

void CMainDlg::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Only the first show after OnInitDialog armed it restarts the topmost period; later shows
    // leave the state alone.
    if (!m_topmostOnShow) return;
    m_topmostOnShow = false;
    SetTopmost(true);
    m_topmostTimer.start();
}

void CMainDlg::OnDestroy() {
    if (m_destroyed) return;
    m_destroyed = true;
    m_topmostTimer.stop();
    m_effectPage.Uninit();
    // The pad player is taken out of the remote API before it is deleted, so the API is never left
    // pointing at a freed object.
    if (m_padRemote) {
        if (CRemoteApi* remote = m_app.RemoteApi()) remote->SetPadPlayer(nullptr);
        m_padRemote.reset();
    }
    m_soundPage.Uninit();
    m_recordPage.Uninit();
    // The plug-ins are released after the pages' Uninit, since they refer to the effect page.
    m_hotkeySwitch.reset();
    m_effectHotkeys.reset();
    m_effectTree.reset();
    m_cloudList.reset();
    m_cloudTree.reset();
    m_app.CloseCardSession();
    m_app.AttachMainWindow(nullptr);
    // During a window switch the program keeps running even if the close setting asks to quit.
    if (m_app.Switcher().IsSwitchPending()) return;
    // An unset close setting counts as 1, so by default destroying the window quits the program.
    if (m_app.Settings().GetInt(CSettings::kCloseBtnOperation).value_or(1) == 1) m_app.RequestQuit();
}

void CMainDlg::OnFrameButton(const QString& name) {
    if (name == QLatin1String("btn_close")) {
        // The close button only hides; the window and card session remain.
        hide();
    } else if (name == QLatin1String("btn_min")) {
        showMinimized();
    } else if (name == QLatin1String("btn_menu")) {
        std::unique_ptr<QMenu> menu = CreateMainMenu();
        // exec blocks until the menu closes, and the unique_ptr deletes the menu when this branch
        // ends.
        menu->exec(QCursor::pos() + QPoint(0, 5));
    }
}

std::unique_ptr<QMenu> CMainDlg::CreateMainMenu() {
    auto menu = std::make_unique<QMenu>(this);
    menu->setObjectName(QStringLiteral("menu_main"));
    // Each item carries its command id in its data and calls OnCommand when triggered.
    auto add = [&](int id, const char* text) {
        QAction* a = menu->addAction(QCoreApplication::translate("main_menu", text));
        a->setData(id);
        connect(a, &QAction::triggered, this, [this, id] { OnCommand(id); });
    };
    add(kCmdDeviceInfo, QT_TRANSLATE_NOOP("main_menu", "设备信息"));
    add(kCmdCheckUpdate, QT_TRANSLATE_NOOP("main_menu", "检查更新"));
    add(kCmdAbout, QT_TRANSLATE_NOOP("main_menu", "关于"));
    if (m_tuning) {
        menu->addSeparator();
        menu->addActions({m_tuning->UndoAction(), m_tuning->RedoAction(), m_tuning->ImportAction()});
    }
    menu->addSeparator();
    add(kCmdWebRemote, QT_TRANSLATE_NOOP("main_menu", "网页遥控"));
    // last() is the web-remote item just added; its check mark shows the state when the menu was
    // built.
    menu->actions().last()->setCheckable(true);
    menu->actions().last()->setChecked(m_app.IsWebRemoteOn());
    add(kCmdRemoteAddress, QT_TRANSLATE_NOOP("main_menu", "遥控地址…"));
    return menu;
}

void CMainDlg::OnCommand(int id) {
    switch (id) {
        case kCmdDeviceInfo:
            ShowDeviceInfo();
            break;
        case kCmdCheckUpdate:
            CheckForUpdates();
            break;
        case kCmdAbout:
            ShowAbout();
            break;
        // Show, autostart and close are handled here too, although this menu does not offer them.
        case kCmdShow:
            showNormal();
            break;
        case kCmdAutoRun:
            if (!m_app.SetAutoRun(!m_app.IsAutoRun())) K9_FAIL("cannot change the autostart entry");
            break;
        case kCmdClose:
            // Queued so close() runs after the current handler returns; closeEvent then turns it
            // into a hide.
            QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
            break;
        case kCmdWebRemote:
            // Turning off returns true whenever a server exists, so in practice the message
            // appears when starting the web port fails or there is no server.
            if (!m_app.SetWebRemote(!m_app.IsWebRemoteOn())) {
                AppMessageBox(this,
                              QCoreApplication::translate("remote", "网页遥控无法开启，端口可能已被占用。"));
            }
            break;
        case kCmdRemoteAddress:
            AppMessageBox(this, m_app.WebRemoteText());
            break;
        default:
            break;
    }
}

// Versions are one byte each, split into tens and units: reply[4] = 23 gives "V2.3". A type byte
// outside 1..5 selects entry 0.
QString CMainDlg::DeviceInfoText(const unsigned char* reply) {
    auto tr = [](const char* s) { return QCoreApplication::translate("deviceInfo", s); };
    QString text = tr(QT_TRANSLATE_NOOP("deviceInfo", "产品名称：NuvoraK9 Max")) + QLatin1Char('\n');
    if (!reply) return text;
    static const char* const kTypes[] = {
        QT_TRANSLATE_NOOP("deviceInfo", "其他"), QT_TRANSLATE_NOOP("deviceInfo", "声卡"),
        QT_TRANSLATE_NOOP("deviceInfo", "话筒"), QT_TRANSLATE_NOOP("deviceInfo", "耳机"),
        QT_TRANSLATE_NOOP("deviceInfo", "音箱"), QT_TRANSLATE_NOOP("deviceInfo", "效果器"),
    };
    const int type = reply[14] >= 1 && reply[14] <= 5 ? reply[14] : 0;
    text += tr(QT_TRANSLATE_NOOP("deviceInfo", "硬件版本：V%1.%2")).arg(reply[4] / 10).arg(reply[4] % 10) +
            QLatin1Char('\n');
    text += tr(QT_TRANSLATE_NOOP("deviceInfo", "固件版本：V%1.%2")).arg(reply[6] / 10).arg(reply[6] % 10) +
            QLatin1Char('\n');
    text += tr(QT_TRANSLATE_NOOP("deviceInfo", "设备类型：%1")).arg(tr(kTypes[type])) + QLatin1Char('\n');
    return text;
}

void CMainDlg::ShowDeviceInfo() {
    if (!m_app.IsCardConnected()) {
        AppMessageBox(this, QCoreApplication::translate("mainWindow", "未连接设备！"));
        return;
    }
    // The dialog opens with the card's answer; the window stays live while it is awaited.
    if (m_deviceInfoAsked) return;
    m_deviceInfoAsked = m_app.QueryDeviceInfo(this, [this](bool ok, const unsigned char* reply) {
        m_deviceInfoAsked = false;
        // A failed query still opens the dialog, showing only the product line.
        CDlgDeviceInfo dlg(DeviceInfoText(ok ? reply : nullptr), this);
        dlg.exec();
    });
    // A query that could not be sent gets the same message as having no device.
    if (!m_deviceInfoAsked) AppMessageBox(this, QCoreApplication::translate("mainWindow", "未连接设备！"));
}

void CMainDlg::CheckForUpdates() {
    const CUpdaterLauncher::Result r = CUpdaterLauncher::Start(m_app.AppFolder());
    if (r == CUpdaterLauncher::Result::kMissing) {
        AppMessageBox(this, QCoreApplication::translate("mainWindow", "更新程序文件upgrade.exe已经丢失！"));
    }
}

bool CMainDlg::event(QEvent* e) {
    // Of the window messages only kMsgShowUpgrade is handled here; any other one returns false and
    // is not passed on to QWidget::event.
    if (e->type() == WindowMessageEvent::Type()) {
        const auto* msg = static_cast<WindowMessageEvent*>(e);
        if (msg->Message() == kMsgShowUpgrade) {
            m_app.ShowUpgradeDialog();
            return true;
        }
        return false;
    }
    return QWidget::event(e);
}

void CMainDlg::closeEvent(QCloseEvent* e) {
    // Closing only hides: the program, the tray icon and the card link stay.
    e->ignore();
    hide();
}

void CMainDlg::paintEvent(QPaintEvent* e) {
    // The first paint is logged once per window.
    if (!m_painted) {
        m_painted = true;
        K9_TRACE("main window painted");  // the start-up benchmark waits for this line
    }
    QPainter p(this);
    QLinearGradient bg(0, 0, 0, height());
    bg.setColorAt(0, QColor(0x1d, 0x1e, 0x23));
    bg.setColorAt(1, QColor(0x17, 0x18, 0x1c));
    // Without translucent corners the radius is 0, and the frame is drawn as a plain rectangle.
    const qreal radius = m_rounded ? 10 : 0;
    // A control repainting inside the window shows only background there: the same gradient
    // without the antialiased outline of the whole window.
    const int edge = int(radius) + 2;
    // With radius 10 the inset is 12. A dirty area fully inside it gets a plain gradient fill,
    // skipping the antialiased path.
    if (rect().adjusted(edge, edge, -edge, -edge).contains(e->rect())) {
        p.fillRect(e->rect(), bg);
        return;
    }
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the 1-pixel outline on pixel centres so it is not blurred across
    // two rows.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath frame;
    frame.addRoundedRect(r, radius, radius);
    p.fillPath(frame, bg);
    p.setPen(QColor(0x2e, 0x2f, 0x36));
    p.drawPath(frame);
}

void CMainDlg::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && e->position().y() < kCaptionHeight) {
        // The window manager moves the window when it accepts startSystemMove. Only when it
        // refuses does the manual drag below take over.
        if (QWindow* w = windowHandle(); w && w->startSystemMove()) return;
        m_dragging = true;
        // The offset from the frame's top-left to the pointer is kept, so the move handler keeps
        // the same point of the window under the pointer.
        m_dragOffset = e->globalPosition().toPoint() - frameGeometry().topLeft();
    }
    QWidget::mousePressEvent(e);
}

void CMainDlg::mouseMoveEvent(QMouseEvent* e) {
    if (m_dragging) move(e->globalPosition().toPoint() - m_dragOffset);
    QWidget::mouseMoveEvent(e);
}

void CMainDlg::mouseReleaseEvent(QMouseEvent* e) {
    // Any release ends a manual drag, whichever button is released.
    m_dragging = false;
    QWidget::mouseReleaseEvent(e);
}

}  // namespace k9
