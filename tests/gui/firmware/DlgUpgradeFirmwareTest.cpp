// The firmware upgrade dialog's flows against the simulated card and the simulated cloud service,
// with screenshots of its main states.
#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <memory>

#include "core/cloud/CloudService.h"
#include "core/cloud/LibCurlHelper.h"
#include "core/device/DeviceManager.h"
#include "core/device/NvAudioProtocol.h"
#include "core/firmware/FirmwareUpgrade.h"
#include "sim/CardSimulator.h"
#include "sim/CloudSimulator.h"
#include "support/WaitFor.h"
#include "ui/pages/DlgUpgradeFirmware.h"

using k9::CDlgUpgradeFirmware;
using k9::CloudSimulator;
using k9::sim::FirmwarePackageKind;
using k9test::WaitFor;

namespace {

const QString kPhone = QStringLiteral("400-000-0000");

// Starts the cloud simulator and points the cloud base URL at it. It also replaces the dialog's
// confirmation box with a hook that records the caption and text, counts the calls and answers
// with confirmAnswer.
class UpgradeDialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        k9::CLibCurlHelper::GlobalInit();
        ASSERT_TRUE(cloud.Start());
        k9::cloud::SetBaseUrl(cloud.BaseUrl());
        // The hook captures this, which is why TearDown clears it before the fixture goes away.
        CDlgUpgradeFirmware::SetConfirmHook([this](QWidget*, const QString& caption, const QString& text) {
            confirmCaption = caption;
            confirmText = text;
            ++confirmations;
            return confirmAnswer;
        });
    }
    void TearDown() override {
        // The dialog is destroyed before the manager it was given is disconnected; destroying it
        // also joins its worker, as the last test relies on.
        dlg.reset();
        mgmt.Disconnect();
        CDlgUpgradeFirmware::SetConfirmHook({});
    }
    // Open(false) builds the dialog with no card connected, for the no-device path. Downloads go
    // to the test's temp folder, and the task's pauses are kept short.
    void Open(bool connected = true) {
        if (connected) {
            ASSERT_TRUE(mgmt.Connect(&card, &protocol));
        }
        dlg = std::make_unique<CDlgUpgradeFirmware>(&mgmt, kPhone);
        dlg->Task().SetTempFolder(temp.path());
        dlg->Task().SetPauses(1, 1, 0);
        dlg->show();
    }
    QLabel* Msg() const { return dlg->findChild<QLabel*>(QStringLiteral("txt_msg")); }
    QLabel* Action() const { return dlg->findChild<QLabel*>(QStringLiteral("txt_currentaction")); }
    QPushButton* Retry() const { return dlg->findChild<QPushButton*>(QStringLiteral("btn_retry")); }
    QPushButton* Upgrade() const { return dlg->findChild<QPushButton*>(QStringLiteral("btn_upgrade")); }
    QProgressBar* Progress() const { return dlg->findChild<QProgressBar*>(QStringLiteral("progress")); }
    // The error state is read from the message label's colorText property, which carries this
    // colour only for errors.
    bool IsError() const { return Msg()->property("colorText").toString() == QLatin1String("#c80000ff"); }
    // Requires the state and an idle task together, so a state that a running step is about to
    // leave doesn't count.
    bool WaitState(int state, int ms = 8000) {
        return WaitFor([&] { return dlg->State() == state && !dlg->Task().IsBusy(); }, ms);
    }
    bool WaitRetry() {
        return WaitFor([&] { return Retry()->isVisible(); }, 8000);
    }
    // Writes firmware_<name>.png under the build folder's screenshots directory; processEvents
    // lets pending layout and painting finish first.
    void Shot(const char* name) {
        QCoreApplication::processEvents();
        const QString folder = QStringLiteral(K9_BINARY_DIR "/screenshots");
        QDir().mkpath(folder);
        EXPECT_TRUE(dlg->grab().save(folder + QStringLiteral("/firmware_%1.png").arg(QLatin1String(name))));
    }

    QTemporaryDir temp;
    CloudSimulator cloud;
    k9::CardSimulator card;
    k9::CNvAudioProtocol protocol;
    k9::CDeviceManager mgmt;
    std::unique_ptr<CDlgUpgradeFirmware> dlg;
    bool confirmAnswer = true;
    int confirmations = 0;
    QString confirmCaption;
    QString confirmText;
};

}  // namespace

TEST_F(UpgradeDialogTest, LayoutAndInitialState) {
    Open();
    EXPECT_EQ(dlg->size(), QSize(388, 250));
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("固件升级"));
    auto* close = dlg->findChild<QPushButton*>(QStringLiteral("btn_close"));
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->property("id").toInt(), 2);
    EXPECT_EQ(Progress()->size(), QSize(320, 20));
    EXPECT_FALSE(Retry()->isVisible());
    EXPECT_FALSE(Upgrade()->isVisible());
    EXPECT_FALSE(Action()->isVisible());
    EXPECT_EQ(Retry()->text(), QStringLiteral("重试"));
    EXPECT_EQ(Upgrade()->text(), QStringLiteral("立即升级"));
}

// Without a card the check stops in state 1 with Retry shown. After connecting, Retry carries the
// check on to state 8, where the upgrade is offered.
TEST_F(UpgradeDialogTest, NoCardShowsTheErrorAndRetryContinuesOnceConnected) {
    Open(false);
    ASSERT_TRUE(WaitRetry());
    EXPECT_EQ(dlg->State(), 1);
    EXPECT_EQ(Msg()->text(), QStringLiteral("未连接设备，请先连接设备"));
    EXPECT_TRUE(IsError());
    EXPECT_EQ(Action()->text(), QStringLiteral("正在检测设备..."));
    Shot("no_card");
    ASSERT_TRUE(mgmt.Connect(&card, &protocol));
    Retry()->click();
    ASSERT_TRUE(WaitState(8));
    EXPECT_TRUE(Upgrade()->isVisible());
    EXPECT_FALSE(IsError());
    // Current firmware 2.1 and hardware 1.0 come from the simulated card, and the latest firmware
    // 2.2 from the simulated cloud.
    EXPECT_EQ(Msg()->text(), QStringLiteral("当前固件版本：2.1\n当前硬件版本：1.0\n最新固件版本：2.2\n\n"
                                            "点击“立即升级”按钮开始升级"));
    EXPECT_FALSE(Action()->isVisible());
    EXPECT_FALSE(Progress()->isVisible());
    Shot("upgrade_offered");
}

// HTTP 500 stops the flow in state 3 with the progress at 60.
TEST_F(UpgradeDialogTest, ServiceDownRetriesOnlyTheUpdateCheck) {
    cloud.SetFailure(CloudSimulator::Failure::kHttp500);
    Open();
    ASSERT_TRUE(WaitRetry());
    EXPECT_EQ(dlg->State(), 3);
    EXPECT_EQ(Msg()->text(), QStringLiteral("获取服务器上的信息失败"));
    EXPECT_TRUE(IsError());
    EXPECT_EQ(Progress()->value(), 60);
    Shot("service_down");
    cloud.SetFailure(CloudSimulator::Failure::kNone);
    // Card frames of this command are counted before the retry so the count afterwards can be
    // compared.
    const int reads = static_cast<int>(card.FramesFromHost(0x92).size());
    Retry()->click();
    ASSERT_TRUE(WaitState(8));
    // Two update requests: the failed one and the retried one.
    EXPECT_EQ(cloud.RequestCount(k9::cloud::kUpgradePath), 2);
    EXPECT_EQ(static_cast<int>(card.FramesFromHost(0x92).size()), reads);  // no new detection
}

// A package without its steps file fails in state 11. Retry downloads the package again (two
// requests) but doesn't repeat the update check (still one).
TEST_F(UpgradeDialogTest, UnreadablePackageIsDownloadedAgainOnRetry) {
    cloud.SetFirmwarePackage(FirmwarePackageKind::kMissingSteps);
    Open();
    ASSERT_TRUE(WaitRetry());
    EXPECT_EQ(dlg->State(), 11);
    EXPECT_EQ(Msg()->text(), QStringLiteral("固件压缩包中未找到steps.xml"));
    EXPECT_TRUE(IsError());
    EXPECT_FALSE(Upgrade()->isVisible());
    cloud.SetFirmwarePackage(FirmwarePackageKind::kValid);
    Retry()->click();
    ASSERT_TRUE(WaitState(8));
    EXPECT_EQ(cloud.RequestCount("/files/firmware/K9MAX_FW.zip"), 2);
    EXPECT_EQ(cloud.RequestCount(k9::cloud::kUpgradePath), 1);
    EXPECT_TRUE(Upgrade()->isVisible());
}

TEST_F(UpgradeDialogTest, UpToDateShowsNoButtons) {
    // With the card's version matching the latest, state 8 reports the firmware as current and
    // shows neither button.
    card.SetFirmwareVersion(0x22);
    Open();
    ASSERT_TRUE(WaitState(8));
    EXPECT_EQ(Msg()->text(),
              QStringLiteral("当前固件版本：2.2                  当前硬件版本：1.0\n最新固件版本：2.2\n\n"
                             "固件已经是最新"));
    EXPECT_FALSE(IsError());
    EXPECT_FALSE(Upgrade()->isVisible());
    EXPECT_FALSE(Retry()->isVisible());
    Shot("up_to_date");
}

// The hook refuses, so the click must leave state 8, the message text and the idle task exactly as
// they were.
TEST_F(UpgradeDialogTest, CancelAtTheConfirmationLeavesTheDialogAsItWas) {
    Open();
    ASSERT_TRUE(WaitState(8));
    const QString before = Msg()->text();
    confirmAnswer = false;
    Upgrade()->click();
    EXPECT_EQ(confirmations, 1);
    EXPECT_EQ(confirmCaption, QStringLiteral("注意事项"));
    EXPECT_TRUE(confirmText.startsWith(QStringLiteral("1.升级固件有损坏设备的风险,请慎重升级。       \n")));
    EXPECT_EQ(dlg->State(), 8);
    EXPECT_TRUE(Upgrade()->isVisible());
    EXPECT_EQ(Msg()->text(), before);
    EXPECT_FALSE(dlg->Task().IsBusy());
}

TEST_F(UpgradeDialogTest, SuccessfulUpgradeAsksToReplugTheCard) {
    Open();
    ASSERT_TRUE(WaitState(8));
    // Pauses are set after detection so they only affect the upgrade run that follows.
    dlg->Task().SetPauses(1, 1, 1);
    Upgrade()->click();
    // While writing, the progress bar uses a 0 to 32768 range; a positive value shows the write
    // has begun.
    ASSERT_TRUE(WaitFor([&] { return Progress()->maximum() == 32768 && Progress()->value() > 0; }, 5000));
    EXPECT_EQ(Action()->text(), QStringLiteral("正在写入固件V2.2..."));
    EXPECT_TRUE(Msg()->text().startsWith(QStringLiteral("1.请勿拔出设备")));
    Shot("upgrading");
    // State 18 is the finished upgrade.
    ASSERT_TRUE(WaitState(18));
    EXPECT_EQ(Msg()->text(),
              QStringLiteral("升级完成，请拔掉声卡设备的USB，然后重新插上USB，重启声卡设备。"));
    EXPECT_FALSE(IsError());
    EXPECT_EQ(Msg()->property("extend_top").toInt(), 30);
    EXPECT_EQ(Msg()->property("align").toString(), QStringLiteral("left"));
    EXPECT_FALSE(Action()->isVisible());
    EXPECT_FALSE(Progress()->isVisible());
    EXPECT_FALSE(Retry()->isVisible());
    Shot("upgrade_complete");
}

// A package whose only step doesn't suit the card ends in state 17 with a warning and no Retry.
// The action label then holds a four-line notice whose last line includes the phone number given
// to the dialog.
TEST_F(UpgradeDialogTest, NoSuitableStepShowsTheWarningWithoutRetry) {
    cloud.SetFirmwarePackageBytes(
        k9::sim::MakeFirmwarePackage(QStringLiteral("2.2"), {QStringLiteral("E1.0")}));
    Open();
    ASSERT_TRUE(WaitState(8));
    Upgrade()->click();
    ASSERT_TRUE(WaitFor([&] { return IsError(); }, 5000));
    EXPECT_EQ(Msg()->text(), QStringLiteral("没有进行固件更新，因为没有找到合适的固件"));
    EXPECT_FALSE(Retry()->isVisible());
    EXPECT_FALSE(Progress()->isVisible());
    EXPECT_EQ(Msg()->property("extend_top").toInt(), 10);
    EXPECT_EQ(Action()->property("extend_top").toInt(), 10);
    const QStringList lines = Action()->text().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], QStringLiteral("为了避免损坏设备，请您不要拔出设备，先关闭“固件升级”对话框后，"));
    EXPECT_TRUE(lines[3].contains(kPhone));
    EXPECT_EQ(dlg->State(), 17);
    Shot("no_suitable_step");
}

// Disconnecting after the offer makes the upgrade click fail with Retry shown. Retrying after
// reconnecting goes on to completion without a second confirmation.
TEST_F(UpgradeDialogTest, UnpluggedCardOffersTheRetry) {
    Open();
    ASSERT_TRUE(WaitState(8));
    mgmt.Disconnect();
    Upgrade()->click();
    ASSERT_TRUE(WaitRetry());
    EXPECT_FALSE(IsError());  // the message text is empty: the notes stay
    ASSERT_TRUE(mgmt.Connect(&card, &protocol));
    Retry()->click();
    EXPECT_EQ(confirmations, 1);  // no second confirmation
    ASSERT_TRUE(WaitState(18));
}

// Changing the card's firmware after detection makes the upgrade refuse with the warning. The task
// keeps the version read at detection, 2.1.
TEST_F(UpgradeDialogTest, ADifferentCardIsRefusedWithTheWarning) {
    Open();
    ASSERT_TRUE(WaitState(8));
    card.SetFirmwareVersion(0x15);
    Upgrade()->click();
    ASSERT_TRUE(WaitFor([&] { return IsError(); }, 5000));
    EXPECT_TRUE(Msg()->text().endsWith(QStringLiteral("重新升级。      ")));
    EXPECT_FALSE(Retry()->isVisible());
    EXPECT_EQ(dlg->Task().FirmwareVersion(), QStringLiteral("2.1"));
}

TEST_F(UpgradeDialogTest, ClosingDuringTheUpgradeEndsItsWorker) {
    Open();
    ASSERT_TRUE(WaitState(8));
    // Long pauses keep the worker busy through the reject and the destruction below.
    dlg->Task().SetPauses(300, 500, 10);
    Upgrade()->click();
    ASSERT_TRUE(dlg->Task().IsBusy());
    dlg->reject();
    dlg.reset();  // joins the worker; a hang here fails the test by its timeout
    SUCCEED();
}
