// The firmware upgrade against a card that fails it: pulled out before or during a step, silent,
// answering for another command. Each cell checks what the dialog is told (the message text and
// whether it offers the retry), that the package read before stays usable, and that the upgrade
// goes through once the fault has ended. The card is the panel's card stack, so a removal reaches
// the device manager the way it does in the panel.
#include <gtest/gtest.h>

#include <QFile>
#include <QObject>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <vector>

#include "core/base/WindowMessage.h"
#include "core/cloud/CloudService.h"
#include "core/cloud/LibCurlHelper.h"
#include "core/device/DeviceManager.h"
#include "core/device/ICommDeviceMgmt.h"
#include "core/firmware/FirmwareUpgrade.h"
#include "core/model/CardConnection.h"
#include "core/model/CardStack.h"
#include "sim/CardSimulator.h"
#include "sim/CardSimulatorSource.h"
#include "sim/CloudSimulator.h"
#include "support/WaitFor.h"

namespace k9::test {
namespace {

// Collects the window messages that the upgrade task sends to this object. It keeps every stage
// report as a (stage, result) pair in arrival order. It also counts the writing-status messages
// and calls onStep after each one, so a cell can inject its fault at the first step.
class StageLog : public QObject {
  public:
    bool event(QEvent* e) override {
        // Only WindowMessageEvents are recorded; every other event goes to QObject. Window
        // messages are consumed whether or not they are recorded.
        if (e->type() != WindowMessageEvent::Type()) return QObject::event(e);
        const auto* m = static_cast<WindowMessageEvent*>(e);
        if (m->Message() == kMsgUpgradeStage) stages.emplace_back(int(m->WParam()), int(m->LParam()));
        if (m->Message() == kMsgUpgradeStatus && m->WParam() == CFirmwareUpgrade::kStatusWriting) {
            // The count goes up before the hook runs, so on the first writing status the hook sees
            // steps == 1.
            ++steps;
            if (onStep) onStep();
        }
        return true;
    }
    // The result of the last 1127 of `stage`, or -1.
    int Stage(int stage) const {
        for (auto it = stages.rbegin(); it != stages.rend(); ++it) {
            if (it->first == stage) return it->second;
        }
        // -1 means "not reported yet", which lets RunStage tell a stage that has not finished from
        // one that reported failure with 0.
        return -1;
    }
    std::vector<std::pair<int, int>> stages;
    int steps = 0;
    // This is empty except during the kOnFirstStep cells, and it is cleared again before the
    // recovery run.
    std::function<void()> onStep;
};

using Reply = CardSimulator::ReplyFault;

// kAtOpen applies the fault before the versions are read. kBeforeUpgrade applies it after the
// check and the download, just before StartUpgrade. kOnFirstStep applies it from onStep when the
// first writing status arrives.
enum class When { kAtOpen, kBeforeUpgrade, kOnFirstStep };

// One parameter cell. begin applies the fault to the simulator, and the other fields are what the
// dialog is expected to show.
struct FirmwareFault {
    const char* name;
    When when;
    std::function<void(CardSimulator&)> begin;
    bool succeeds;        // the exchange's own retries carry it through
    const char* message;  // the text the dialog shows when it fails
    bool retryOffered;    // the dialog offers the retry
};

// The list is a function-local static, so the test body and the suite registration read the same
// entries by index. The two "One…" cells pass a count of 1 to SetReplyFault where the lasting
// faults pass -1, and they are the only cells expected to succeed.
const std::vector<FirmwareFault>& FirmwareFaults() {
    static const std::vector<FirmwareFault> faults = {
        {"SilentAtOpen", When::kAtOpen, [](CardSimulator& s) { s.SetReplyFault(Reply::kSilent, -1); }, false,
         "获取设备信息失败", false},
        {"UnplugBeforeUpgrade", When::kBeforeUpgrade, [](CardSimulator& s) { s.UnplugNow(); }, false, "",
         true},
        {"UnplugMidStep", When::kOnFirstStep, [](CardSimulator& s) { s.UnplugNow(); }, false, "", true},
        {"CardStopsAnswering", When::kBeforeUpgrade,
         [](CardSimulator& s) { s.SetReplyFault(Reply::kSilent, -1); }, false, "获取设备信息失败", false},
        {"RepliesForAnotherCommand", When::kBeforeUpgrade,
         [](CardSimulator& s) { s.SetReplyFault(Reply::kOtherCommand, -1); }, false, "获取设备信息失败",
         false},
        {"OneReplyForAnotherCommand", When::kBeforeUpgrade,
         [](CardSimulator& s) { s.SetReplyFault(Reply::kOtherCommand, 1); }, true, "", false},
        {"OneGarbledReply", When::kBeforeUpgrade,
         [](CardSimulator& s) { s.SetReplyFault(Reply::kGarbled, 1); }, true, "", false},
    };
    return faults;
}

// The parameter is an index into FirmwareFaults, so each cell name can come from the name field.
class FirmwareFaultTest : public ::testing::TestWithParam<size_t> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        CLibCurlHelper::GlobalInit();
        ASSERT_TRUE(m_cloud.Start());
        cloud::SetBaseUrl(m_cloud.BaseUrl());
        // The card reads 1.5. Against it, L2.0 and E1.5 hold and G1.5 does not, so the full
        // upgrade runs steps 0 and 2.
        m_cloud.SetFirmwarePackageBytes(sim::MakeFirmwarePackage(
            QStringLiteral("2.0"), {QStringLiteral("L2.0"), QStringLiteral("G1.5"), QStringLiteral("E1.5")}));
        m_sim = std::make_shared<CardSimulator>();
        m_sim->SetFirmwareVersion(0x15);
        m_stack = std::make_unique<CCardStack>(
            std::make_unique<CardSimulatorSource>(m_sim),
            CCardStack::Options{m_dir.filePath(QStringLiteral("NVK9MAXCFG.db")), false});
        // The simulator reports its unplugs and replugs to the connection. The fixture shares the
        // simulator with the source, so the receiver is cleared in TearDown before the stack goes.
        m_sim->SetPnpReceiver(&m_stack->Connection());
        m_stack->Connection().SetRemovalPauseMs(0);
        // This assumes the stack's manager is a CDeviceManager. The capped reply wait keeps the
        // silent-card cells short.
        static_cast<CDeviceManager*>(m_stack->DeviceMgmt())->SetReplyWaitCapMs(80);
        ASSERT_TRUE(m_stack->Connection().ConnectAtStart());
        m_task = std::make_unique<CFirmwareUpgrade>();
        m_task->SetTempFolder(m_dir.path());
        // The task drives the stack's own device manager, which is the one the connection
        // disconnects on removal.
        m_task->Setup(&m_log, m_stack->DeviceMgmt());
        // A step long enough for a removal to reach the device manager while it runs.
        m_task->SetPauses(1, 150, 0);
    }
    // The task goes first, while the manager it uses still exists. The receiver is then cleared
    // before the stack is destroyed.
    void TearDown() override {
        m_task.reset();
        m_sim->SetPnpReceiver(nullptr);
        m_stack.reset();
    }

    // Old stage reports and the old message are cleared, so the result belongs to this run only.
    // The wait also requires !IsBusy, so the worker has finished before the next call. On a
    // timeout Stage stays at -1, which returns false. EXPECT is used because a bool function
    // cannot use ASSERT.
    bool RunStage(int stage, bool (CFirmwareUpgrade::*start)()) {
        m_log.stages.clear();
        m_task->ClearMessage();
        EXPECT_TRUE(((*m_task).*start)());
        EXPECT_TRUE(WaitFor([&] { return m_log.Stage(stage) >= 0 && !m_task->IsBusy(); }, 15000));
        return m_log.Stage(stage) == 1;
    }
    // The download runs only if the check reported success.
    bool CheckAndDownload() {
        return RunStage(1, &CFirmwareUpgrade::StartUpdateCheck) &&
               RunStage(2, &CFirmwareUpgrade::StartDownload);
    }

    QTemporaryDir m_dir;
    CloudSimulator m_cloud;
    std::shared_ptr<CardSimulator> m_sim;
    std::unique_ptr<CCardStack> m_stack;
    StageLog m_log;
    std::unique_ptr<CFirmwareUpgrade> m_task;
};

TEST_P(FirmwareFaultTest, FailsWithItsTextKeepsThePackageAndRecovers) {
    const FirmwareFault& fault = FirmwareFaults()[GetParam()];
    ICommDeviceMgmt* mgmt = m_stack->DeviceMgmt();

    bool ok = true;
    // No package exists yet in this branch, so the recovery below has to check and download
    // itself.
    if (fault.when == When::kAtOpen) {
        fault.begin(*m_sim);
        ok = m_task->ReadDeviceVersions();
        EXPECT_EQ(m_task->FirmwareVersion(), QStringLiteral("1.0")) << "a failed read invents no version";
    } else {
        ASSERT_TRUE(m_task->ReadDeviceVersions());
        ASSERT_TRUE(CheckAndDownload()) << qPrintable(m_task->Message());
        ASSERT_TRUE(m_task->UpgradeOffered());
        if (fault.when == When::kBeforeUpgrade) {
            fault.begin(*m_sim);
        } else {
            // Only the first writing status applies the fault, so the unplug lands inside step
            // one.
            m_log.onStep = [&] {
                if (m_log.steps == 1) fault.begin(*m_sim);
            };
        }
        ok = RunStage(3, &CFirmwareUpgrade::StartUpgrade);
        m_log.onStep = nullptr;
    }

    EXPECT_EQ(ok, fault.succeeds) << "the operation's outcome";
    if (!ok) {
        EXPECT_EQ(m_task->Message(), QString::fromUtf8(fault.message));
        // No upgrade ran for kAtOpen, so there is no retry choice to check.
        if (fault.when != When::kAtOpen) {
            EXPECT_EQ(m_task->RetryAllowed(), fault.retryOffered);
        }
    }
    EXPECT_FALSE(QFile::exists(m_task->TempPackagePath())) << "the temporary package was left behind";

    // The fault ends: a re-plugged card comes back through the connection, a silent one answers.
    m_sim->SetReplyFault(Reply::kNone);
    if (!m_sim->IsPlugged()) {
        // Waiting for the manager to see the removal first makes the next wait prove that a fresh
        // open happened, not that the old connection lingered.
        ASSERT_TRUE(WaitFor([&] { return !mgmt->IsConnected(); })) << "the removal never reached the manager";
        m_sim->Replug();
        ASSERT_TRUE(WaitFor([&] { return mgmt->IsConnected(); })) << "the re-plugged card was not opened";
    }
    if (fault.when == When::kAtOpen) {
        ASSERT_TRUE(m_task->ReadDeviceVersions());
        EXPECT_EQ(m_task->FirmwareVersion(), QStringLiteral("1.5"));
        ASSERT_TRUE(CheckAndDownload());
    }
    // Apart from kAtOpen, nothing is downloaded again, so these steps are the ones read before the
    // fault.
    EXPECT_FALSE(m_task->Package().FirmwareSteps().empty()) << "the package read before was lost";
    // The faulted run already counted writing steps.
    m_log.steps = 0;
    ASSERT_TRUE(RunStage(3, &CFirmwareUpgrade::StartUpgrade)) << qPrintable(m_task->Message());
    EXPECT_TRUE(m_task->Message().isEmpty());
    // The steps are L2.0 and E1.5 out of three, so two writes run and the last one selected is
    // index 2.
    EXPECT_EQ(m_log.steps, 2);
    EXPECT_EQ(m_task->SelectedStep(), 2);
    EXPECT_EQ(m_task->FirmwareVersion(), QStringLiteral("1.5"));
}

// Registers one cell per fault. Each cell is named by its name field, so the names must stay
// unique identifiers.
INSTANTIATE_TEST_SUITE_P(Cells, FirmwareFaultTest, ::testing::Range<size_t>(0, FirmwareFaults().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             return std::string(FirmwareFaults()[info.param].name);
                         });

}  // namespace
}  // namespace k9::test
