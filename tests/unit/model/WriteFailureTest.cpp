// Writes the card does not take, as the panel sees them: the workspace runs its writes on the card
// worker and reports a failing streak once when it starts and once when it ends, whichever write
// (knob, effect switch, preset) met the fault. The changes themselves are never dropped.
#include <QTemporaryDir>
#include <functional>

#include "WorkSpaceFixture.h"
#include "core/device/DeviceManager.h"

namespace k9::test {
namespace {

constexpr int kWaitCapMs = 80;

class WriteFailureRig : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_sim = std::make_shared<CardSimulator>();
        CCardStack::Options options{m_dir.filePath(QStringLiteral("NVK9MAXCFG.db")), false};
        options.cardWorker = true;
        m_stack = std::make_unique<CCardStack>(std::make_unique<CardSimulatorSource>(m_sim), options);
        m_sim->SetPnpReceiver(&m_stack->Connection());
        m_stack->Connection().SetRemovalPauseMs(0);
        static_cast<CDeviceManager*>(m_stack->DeviceMgmt())->SetReplyWaitCapMs(kWaitCapMs);
        ASSERT_TRUE(m_stack->Connection().ConnectAtStart());
        ASSERT_TRUE(WaitFor([&] { return Ws().IsReady(); }));
        QObject::connect(&Ws(), &CWorkSpace::WritesFailing, &m_context,
                         [this](bool failing) { m_streaks.push_back(failing); });
        QObject::connect(&Ws(), &CWorkSpace::FlushFinished, &m_context, [this](bool ok) {
            ++m_finished;
            m_lastOk = ok;
        });
    }
    void TearDown() override {
        m_sim->SetPnpReceiver(nullptr);
        m_stack.reset();
    }

    CWorkSpace& Ws() { return m_stack->WorkSpace(); }

    // Runs one write and waits for the card worker's answer to it.
    bool Write(const std::function<void()>& write) {
        const int before = m_finished;
        write();
        EXPECT_TRUE(WaitFor([&] { return m_finished > before && !Ws().IsFlushInFlight(); }, 5000));
        return m_lastOk;
    }

    // A write of the given kind, each call changing something.
    void RunCase(int kind) {
        switch (kind) {
            case 0:  // a knob step
                Ws().SetParam(kParamMicVolume, ++m_knob);
                break;
            case 1:  // an effect switch
                Ws().UseCardEffect((Ws().Value(kParamEffectNumber) + 1) % 9);
                break;
            case 2: {  // an equaliser preset other than the one the values show
                const auto& presets = Ws().PresetList(1);
                const auto& params = Ws().Groups()[1].params;
                for (size_t i = 0; i < presets.size(); ++i) {
                    if (presets[i].count != int(params.size())) continue;
                    for (size_t k = 0; k < params.size(); ++k) {
                        if (presets[i].values[k] != Ws().Value(int(params[k]->id))) {
                            Ws().ApplyPreset(1, int(i));
                            return;
                        }
                    }
                }
                ADD_FAILURE() << "no preset changes anything";
                break;
            }
        }
    }

    QTemporaryDir m_dir;
    std::shared_ptr<CardSimulator> m_sim;
    std::unique_ptr<CCardStack> m_stack;
    QObject m_context;
    std::vector<bool> m_streaks;
    int m_finished = 0;
    bool m_lastOk = false;
    int m_knob = 30;
};

class WriteFailure : public WriteFailureRig, public ::testing::WithParamInterface<int> {
  protected:
    void RunCase() { WriteFailureRig::RunCase(GetParam()); }
};

TEST_P(WriteFailure, OneNoticePerStreakAndTheChangesGoOutOnceTheCardAnswers) {
    Ws().SetFlushScheduler(0, 0);
    ASSERT_TRUE(Write([&] { RunCase(); }));
    EXPECT_TRUE(m_streaks.empty()) << "a write that went through is no news";

    m_sim->SetReplyFault(CardSimulator::ReplyFault::kSilent, -1);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(Write([&] { RunCase(); }));
    EXPECT_EQ(m_streaks, (std::vector<bool>{true})) << "one notice for the whole streak";
    EXPECT_TRUE(Ws().AreWritesFailing());
    EXPECT_FALSE(Ws().PendingChanges().empty()) << "the changes are kept for the next write";
    EXPECT_TRUE(Ws().IsReady()) << "a silent card is still the connected card";

    m_sim->SetReplyFault(CardSimulator::ReplyFault::kNone);
    ASSERT_TRUE(Write([&] { RunCase(); }));
    EXPECT_EQ(m_streaks, (std::vector<bool>{true, false}));
    EXPECT_FALSE(Ws().AreWritesFailing());
    EXPECT_TRUE(Ws().PendingChanges().empty());
    for (int id = 0; id < kParamCount; ++id) {
        if (id == kParamMicBoost || id == kParamAccompBoost || Ws().Definitions()[size_t(id)].effect != 0)
            continue;
        EXPECT_EQ(m_sim->GetParam(id), Ws().Value(id)) << "parameter " << id;
    }

    // A new fault is a new streak, told again.
    m_sim->SetReplyFault(CardSimulator::ReplyFault::kGarbled, -1);
    EXPECT_FALSE(Write([&] { RunCase(); }));
    EXPECT_EQ(m_streaks, (std::vector<bool>{true, false, true}));
    m_sim->SetReplyFault(CardSimulator::ReplyFault::kNone);
}

INSTANTIATE_TEST_SUITE_P(
    Writes, WriteFailure, ::testing::Values(0, 1, 2), [](const ::testing::TestParamInfo<int>& info) {
        return std::string(info.param == 0 ? "KnobStep" : info.param == 1 ? "EffectSwitch" : "Preset");
    });

// A card pulled out while its writes fail: the overlay tells that, so the streak ends without a
// failure for the write the removal cut short, and a re-plugged card starts afresh.
TEST_F(WriteFailureRig, RemovalEndsTheStreakQuietly) {
    Ws().SetFlushScheduler(0, 0);
    m_sim->SetReplyFault(CardSimulator::ReplyFault::kSilent, -1);
    EXPECT_FALSE(Write([&] { Ws().SetParam(kParamMicVolume, 50); }));
    ASSERT_EQ(m_streaks, (std::vector<bool>{true}));
    m_sim->SetReplyLatency(std::chrono::milliseconds(1));
    Ws().SetParam(kParamMicVolume, 51);
    ASSERT_TRUE(Ws().IsFlushInFlight());
    m_sim->UnplugNow();
    ASSERT_TRUE(WaitFor([&] { return !Ws().IsFlushInFlight() && !Ws().IsSynchronised(); }, 5000));
    EXPECT_EQ(m_streaks, (std::vector<bool>{true, false})) << "the cut write was not told as a failure";
    EXPECT_FALSE(Ws().AreWritesFailing());

    m_sim->SetReplyFault(CardSimulator::ReplyFault::kNone);
    m_sim->Replug();
    ASSERT_TRUE(WaitFor([&] { return Ws().IsReady(); }));
    EXPECT_TRUE(Write([&] { Ws().SetParam(kParamMicVolume, 52); }));
    EXPECT_EQ(m_streaks, (std::vector<bool>{true, false}));
    EXPECT_EQ(m_sim->GetParam(kParamMicVolume), 52);
}

}  // namespace
}  // namespace k9::test
