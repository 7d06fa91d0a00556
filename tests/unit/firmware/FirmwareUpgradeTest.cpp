// The upgrade task against the simulated card and the simulated cloud service: versions, update
// check, package download and reading, the upgrade with its refusals and progress messages.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "core/base/WindowMessage.h"
#include "core/cloud/CloudService.h"
#include "core/cloud/LibCurlHelper.h"
#include "core/device/DeviceManager.h"
#include "core/device/NvAudioProtocol.h"
#include "core/firmware/FirmwareUpgrade.h"
#include "sim/CardSimulator.h"
#include "sim/CloudSimulator.h"
#include "support/WaitFor.h"

using k9::CFirmwareUpgrade;
using k9::CloudSimulator;
using k9::sim::FirmwarePackageKind;
using k9test::WaitFor;

namespace {

// Records every window message from the task in order. Stage searches forward, so the first report
// wins, and tests that run a stage again clear messages first.
class MessageLog : public QObject {
  public:
    struct Msg {
        unsigned message;
        uintptr_t wParam;
        intptr_t lParam;
    };
    bool event(QEvent* e) override {
        if (e->type() != k9::WindowMessageEvent::Type()) return QObject::event(e);
        const auto* m = static_cast<k9::WindowMessageEvent*>(e);
        messages.push_back({m->Message(), m->WParam(), m->LParam()});
        return true;
    }
    // The lParam of the 1127 of `stage`, or -1 when none came yet.
    int Stage(int stage) const {
        for (const Msg& m : messages) {
            if (m.message == k9::kMsgUpgradeStage && m.wParam == static_cast<uintptr_t>(stage))
                return int(m.lParam);
        }
        return -1;
    }
    // All status messages with the given code, in the order they arrived.
    std::vector<Msg> Status(uintptr_t code) const {
        std::vector<Msg> out;
        for (const Msg& m : messages) {
            if (m.message == k9::kMsgUpgradeStatus && m.wParam == code) out.push_back(m);
        }
        return out;
    }
    std::vector<Msg> messages;
};

class FirmwareUpgradeTest : public ::testing::Test {
  protected:
    // The manager opens the simulated card and protocol directly, without a card stack. Declaring
    // task last means it is destroyed before the manager it uses.
    void SetUp() override {
        k9::CLibCurlHelper::GlobalInit();
        ASSERT_TRUE(cloud.Start());
        k9::cloud::SetBaseUrl(cloud.BaseUrl());
        ASSERT_TRUE(mgmt.Connect(&card, &protocol));
        task = std::make_unique<CFirmwareUpgrade>();
        task->SetTempFolder(temp.path());
        task->Setup(&log, &mgmt);
        // Short pauses keep the upgrade runs fast.
        task->SetPauses(1, 1, 0);
    }
    void TearDown() override {
        task.reset();
        mgmt.Disconnect();
    }
    // Unlike the fault fixture, this neither clears the log nor waits for the task to go idle. It
    // returns true only for a stage result of 1, and false on a timeout.
    bool RunStage(int stage, bool (CFirmwareUpgrade::*start)()) {
        EXPECT_TRUE(((*task).*start)());
        EXPECT_TRUE(WaitFor([&] { return log.Stage(stage) >= 0; }, 15000));
        return log.Stage(stage) == 1;
    }
    // Each step runs only if the one before succeeded.
    bool CheckAndDownload() {
        return task->ReadDeviceVersions() && RunStage(1, &CFirmwareUpgrade::StartUpdateCheck) &&
               RunStage(2, &CFirmwareUpgrade::StartDownload);
    }

    QTemporaryDir temp;
    MessageLog log;
    CloudSimulator cloud;
    k9::CardSimulator card;
    k9::CNvAudioProtocol protocol;
    k9::CDeviceManager mgmt;
    std::unique_ptr<CFirmwareUpgrade> task;
};

}  // namespace

// The nibbles 0x12 and 0x21 become "1.2" and "2.1". Once the card is disconnected, the read fails
// and sets the message.
TEST_F(FirmwareUpgradeTest, ReadsTheCardsVersionsFromTheNibbles) {
    card.SetHardwareVersion(0x12);
    card.SetFirmwareVersion(0x21);
    ASSERT_TRUE(task->ReadDeviceVersions());
    EXPECT_EQ(task->HardwareVersion(), QStringLiteral("1.2"));
    EXPECT_EQ(task->FirmwareVersion(), QStringLiteral("2.1"));
    mgmt.Disconnect();
    EXPECT_FALSE(task->ReadDeviceVersions());
    EXPECT_EQ(task->Message(), QStringLiteral("获取设备信息失败"));
}

// currentVer 1002003 becomes "1.2", and the url is kept as sent.
TEST_F(FirmwareUpgradeTest, UpdateCheckGivesTheLatestVersionAndAddress) {
    cloud.SetRawReply(k9::cloud::kUpgradePath, 200,
                      R"({"message":"OK","data":{"currentVer":1002003,"url":"http://127.0.0.1:9/p.zip"}})");
    ASSERT_TRUE(RunStage(1, &CFirmwareUpgrade::StartUpdateCheck));
    EXPECT_EQ(task->LatestVersion(), QStringLiteral("1.2"));
    EXPECT_EQ(task->PackageUrl(), "http://127.0.0.1:9/p.zip");
}

TEST_F(FirmwareUpgradeTest, UpdateCheckFailuresHaveTheirMessages) {
    struct Case {
        CloudSimulator::Failure failure;
        std::string url;
        QString message;
    };
    for (const Case& c :
         {Case{CloudSimulator::Failure::kHttp500, {}, QStringLiteral("获取服务器上的信息失败")},
          Case{CloudSimulator::Failure::kMalformedJson, {}, QStringLiteral("解析Json失败")},
          Case{CloudSimulator::Failure::kMessageNotOk, {}, QStringLiteral("从服务器上获取固件信息失败")},
          Case{CloudSimulator::Failure::kOversized, {}, QStringLiteral("获取服务器上的信息失败")},
          // The package address is only ever a web address of bounded length.
          Case{CloudSimulator::Failure::kNone, "file:///etc/passwd",
               QStringLiteral("从服务器上获取固件信息失败")},
          Case{CloudSimulator::Failure::kNone, "http://h/" + std::string(400, 'a'),
               QStringLiteral("从服务器上获取固件信息失败")}}) {
        // Cleared because Stage returns the first stage-1 report.
        log.messages.clear();
        cloud.SetFailure(c.failure);
        // Both the failure and the url are set on every case, so the previous case cannot leak
        // into this one.
        cloud.SetFirmwareUrl(c.url);
        EXPECT_FALSE(RunStage(1, &CFirmwareUpgrade::StartUpdateCheck));
        EXPECT_EQ(task->Message(), c.message);
    }
}

TEST_F(FirmwareUpgradeTest, DownloadReadsThePackageAndRemovesTheTemporaryFile) {
    ASSERT_TRUE(CheckAndDownload()) << qPrintable(task->Message());
    EXPECT_EQ(task->LatestVersion(), QStringLiteral("2.2"));
    std::vector<uintptr_t> codes;
    for (const auto& m : log.messages) {
        if (m.message == k9::kMsgUpgradeStatus) codes.push_back(m.wParam);
    }
    // The download reports exactly these status codes in this order.
    EXPECT_EQ(codes, (std::vector<uintptr_t>{7, 8, 11, 12}));
    EXPECT_FALSE(QFile::exists(task->TempPackagePath()));
    // Nothing at all is left in the temporary folder, not only the package file.
    EXPECT_TRUE(QDir(temp.path()).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(task->UpgradeOffered());  // card 2.1 < 2.2
}

TEST_F(FirmwareUpgradeTest, BrokenPackagesAreRefusedWithTheirMessages) {
    struct Case {
        FirmwarePackageKind kind;
        QString message;
    };
    for (const Case& c :
         {Case{FirmwarePackageKind::kMissingSteps, QStringLiteral("固件压缩包中未找到steps.xml")},
          Case{FirmwarePackageKind::kHugeEntry, QStringLiteral("内存分配失败")},
          Case{FirmwarePackageKind::kNotZip, QStringLiteral("打开压缩文件失败")}}) {
        log.messages.clear();
        cloud.SetFirmwarePackage(c.kind);
        EXPECT_FALSE(CheckAndDownload());
        EXPECT_EQ(task->Message(), c.message);
    }
    log.messages.clear();
    cloud.SetFailure(CloudSimulator::Failure::kNone);
    // A url under the simulator that serves no file makes the download itself fail.
    cloud.SetFirmwareUrl(cloud.BaseUrl().toStdString() + "/files/firmware/none.zip");
    EXPECT_FALSE(CheckAndDownload());
    EXPECT_EQ(task->Message(), QStringLiteral("下载固件失败！"));
}

TEST_F(FirmwareUpgradeTest, OfferedOnlyWhenTheCardIsOlder) {
    struct Case {
        uint8_t firmware;
        const char* package;
        bool offered;
    };
    for (const Case& c : {Case{0x21, "2.1", false}, Case{0x21, "2.10", true}, Case{0x22, "2.1", false}}) {
        log.messages.clear();
        card.SetFirmwareVersion(c.firmware);
        cloud.SetFirmwarePackageBytes(
            k9::sim::MakeFirmwarePackage(QString::fromLatin1(c.package), {QStringLiteral("G0.0")}));
        ASSERT_TRUE(CheckAndDownload());
        EXPECT_EQ(task->UpgradeOffered(), c.offered) << c.package;
    }
}

TEST_F(FirmwareUpgradeTest, EveryMatchingStepRunsInOrderWithItsProgress) {
    card.SetFirmwareVersion(0x15);
    cloud.SetFirmwarePackageBytes(k9::sim::MakeFirmwarePackage(
        QStringLiteral("2.0"), {QStringLiteral("L2.0"), QStringLiteral("G1.5"), QStringLiteral("E1.5")}));
    ASSERT_TRUE(CheckAndDownload());
    log.messages.clear();
    ASSERT_TRUE(RunStage(3, &CFirmwareUpgrade::StartUpgrade)) << qPrintable(task->Message());
    // The lParam of each writing status is the step index, so the values are 0 and 2 for a 1.5
    // card.
    const auto writing = log.Status(CFirmwareUpgrade::kStatusWriting);
    ASSERT_EQ(writing.size(), 2u);
    EXPECT_EQ(writing[0].lParam, 0);
    EXPECT_EQ(writing[1].lParam, 2);
    EXPECT_EQ(task->SelectedStep(), 2);
    const auto progress = log.Status(CFirmwareUpgrade::kStatusProgress);
    // The counts fit 56-byte chunks of a 32768-byte image. That gives ceil(32768 / 56) = 586
    // messages per step, the first reporting 56 and the last capped at 32768.
    ASSERT_EQ(progress.size(), 2u * 586u);
    EXPECT_EQ(progress[0].lParam, 56);
    EXPECT_EQ(progress[585].lParam, 32768);
    const auto range = log.Status(CFirmwareUpgrade::kStatusRange);
    ASSERT_EQ(range.size(), 2u);
    EXPECT_EQ(range[0].lParam, 32768);
    EXPECT_EQ(log.messages.front().wParam, 3u);  // 1128 (3) first, then 21
    EXPECT_EQ(log.messages[1].wParam, 21u);
}

// E1.0 never holds for the 2.1 card, so no step is chosen and SelectedStep stays -1.
TEST_F(FirmwareUpgradeTest, NoSuitableStepFailsWithoutRetry) {
    cloud.SetFirmwarePackageBytes(
        k9::sim::MakeFirmwarePackage(QStringLiteral("2.2"), {QStringLiteral("E1.0")}));
    ASSERT_TRUE(CheckAndDownload());
    EXPECT_FALSE(RunStage(3, &CFirmwareUpgrade::StartUpgrade));
    EXPECT_EQ(task->Message(), QStringLiteral("没有进行固件更新，因为没有找到合适的固件"));
    EXPECT_FALSE(task->RetryAllowed());
    EXPECT_EQ(task->SelectedStep(), -1);
}

// A disconnected card gives an empty message with the retry allowed.
TEST_F(FirmwareUpgradeTest, UnpluggedCardFailsWithAnEmptyMessageAndAllowsRetry) {
    ASSERT_TRUE(CheckAndDownload());
    mgmt.Disconnect();
    EXPECT_FALSE(RunStage(3, &CFirmwareUpgrade::StartUpgrade));
    EXPECT_TRUE(task->Message().isEmpty());
    EXPECT_TRUE(task->RetryAllowed());
}

// The card changes after the check. The upgrade compares it with the versions read before and
// refuses before any write, keeping 2.1.
TEST_F(FirmwareUpgradeTest, ADifferentCardIsRefusedAndTheFirstVersionsKept) {
    ASSERT_TRUE(CheckAndDownload());
    card.SetFirmwareVersion(0x15);
    EXPECT_FALSE(RunStage(3, &CFirmwareUpgrade::StartUpgrade));
    const QString expected = QStringLiteral(
        "当前设备的版本不同于之前检测到的设备，无法升级。请稍后再重新打开固件升级界面重新升级。      ");
    EXPECT_EQ(task->Message(), expected);
    // The trailing spaces are part of the expected text and are checked on their own.
    EXPECT_TRUE(task->Message().endsWith(QStringLiteral("      ")));
    EXPECT_EQ(task->FirmwareVersion(), QStringLiteral("2.1"));
    EXPECT_FALSE(task->RetryAllowed());
    EXPECT_TRUE(log.Status(CFirmwareUpgrade::kStatusWriting).empty());
}

TEST_F(FirmwareUpgradeTest, ClosingStopsARunningUpgradeAtOnce) {
    // A step's pause far longer than any stop on a loaded machine: a stop that sat it out shows.
    task->SetPauses(300, 20000, 10);
    ASSERT_TRUE(CheckAndDownload());
    ASSERT_TRUE(task->StartUpgrade());
    // The connecting status shows that the upgrade is running inside its long pause.
    ASSERT_TRUE(WaitFor([&] { return !log.Status(CFirmwareUpgrade::kStatusConnecting).empty(); }, 3000));
    QElapsedTimer timer;
    timer.start();
    // Destroying the task has to stop the worker well before the 20000 pause ends.
    task.reset();
    EXPECT_LT(timer.elapsed(), 5000);
}

// The file is read in place. No request reaches the cloud file path, and unlike the downloaded
// package the file is not deleted.
TEST_F(FirmwareUpgradeTest, LocalPackageSkipsTheService) {
    const QString path = temp.filePath(QStringLiteral("pkg.zip"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(k9::sim::MakeFirmwarePackage(FirmwarePackageKind::kUpperCaseSteps));
    f.close();
    task->SetLocalPackage(path);
    ASSERT_TRUE(task->ReadDeviceVersions());
    ASSERT_TRUE(RunStage(2, &CFirmwareUpgrade::StartDownload)) << qPrintable(task->Message());
    EXPECT_EQ(task->LatestVersion(), QStringLiteral("2.2"));
    EXPECT_EQ(cloud.RequestCount("/files/firmware/K9MAX_FW.zip"), 0);
    EXPECT_TRUE(QFile::exists(path));  // the user's own file stays
}
