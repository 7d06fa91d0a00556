// Someone at the simulated card: level reports from a gentle signal and a knob nudged and turned
// back, only while the activity lives.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <functional>
#include <set>
#include <vector>

#include "DeviceTestSupport.h"
#include "core/device/DeviceCommands.h"
#include "core/device/Protocol.h"
#include "core/model/ParamPackets.h"
#include "sim/CardSimulator.h"
#include "sim/CardSimulatorActivity.h"

using k9::CardSimulator;
using k9::CardSimulatorActivity;
using k9::Frame;

namespace {

// Each test gets its own open simulator, shared through a shared_ptr because CardSimulatorActivity
// is built from that pointer.
class CardSimulatorActivityTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Zero latency means frames from the card are ready at once and are not held back behind a
        // simulated delay.
        sim->SetReplyLatency(std::chrono::microseconds(0));
        ASSERT_TRUE(sim->OpenDevice());
    }
    // Everything the card sends to the host during `ms` (or until `enough` holds for what came),
    // the event loop running meanwhile.
    std::vector<Frame> Listen(int ms, const std::function<bool(const std::vector<Frame>&)>& enough = {}) {
        std::vector<Frame> frames;
        QElapsedTimer timer;
        timer.start();
        // With no predicate, the empty std::function is false and only the time limit ends the
        // loop; with one, the loop stops as soon as the frames so far satisfy it.
        while (timer.elapsed() < ms && !(enough && enough(frames))) {
            // Events are processed in slices of up to 5 ms, so Qt timers on this thread, such as
            // the activity's, can fire between reads.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            const uint8_t* data = nullptr;
            // Read hands back only a pointer, so each 64-byte frame is copied out before the next
            // read.
            if (sim->Read(&data, 5)) {
                Frame f{};
                std::copy(data, data + 64, f.begin());
                frames.push_back(f);
            }
        }
        return frames;
    }
    // The command code is in byte 0, so this keeps only the frames of one kind.
    static std::vector<Frame> OfCode(const std::vector<Frame>& frames, uint8_t code) {
        std::vector<Frame> out;
        for (const Frame& f : frames) {
            if (f[0] == code) out.push_back(f);
        }
        return out;
    }

    std::shared_ptr<CardSimulator> sim = std::make_shared<CardSimulator>();
};

TEST(CardSimulatorActivitySignal, StaysInRangeMovesAndMovesGently) {
    std::set<int> voices, tracks;
    auto last = CardSimulatorActivity::LevelsAt(0);
    // LevelsAt is sampled at the report interval over 20 seconds; between neighbouring samples
    // each level may move by at most 2 and never go above 9.
    for (qint64 ms = 0; ms <= 20000; ms += CardSimulatorActivity::kLevelIntervalMs) {
        const auto [voice, track] = CardSimulatorActivity::LevelsAt(ms);
        ASSERT_LE(voice, 9);
        ASSERT_LE(track, 9);
        EXPECT_LE(std::abs(int(voice) - int(last.first)), 2) << ms;
        EXPECT_LE(std::abs(int(track) - int(last.second)), 2) << ms;
        voices.insert(voice);
        tracks.insert(track);
        last = {voice, track};
    }
    EXPECT_GE(voices.size(), 6u);  // the meters sweep a good part of their height
    EXPECT_GE(tracks.size(), 4u);
}

TEST_F(CardSimulatorActivityTest, ReportsLevelsTenTimesASecondOnlyWhileAlive) {
    EXPECT_TRUE(OfCode(Listen(250), k9::CMD_LEVEL_REPORT).empty());  // a plain simulator is silent
    auto activity = std::make_unique<CardSimulatorActivity>(sim);
    const auto reports = OfCode(Listen(1000), k9::CMD_LEVEL_REPORT);
    // One second at ten reports a second gives about 10; 7 to 12 leaves room for timer jitter.
    EXPECT_GE(reports.size(), 7u);
    EXPECT_LE(reports.size(), 12u);
    std::set<std::pair<int, int>> levels;
    for (const Frame& f : reports) {
        // The last byte of every report is the check byte computed over all 64 bytes.
        EXPECT_EQ(f[63], k9::CProtocol::ComputeCheckByte(f.data(), 64));
        // Bytes 4 and 5 carry the two levels; at least two different pairs show that the levels
        // move.
        levels.insert({f[4], f[5]});
    }
    EXPECT_GE(levels.size(), 2u);
    // Destroying the activity must stop the reports, so the next 300 ms bring none.
    activity.reset();
    EXPECT_TRUE(OfCode(Listen(300), k9::CMD_LEVEL_REPORT).empty());
}

TEST_F(CardSimulatorActivityTest, NudgesTheMicrophoneKnobAndTurnsItBack) {
    sim->TurnKnob(CardSimulatorActivity::kKnobParam, 9);  // at the top: the nudge goes down
    // Drains the notify frame caused by turning the knob here, so it is not counted among the
    // activity's turns.
    Listen(20);
    CardSimulatorActivity activity(sim);
    // A short knob interval lets both the nudge and the turn back arrive well within the 2 second
    // listen.
    activity.SetKnobIntervalMs(60);
    const auto turns =
        OfCode(Listen(2000, [](const auto& f) { return OfCode(f, k9::CMD_PARAM_NOTIFY).size() >= 2; }),
               k9::CMD_PARAM_NOTIFY);
    ASSERT_GE(turns.size(), 2u);
    const auto first = k9::ReadTriples(turns[0].data(), 4, 5);
    const auto second = k9::ReadTriples(turns[1].data(), 4, 5);
    // Each notify frame carries exactly one entry, the turned knob.
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(first[0].id, CardSimulatorActivity::kKnobParam);
    // From the top value 9 the nudge goes down to 8, and the turn back restores 9.
    EXPECT_EQ(first[0].value, 8);
    EXPECT_EQ(second[0].value, 9);
}

TEST_F(CardSimulatorActivityTest, LeavesAVolumeTheHostSetMeanwhile) {
    constexpr int kParam = CardSimulatorActivity::kKnobParam;
    const int rest = sim->GetParam(kParam);
    // The resting value must be below 8 so that the first nudge goes up, to rest + 1.
    ASSERT_LT(rest, 8);
    CardSimulatorActivity activity(sim);
    activity.SetKnobIntervalMs(80);
    auto turned = [&](const std::vector<Frame>& frames, int value) {
        for (const Frame& f : OfCode(frames, k9::CMD_PARAM_NOTIFY)) {
            for (const auto& v : k9::ReadTriples(f.data(), 4, 5)) {
                if (v.id == kParam && v.value == value) return true;
            }
        }
        return false;
    };
    // Waits up to 2 seconds for the nudge up to rest + 1, the point where the knob is away from
    // rest.
    ASSERT_TRUE(turned(Listen(2000, [&](const auto& f) { return turned(f, rest + 1); }), rest + 1));
    CardSimulator::Params params = sim->GetParams();
    params[kParam] = rest + 2;  // the host sets the volume before the knob goes back
    // The host writes rest + 2 between the nudge and the turn back.
    sim->SetParams(params);
    const auto after = Listen(2000, [&](const auto& f) { return turned(f, rest + 3); });
    // Because the host moved the volume, the card must not turn it back to the old resting value.
    EXPECT_FALSE(turned(after, rest));
    EXPECT_TRUE(turned(after, rest + 3));  // the next nudge starts from the host's value
}

}  // namespace
