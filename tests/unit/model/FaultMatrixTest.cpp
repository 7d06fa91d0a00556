// The card-side fault matrix: every fault the simulated card can show, against every operation the
// panel and k9ctl run on it. A cell passes when the operation either gets through (the card ends
// with what the model shows) or fails visibly (false, or a failed upload result, which the pages
// turn into their tips) with nothing lost: unsent changes stay pending, the settings file still
// reads, and once the fault ends the same operation goes through. An unplug must also reach the
// workspace (not synchronised, EventDeviceChanged for the overlay) and the re-plug must bring the
// card back. Reply waits are capped at 80 ms so a silent card costs little time.
#include <QFile>
#include <QThread>
#include <atomic>
#include <functional>
#include <set>
#include <thread>

#include "WorkSpaceFixture.h"
#include "core/base/ProfileDamage.h"
#include "core/device/DeviceManager.h"
#include "core/model/EffectFile.h"
#include "fixtures/model/EffectFileImage.h"

namespace k9::test {
namespace {

constexpr int kWaitCapMs = 80;

// What a fault does to the operation it meets.
enum class Expect {
    kRecovers,           // the exchange's own retries get it through
    kFailsUntilCleared,  // the operation fails; it goes through once the fault is cleared
    kUnplugged,          // the card vanishes mid-operation; it goes through after the re-plug
};

struct Fault {
    const char* name;
    Expect expect;
    std::function<void(CardSimulator&)> begin;  // set up before the operation
};

using Reply = CardSimulator::ReplyFault;

const std::vector<Fault>& Faults() {
    static const std::vector<Fault> faults = {
        {"GarbledReply", Expect::kRecovers, [](CardSimulator& s) { s.SetReplyFault(Reply::kGarbled, 1); }},
        {"TruncatedReply", Expect::kRecovers,
         [](CardSimulator& s) { s.SetReplyFault(Reply::kTruncated, 1); }},
        {"WrongCheckByte", Expect::kRecovers, [](CardSimulator& s) { s.CorruptNextReplyCheckByte(); }},
        {"WrongFlag", Expect::kRecovers, [](CardSimulator& s) { s.CorruptNextReplyFlag(); }},
        {"ReplyToAnotherCommand", Expect::kRecovers,
         [](CardSimulator& s) { s.SetReplyFault(Reply::kOtherCommand, 1); }},
        {"OneReplyLost", Expect::kRecovers, [](CardSimulator& s) { s.DropReplies(1); }},
        {"SlowReplies", Expect::kRecovers,
         [](CardSimulator& s) { s.SetReplyLatency(std::chrono::milliseconds(kWaitCapMs + 40)); }},
        {"GarbledStream", Expect::kFailsUntilCleared,
         [](CardSimulator& s) { s.SetReplyFault(Reply::kGarbled, -1); }},
        {"CardStopsAnswering", Expect::kFailsUntilCleared,
         [](CardSimulator& s) { s.SetReplyFault(Reply::kSilent, -1); }},
        {"UnplugOnFirstFrame", Expect::kUnplugged, [](CardSimulator& s) { s.UnplugAfterFrames(1); }},
        {"UnplugOnSecondFrame", Expect::kUnplugged, [](CardSimulator& s) { s.UnplugAfterFrames(2); }},
        {"FloodOfReports", Expect::kRecovers, [](CardSimulator&) {}},  // the flood runs beside it
    };
    return faults;
}

class FaultMatrixTest;

struct Operation {
    const char* name;
    bool connected;                             // runs on a connected card (else it is the connection itself)
    std::function<bool(FaultMatrixTest&)> run;  // true: went through
};

class FaultMatrixTest : public WorkSpaceTest,
                        public ::testing::WithParamInterface<std::tuple<size_t, size_t>> {
  public:
    static const std::vector<Operation>& Operations();

    void SetUp() override {
        WorkSpaceTest::SetUp();
        m_sim->SetPnpReceiver(m_connection);
        m_stack->Protocol().SetBulkReceiver(&m_receiver);
        Manager().SetReplyWaitCapMs(kWaitCapMs);
        Manager().SetReadErrorPauseMs(5);
        m_image.block1 = EffectFileImage::Records8(3);
        m_image.block2 = EffectFileImage::Records8(40);
        m_image.block3 = EffectFileImage::Record24(1, 2, 3, 4, 5, 6);
        m_image.params = {{16, 0, 100, 50.0f}};
        m_effectPath = m_dir.filePath(QStringLiteral("a.dteff"));
        ASSERT_TRUE(m_image.WriteTo(m_effectPath));
        // The simulated card keeps an uploaded effect's processing, not its knob values.
        EffectFileData file;
        QString error;
        ASSERT_TRUE(ReadEffectFile(m_effectPath, &file, &error));
        for (const ParamValue& v : EffectFileParamValues(file, ParamTable())) m_fileParams.insert(v.id);
    }
    void TearDown() override {
        StopFlood();
        m_sim->SetPnpReceiver(nullptr);
        WorkSpaceTest::TearDown();
    }

    CDeviceManager& Manager() { return *static_cast<CDeviceManager*>(m_stack->DeviceMgmt()); }

    // Unsolicited 0x9E (the card's own knob, on a parameter no operation touches) and 0x1F frames
    // at about 10 000 a second until stopped.
    void StartFlood() {
        m_flooding = true;
        m_flood = std::thread([this] {
            int n = 0;
            while (m_flooding) {
                m_sim->TurnKnob(kFloodParam, 100 + (n++ % 50));
                Frame level{};
                level[kCmdOffset] = CMD_LEVEL_REPORT;
                level[4] = uint8_t(n);
                m_sim->InjectReport(level);
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
    }
    void StopFlood() {
        m_flooding = false;
        if (m_flood.joinable()) m_flood.join();
    }

    bool Upload() {
        m_receiver.messages.clear();
        if (!m_ws->LoadEffectFile(m_effectPath, 0)) return false;
        if (!WaitFor([&] { return !m_receiver.messages.empty() && m_receiver.messages.back().first == 7; },
                     15000)) {
            ADD_FAILURE() << "no upload result";
            return false;
        }
        return m_receiver.messages.back().second == 1;
    }

    // A parameter write left nothing pending and the card holds what the model holds.
    bool WriteWentThrough() const { return m_ws->PendingChanges().empty(); }

    void ExpectCardMatchesModel(const char* when) {
        // The flood's knob settles on the card and in the model alike once its frames are handled.
        ASSERT_TRUE(WaitFor([&] {
            for (int id = 0; id < kParamCount; ++id) {
                if (id == kParamMicBoost || id == kParamAccompBoost) continue;  // model-only after a read
                if (m_fileParams.count(id) != 0) continue;
                if (m_sim->GetParam(id) != m_ws->Value(id)) return false;
            }
            return true;
        })) << when
            << ": the card and the model differ";
    }

    void ExpectSettingsIntact() {
        QFile f(SettingsPath());
        if (!f.exists()) return;
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(ProfileFormatDamage(f.readAll()).isEmpty());
    }

    static constexpr int kFloodParam = 1;
    BulkReceiver m_receiver;
    EffectFileImage m_image;
    QString m_effectPath;
    std::atomic<bool> m_flooding{false};
    std::thread m_flood;
    int m_knob = 40;
    std::set<int> m_fileParams;
};

const std::vector<Operation>& FaultMatrixTest::Operations() {
    static const std::vector<Operation> ops = {
        {"Connect", false, [](FaultMatrixTest& t) { return t.m_connection->ConnectAtStart(); }},
        {"KnobWrite", true,
         [](FaultMatrixTest& t) {
             t.m_ws->SetParam(kParamMicVolume, ++t.m_knob);
             return t.WriteWentThrough();
         }},
        {"EffectSwitch", true,
         [](FaultMatrixTest& t) {
             const int next = (t.m_ws->Value(kParamEffectNumber) + 1) % 9;
             return t.m_ws->UseCardEffect(next);
         }},
        {"PresetSwitch", true,
         [](FaultMatrixTest& t) {
             // An equaliser preset that changes something (group 1; group 0 holds the flood's knob).
             const auto& presets = t.m_ws->PresetList(1);
             const auto& params = t.m_ws->Groups()[1].params;
             int index = -1;
             for (size_t i = 0; i < presets.size() && index < 0; ++i) {
                 if (presets[i].count != int(params.size())) continue;
                 for (size_t k = 0; k < params.size(); ++k) {
                     if (presets[i].values[k] != t.m_ws->Value(int(params[k]->id))) index = int(i);
                 }
             }
             return index >= 0 && t.m_ws->ApplyPreset(1, index) && t.WriteWentThrough();
         }},
        {"SaveToCardSlot", true,
         [](FaultMatrixTest& t) { return t.m_ws->SaveEffectToCard(1, QStringLiteral("我的")); }},
        {"EffectUpload", true, [](FaultMatrixTest& t) { return t.Upload(); }},
    };
    return ops;
}

TEST_P(FaultMatrixTest, EndsInAVisibleFailureOrARecovery) {
    const Fault& fault = Faults()[std::get<0>(GetParam())];
    const Operation& op = Operations()[std::get<1>(GetParam())];
    if (op.connected) {
        ASSERT_TRUE(Connect());
    }
    const bool flood = std::string(fault.name) == "FloodOfReports";
    if (flood) {
        if (!op.connected) GTEST_SKIP() << "reports flow only in a session";
        StartFlood();
    }
    fault.begin(*m_sim);
    const bool ok = op.run(*this);
    StopFlood();

    switch (fault.expect) {
        case Expect::kRecovers:
            EXPECT_TRUE(ok) << "the exchange's retries should carry it through";
            EXPECT_TRUE(m_ws->IsReady());
            break;
        case Expect::kFailsUntilCleared:
            EXPECT_FALSE(ok) << "a failure the page cannot see";
            if (op.connected) {
                EXPECT_TRUE(m_builder->GetDeviceMgmt()->IsConnected());
            }
            m_sim->SetReplyFault(Reply::kNone);
            if (!op.connected) {
                EXPECT_FALSE(m_ws->IsSynchronised());
            }
            break;
        case Expect::kUnplugged: {
            // A card that vanished on the operation's first frames cannot have taken it, unless the
            // operation needed only one frame more than the cut allowed.
            ASSERT_TRUE(WaitFor([&] { return !m_sim->IsPlugged(); }, 500) || ok)
                << "the card never saw enough frames to vanish";
            if (m_sim->IsPlugged()) break;
            EXPECT_FALSE(ok) << "a write into a vanished card counted as done";
            ASSERT_TRUE(WaitFor([&] { return Events(EventDeviceChanged::kId) >= 1; }));
            EXPECT_FALSE(m_ws->IsSynchronised());
            EXPECT_FALSE(m_builder->GetDeviceMgmt()->IsConnected());
            m_sim->Replug();
            ASSERT_TRUE(WaitFor([&] { return m_ws->IsReady(); })) << "the re-plugged card was not read";
            break;
        }
    }
    m_sim->SetReplyLatency(std::chrono::milliseconds(1));
    ExpectSettingsIntact();

    if (!ok) {
        // Nothing lost: a knob write is still queued and goes out with the next flush, or, when
        // the card was re-read meanwhile, it is part of the offer to re-apply the panel's values.
        if (std::string(op.name) == "KnobWrite" && m_ws->IsReady()) {
            if (m_ws->PendingChanges().empty()) {
                EXPECT_TRUE(m_ws->OutOfSync().contains(kParamMicVolume));
                EXPECT_TRUE(m_ws->ReapplyLastState());
            } else {
                EXPECT_TRUE(m_ws->FlushPending());
            }
            EXPECT_EQ(m_sim->GetParam(kParamMicVolume), m_knob);
        }
        // The same operation goes through once the fault has ended (a start-up that found the
        // card silent opens it afresh).
        if (!op.connected && !m_ws->IsSynchronised()) m_builder->GetDeviceMgmt()->Disconnect();
        EXPECT_TRUE(op.run(*this)) << "no recovery after the fault ended";
    }
    ASSERT_TRUE(m_ws->IsReady());
    ExpectCardMatchesModel("at the end");
    ExpectSettingsIntact();
}

std::string CellName(const ::testing::TestParamInfo<std::tuple<size_t, size_t>>& info) {
    return std::string(Faults()[std::get<0>(info.param)].name) + "_" +
           FaultMatrixTest::Operations()[std::get<1>(info.param)].name;
}

INSTANTIATE_TEST_SUITE_P(Cells, FaultMatrixTest,
                         ::testing::Combine(::testing::Range<size_t>(0, 12), ::testing::Range<size_t>(0, 6)),
                         CellName);

}  // namespace
}  // namespace k9::test
