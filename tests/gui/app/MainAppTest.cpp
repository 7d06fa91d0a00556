// The application object with the simulated card: tray, exit, close to tray, topmost, device
// information, card arrival and removal, the quit rule of the main window's destruction.
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QTimer>

#include "AppFixture.h"
#include "core/base/WindowMessage.h"
#include "core/device/HidDeviceBuilder.h"
#include "core/device/ICommDeviceMgmt.h"
#include "core/model/WorkSpace.h"
#include "sim/CardSimulator.h"
#include "ui/app/DlgDeviceInfo.h"
#include "ui/app/MainHideWnd.h"
#include "ui/app/SoundPadRemote.h"

using k9test::AppFixture;
using k9test::WaitFor;

namespace {

// Counts the frames the simulated card received from the host under 0x90 whose byte at index 4 is
// zero. The tests read this count as how many times the application closed its card session: 0
// means the link was kept, and 1 means exactly one close.
int SessionCloses(k9::CardSimulator* sim) {
    int n = 0;
    for (const auto& f : sim->FramesFromHost(0x90)) n += f[4] == 0 ? 1 : 0;
    return n;
}

}  // namespace

// The fixture has already started the application against the simulator, so both the connected
// flag and the ready flag must be true here, and the window must be open at 974 × 662.
TEST_F(AppFixture, StartConnectsTheSimulatedCardAndShowsTheMainWindow) {
    EXPECT_TRUE(m_app->IsCardConnected());
    EXPECT_TRUE(m_app->IsCardReady());
    EXPECT_TRUE(MainDlg()->isVisible());
    EXPECT_EQ(MainDlg()->size(), QSize(974, 662));
    // The card is there, so the "no card" overlay is gone.
    EXPECT_FALSE(MainDlg()->findChild<QWidget*>(QStringLiteral("forbid_device_conn_status"))->isVisible());
}

TEST_F(AppFixture, TrayClickTogglesAndRestoresAMinimisedWindow) {
    k9::CMainHideWnd* tray = m_app->HideWnd();
    // The window starts visible, so the first toggle hides it and the second shows it again.
    tray->ToggleMainWindow();
    EXPECT_FALSE(MainDlg()->isVisible());
    tray->ToggleMainWindow();
    EXPECT_TRUE(MainDlg()->isVisible());
    MainDlg()->showMinimized();
    ASSERT_TRUE(MainDlg()->isMinimized());
    tray->ToggleMainWindow();  // a minimised window is restored, not hidden
    EXPECT_TRUE(MainDlg()->isVisible());
    EXPECT_FALSE(MainDlg()->isMinimized());
}

TEST_F(AppFixture, ActivationFromALaterStartShowsTheHiddenWindow) {
    MainDlg()->hide();
    // Both calls send message 1125 to the tray window. Only wParam 5 is handled, and the return
    // value tells whether the message was handled.
    EXPECT_FALSE(k9::SendWindowMessage(m_app->HideWnd(), 1125, 4, 0));  // other wParam: not ours
    EXPECT_FALSE(MainDlg()->isVisible());
    EXPECT_TRUE(k9::SendWindowMessage(m_app->HideWnd(), 1125, 5, 0));
    EXPECT_TRUE(MainDlg()->isVisible());
}

TEST_F(AppFixture, TrayMenuOffersShowAutostartAboutExitInChinese) {
    std::unique_ptr<QMenu> menu = m_app->HideWnd()->CreateTrayMenu();
    QStringList texts;
    // Separators are skipped, so the expected list holds only the four action texts in menu order.
    for (QAction* a : menu->actions()) {
        if (!a->isSeparator()) texts << a->text();
    }
    EXPECT_EQ(texts, (QStringList{QStringLiteral("显示窗口"), QStringLiteral("开机启动"),
                                  QStringLiteral("关于"), QStringLiteral("退出")}));
}

TEST_F(AppFixture, ExitIsRefusedWhileSoundsAreLoading) {
    // While the sound-loading flag is set, Exit returns false and shows exactly one message. The
    // main window and the quit request are left untouched, and clearing the flag lets the same
    // call succeed.
    m_app->SetLoadingSounds(true);
    EXPECT_FALSE(m_app->HideWnd()->Exit());
    ASSERT_EQ(m_messages.size(), 1);
    EXPECT_EQ(m_messages[0], QStringLiteral("正在载入特效，暂时不能退出软件"));
    EXPECT_NE(MainDlg(), nullptr);
    EXPECT_FALSE(m_app->IsQuitRequested());

    m_app->SetLoadingSounds(false);
    // A successful exit destroys the main window, so MainDlg() becomes null, and it also requests
    // quit.
    EXPECT_TRUE(m_app->HideWnd()->Exit());
    EXPECT_EQ(MainDlg(), nullptr);
    EXPECT_TRUE(m_app->IsQuitRequested());
    WaitFor([this] { return SessionCloses(m_app->Simulator()) >= 1; });  // the close runs on the card worker
    EXPECT_EQ(SessionCloses(m_app->Simulator()), 1);  // the destroy path closed the session
}

TEST_F(AppFixture, CloseHidesAndKeepsTheCardLink) {
    // close() may either be refused, returning false, or hide the window. Either outcome passes,
    // as long as the window ends up not visible and still exists.
    EXPECT_TRUE(MainDlg()->close() == false || !MainDlg()->isVisible());
    EXPECT_FALSE(MainDlg()->isVisible());
    EXPECT_NE(MainDlg(), nullptr);
    // The caption's close button does the same.
    m_app->HideWnd()->ActivateMainWindow();
    // The window is activated again first, so the button acts on a visible window.
    MainDlg()->findChild<QAbstractButton*>(QStringLiteral("btn_close"))->click();
    EXPECT_FALSE(MainDlg()->isVisible());
    EXPECT_TRUE(m_app->IsCardConnected());
    EXPECT_TRUE(m_app->IsCardReady());
    // No session-close frame reached the card, so hiding the window left the card link open.
    EXPECT_EQ(SessionCloses(m_app->Simulator()), 0);
    EXPECT_FALSE(m_app->IsQuitRequested());
}

TEST_F(AppFixture, TopmostOnlyForTheFirst500Milliseconds) {
    // By default the window starts topmost with a single 500 ms timer running. Once that timer
    // fires the window must lose topmost, and the 2000 ms wait leaves room for it.
    EXPECT_TRUE(MainDlg()->IsTopmost());
    EXPECT_TRUE(MainDlg()->TopmostTimer().isActive());
    EXPECT_EQ(MainDlg()->TopmostTimer().interval(), 500);
    EXPECT_TRUE(WaitFor([this] { return !MainDlg()->IsTopmost(); }, 2000));
}

// The fixture hands its settings file to PrepareSettings. Writing MainWinTopmost = 1 there makes
// the window keep topmost instead of arming the timer.
class TopmostSettingTest : public AppFixture {
    void PrepareSettings(k9::ProfileFile& s) override {
        s.WriteInt(QStringLiteral("Settings"), QStringLiteral("MainWinTopmost"), 1);
    }
};

TEST_F(TopmostSettingTest, StaysTopmostWhenTheSettingAsks) {
    EXPECT_TRUE(MainDlg()->IsTopmost());
    EXPECT_FALSE(MainDlg()->TopmostTimer().isActive());
    // A condition that never holds makes WaitFor wait the full 700 ms, longer than the 500 ms of
    // the default case, after which the window must still be topmost.
    k9test::WaitFor([] { return false; }, 700);
    EXPECT_TRUE(MainDlg()->IsTopmost());
}

TEST(DeviceInfoText, VersionsAndTypeNames) {
    struct Case {
        int hardware, firmware, type;
        QString hwLine, fwLine, typeLine;
    };
    // Each version byte prints as its value divided by ten, a dot, then the remainder: 12 gives
    // V1.2, 5 gives V0.5 and 255 gives V25.5. Types 1 to 5 have their own names, while 0 and 9
    // both fall back to the 'other' name.
    const Case cases[] = {
        {12, 23, 9, "硬件版本：V1.2", "固件版本：V2.3", "设备类型：其他"},
        {10, 5, 1, "硬件版本：V1.0", "固件版本：V0.5", "设备类型：声卡"},
        {0, 99, 2, "硬件版本：V0.0", "固件版本：V9.9", "设备类型：话筒"},
        {1, 1, 3, "硬件版本：V0.1", "固件版本：V0.1", "设备类型：耳机"},
        {1, 1, 4, "硬件版本：V0.1", "固件版本：V0.1", "设备类型：音箱"},
        {1, 1, 5, "硬件版本：V0.1", "固件版本：V0.1", "设备类型：效果器"},
        {255, 255, 0, "硬件版本：V25.5", "固件版本：V25.5", "设备类型：其他"},
    };
    for (const Case& c : cases) {
        // The reply is a zeroed 64-byte buffer with only bytes 4 (hardware), 6 (firmware) and 14
        // (type) set.
        unsigned char reply[64] = {};
        reply[4] = uint8_t(c.hardware);
        reply[6] = uint8_t(c.firmware);
        reply[14] = uint8_t(c.type);
        // SkipEmptyParts drops the empty piece after the trailing newline, so exactly the product,
        // hardware, firmware and type lines remain.
        const QStringList lines =
            k9::CMainDlg::DeviceInfoText(reply).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 4);
        EXPECT_EQ(lines[0], QStringLiteral("产品名称：NuvoraK9 Max"));
        EXPECT_EQ(lines[1], c.hwLine);
        EXPECT_EQ(lines[2], c.fwLine);
        EXPECT_EQ(lines[3], c.typeLine);
    }
    // Without a reply, only the product line and its newline are produced.
    EXPECT_EQ(k9::CMainDlg::DeviceInfoText(nullptr), QStringLiteral("产品名称：NuvoraK9 Max\n"));
}

TEST_F(AppFixture, DeviceInfoDialogShowsTheCardsAnswer) {
    // Firmware 23 must come back as V2.3 and type 9 as the 'other' name, matching the
    // DeviceInfoText cases.
    m_app->Simulator()->SetFirmwareVersion(23);
    m_app->Simulator()->SetDeviceType(9);
    QString shown;
    // The poll runs every 10 ms and is started before the command, so it still finds the dialog if
    // the command shows it modally and does not return until it closes. It copies the shown text
    // and then rejects the dialog.
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&shown] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dlg = qobject_cast<k9::CDlgDeviceInfo*>(w);
            if (!dlg || !dlg->isVisible()) continue;
            shown = dlg->Info();
            dlg->reject();
        }
    });
    poll.start();
    MainDlg()->OnCommand(k9::CMainDlg::kCmdDeviceInfo);
    ASSERT_TRUE(WaitFor([&shown] { return !shown.isEmpty(); }));  // the dialog comes with the answer
    EXPECT_TRUE(shown.contains(QStringLiteral("固件版本：V2.3"))) << "[" << shown.toStdString() << "]";
    EXPECT_TRUE(shown.contains(QStringLiteral("设备类型：其他"))) << shown.toStdString();
    EXPECT_TRUE(m_messages.isEmpty());
}

TEST_F(AppFixture, DeviceInfoWithoutACardSaysSo) {
    // With no connected card, the command shows only the 'no device' message.
    m_app->Simulator()->UnplugNow();
    ASSERT_TRUE(WaitFor([this] { return !m_app->IsCardConnected(); }));
    MainDlg()->OnCommand(k9::CMainDlg::kCmdDeviceInfo);
    EXPECT_EQ(m_messages, QStringList{QStringLiteral("未连接设备！")});
}

TEST_F(AppFixture, PnpIgnoresOtherDevicesOtherPathsAndArrivalsWhileConnected) {
    // The first argument of OnDevicePnp is true for a removal and false for an arrival, as the
    // removal test below shows. None of these three events may disturb the open card.
    const QString open = m_app->DeviceBuilder()->GetCurrentPath();
    const size_t greetings = m_app->Simulator()->FramesFromHost(0x90).size();
    // Another vendor's device arrives, another HID node goes away, and the card "arrives" again.
    m_app->OnDevicePnp(
        false, QStringLiteral("/sys/devices/pci0000:00/usb1/1-2/1-2:1.0/0003:046D:C52B.0004/hidraw/hidraw5"));
    m_app->OnDevicePnp(
        true, QStringLiteral("/sys/devices/pci0000:00/usb1/1-3/1-3:1.3/0003:2B53:0085.0009/hidraw/hidraw7"));
    m_app->OnDevicePnp(false, open);
    EXPECT_TRUE(m_app->IsCardConnected());
    EXPECT_TRUE(WaitFor([this] { return m_app->IsCardReady(); }));  // the state read's answer
    EXPECT_EQ(m_app->DeviceBuilder()->GetCurrentPath(), open);
    EXPECT_EQ(m_app->Simulator()->FramesFromHost(0x90).size(), greetings);  // nothing was reopened
}

TEST_F(AppFixture, RemovalClosesWaitsAndTellsTheWorkspaceThenArrivalReconnects) {
    const QString open = m_app->DeviceBuilder()->GetCurrentPath();
    QElapsedTimer t;
    t.start();
    m_app->OnDevicePnp(true, open.toUpper());  // paths compare ignoring case
    // The removal call blocks. It returns no earlier than 190 ms after it was made, and by then
    // the card is already disconnected and not ready.
    EXPECT_GE(t.elapsed(), 190);
    EXPECT_FALSE(m_app->IsCardConnected());
    EXPECT_FALSE(m_app->IsCardReady());
    auto* overlay = MainDlg()->findChild<QWidget*>(QStringLiteral("forbid_device_conn_status"));
    // The overlay is shown some time after the call returns, so it is polled rather than checked
    // at once.
    EXPECT_TRUE(WaitFor([overlay] { return overlay->isVisible(); }));

    // An arrival on the same path reconnects before the call returns. Readiness and the hiding of
    // the overlay come later, so both are polled.
    m_app->OnDevicePnp(false, open);
    EXPECT_TRUE(m_app->IsCardConnected());
    EXPECT_TRUE(WaitFor([this] { return m_app->IsCardReady(); }));  // the state read's answer
    EXPECT_TRUE(WaitFor([overlay] { return !overlay->isVisible(); }));
}

TEST_F(AppFixture, SimulatedUnplugAndReplugReachTheApplication) {
    // The simulator itself raises the unplug and the replug, so the application learns of them
    // asynchronously and each state is polled.
    m_app->Simulator()->UnplugNow();
    ASSERT_TRUE(WaitFor([this] { return !m_app->IsCardConnected(); }));
    m_app->Simulator()->Replug();
    EXPECT_TRUE(WaitFor([this] { return m_app->IsCardReady(); }));
}

TEST_F(AppFixture, DestroyingTheWindowQuitsWithCloseBtnOperation1) {
    // Releasing every window through the switcher destroys the main window, and with the fixture's
    // settings that destruction requests quit.
    m_app->Switcher().ReleaseAll();
    EXPECT_TRUE(m_app->IsQuitRequested());
}

// With CloseBtnOperation 0, destroying the main window does not request quit, yet the card session
// is still closed exactly once.
class CloseBtnOperation0Test : public AppFixture {
    void PrepareSettings(k9::ProfileFile& s) override {
        s.WriteInt(QStringLiteral("Settings"), QStringLiteral("CloseBtnOperation"), 0);
    }
};

TEST_F(CloseBtnOperation0Test, DestroyingTheWindowKeepsRunning) {
    m_app->Switcher().ReleaseAll();
    EXPECT_FALSE(m_app->IsQuitRequested());
    WaitFor([this] { return SessionCloses(m_app->Simulator()) >= 1; });  // the close runs on the card worker
    EXPECT_EQ(SessionCloses(m_app->Simulator()), 1);
}

TEST_F(AppFixture, SwitchRequestsForTheLiveWindowOrUnknownIdsDoNothing) {
    // Id 0 asks for the window that is already live and 99 for none known. Neither request may
    // leave a switch pending or replace the window.
    QWidget* before = MainDlg();
    m_app->Switcher().RequestSwitch(0);
    m_app->Switcher().RequestSwitch(99);
    EXPECT_FALSE(m_app->Switcher().IsSwitchPending());
    EXPECT_EQ(MainDlg(), before);
}

TEST_F(AppFixture, MainMenuItemsAndTheMissingUpdater) {
    std::unique_ptr<QMenu> menu = MainDlg()->CreateMainMenu();
    QStringList texts;
    QList<int> ids;
    for (QAction* a : menu->actions()) {
        texts << a->text();
        ids << a->data().toInt();
    }
    EXPECT_EQ(texts, (QStringList{QStringLiteral("设备信息"), QStringLiteral("检查更新"),
                                  QStringLiteral("关于"), QString(), QStringLiteral("撤销"),
                                  QStringLiteral("重做"), QStringLiteral("导入均衡器..."), QString(),
                                  QStringLiteral("网页遥控"), QStringLiteral("遥控地址…")}));
    // The first three items carry ids 1, 2 and 4. The separators and the undo, redo and import
    // items carry 0, and the two remote items carry 20 and 21.
    EXPECT_EQ(ids, (QList<int>{1, 2, 4, 0, 0, 0, 0, 0, 20, 21}));
    // The test program's folder holds no updater.
    MainDlg()->OnCommand(k9::CMainDlg::kCmdCheckUpdate);
    // The check-update command therefore reports the missing updater file in exactly one message.
    EXPECT_EQ(m_messages, QStringList{QStringLiteral("更新程序文件upgrade.exe已经丢失！")});
}

TEST_F(AppFixture, UpgradeRequestAndUnknownCommandsLeaveTheWindowAlone) {
    MainDlg()->hide();
    // Taken even while hidden: the upgrade dialog opens modally without an owner.
    QString shown;
    // The one-shot timer fires while the modal dialog runs inside SendWindowMessage. It records
    // the active modal widget's object name and closes it, which lets the send return so the name
    // can be checked.
    QTimer::singleShot(100, [&shown] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            shown = w->objectName();
            w->close();
        }
    });
    EXPECT_TRUE(k9::SendWindowMessage(MainDlg(), 1126, 0, 0));
    EXPECT_EQ(shown, QStringLiteral("DlgUpgradeFirmware"));
    // These ids are not acted upon: the hidden window stays hidden and no message appears.
    for (int id : {0, 3, 5, 6, 9, 11}) MainDlg()->OnCommand(id);
    EXPECT_FALSE(MainDlg()->isVisible());
    // kCmdShow shows the window before returning, while kCmdClose takes effect later, hence the
    // wait.
    MainDlg()->OnCommand(k9::CMainDlg::kCmdShow);
    EXPECT_TRUE(MainDlg()->isVisible());
    MainDlg()->OnCommand(k9::CMainDlg::kCmdClose);  // posted, then hides
    EXPECT_TRUE(WaitFor([this] { return !MainDlg()->isVisible(); }));
    EXPECT_NE(MainDlg(), nullptr);
    EXPECT_TRUE(m_messages.isEmpty());
}

// The control API plays the favourites as the pad page shows them (the panel attaches this
// player when it serves the API); a pad that is not there is an error, not a crash. Stopping needs
// no sound server.
TEST_F(AppFixture, FavouritePadsAsTheControlApiSeesThem) {
    // With 18 pads, the valid indices are 0 to 17. Index 18 has an empty name, and both 18 and -1
    // must fail to play with a non-empty error.
    k9::CSoundPadRemote pads(MainDlg()->SoundPage(), m_app->Mood());
    ASSERT_EQ(pads.PadCount(), 18);  // the seeded built-ins
    EXPECT_FALSE(pads.PadName(0).isEmpty());
    EXPECT_TRUE(pads.PadName(18).isEmpty());
    QString error;
    EXPECT_TRUE(pads.StopPad(0, &error)) << error.toStdString();
    EXPECT_FALSE(pads.PlayPad(18, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(pads.PlayPad(-1, &error));
}
