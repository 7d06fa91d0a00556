// Undo and redo of the user's tuning against the simulated card: one step per drag and per switch,
// the values put back and sent in one flush, the card's own changes kept out of the steps, and the
// "modified" mark.
#include <QSignalSpy>

#include "WorkSpaceFixture.h"
#include "core/model/TuningHistory.h"

namespace k9::test {
namespace {

// Each test starts connected to the simulated card; SetUp stops the test when the connection
// fails, so no test runs against a workspace without a session.
class TuningHistoryTest : public WorkSpaceTest {
  protected:
    void SetUp() override {
        WorkSpaceTest::SetUp();
        ASSERT_TRUE(Connect());
        // A merge window of 0 keeps every change as its own step, so the step counts below equal
        // the number of changes made. The merge test widens the window again for itself.
        History().SetMergeWindowMs(0);
    }
    // The history is reached through the card stack, not through the workspace pointer the tests
    // use for changes.
    CTuningHistory& History() { return m_stack->History(); }

    // A knob or slider dragged through `values`: press, moves, release.
    void Drag(int id, std::initializer_list<int> values) {
        // The gesture lives for the whole loop and ends at the end of this scope. With a merge
        // window of 0 the drag test still expects one step for all the values, so that grouping
        // comes from the gesture.
        CTuningHistory::Gesture gesture(&History());
        for (int v : values) m_ws->OnControlChanged(id, v);
    }
    // Joins the triples of every frame sent with cmd, so a value can be found whichever frame
    // carried it.
    std::vector<ParamValue> AllTriples(uint8_t cmd) const {
        std::vector<ParamValue> all;
        for (const Frame& f : Sent(cmd)) {
            const auto t = Triples(f);
            all.insert(all.end(), t.begin(), t.end());
        }
        return all;
    }
    // True when some triple carries both this id and this value; the order of the triples and any
    // other triples are ignored.
    static bool Holds(const std::vector<ParamValue>& triples, int id, int value) {
        return std::any_of(triples.begin(), triples.end(),
                           [&](const ParamValue& t) { return t.id == id && t.value == value; });
    }
};

// One case of the parameterised drag test: the parameter to drag and the command its undo must
// use.
struct DragCase {
    int param;
    uint8_t command;  // the one command the undo goes out with
};

class KnobDragUndo : public TuningHistoryTest, public ::testing::WithParamInterface<DragCase> {};

TEST_P(KnobDragUndo, RestoresAndSendsTheValueBeforeTheDragInOneFlush) {
    const DragCase c = GetParam();
    // The drag values are offsets from whatever the card reported at connection. For example, a
    // start of 100 drags through 105, 112 and 120.
    const int before = m_ws->Value(c.param);
    Drag(c.param, {before + 5, before + 12, before + 20});
    ASSERT_EQ(m_ws->Value(c.param), before + 20);
    ASSERT_EQ(m_sim->GetParam(c.param), before + 20);
    EXPECT_EQ(History().UndoCount(), 1);

    // Traffic is cleared so that the frame counts below see only what Undo sent.
    m_sim->ClearTraffic();
    ASSERT_TRUE(History().Undo());
    EXPECT_EQ(m_ws->Value(c.param), before);
    EXPECT_EQ(m_sim->GetParam(c.param), before);
    // The other write command must stay silent, which shows the undo used exactly one command
    // kind.
    const uint8_t other = c.command == CMD_SET_PARAMS ? CMD_SET_EFFECT_PARAMS : CMD_SET_PARAMS;
    ASSERT_EQ(Sent(c.command).size(), 1u);
    EXPECT_TRUE(Sent(other).empty());
    EXPECT_TRUE(Holds(Triples(Sent(c.command)[0]), c.param, before));
    // Effect-parameter frames are also checked for byte 3 and for the effect number as the first
    // triple.
    if (c.command == CMD_SET_EFFECT_PARAMS) {
        EXPECT_EQ(Sent(c.command)[0][3], kTargetRunning);
        EXPECT_EQ(Triples(Sent(c.command)[0])[0].id, kParamEffectNumber);
    }
    // Undo sends at once: nothing is left pending for a later flush.
    EXPECT_TRUE(m_ws->PendingChanges().empty());
    EXPECT_FALSE(History().CanUndo());
    EXPECT_TRUE(History().CanRedo());
}

// The mic volume travels with CMD_SET_PARAMS and parameter 17 with CMD_SET_EFFECT_PARAMS, so both
// write paths are covered.
INSTANTIATE_TEST_SUITE_P(MicVolumeAndEqBand, KnobDragUndo,
                         ::testing::Values(DragCase{kParamMicVolume, CMD_SET_PARAMS},
                                           DragCase{17, CMD_SET_EFFECT_PARAMS}));

// Two control changes and one effect switch make three steps.
TEST_F(TuningHistoryTest, UndoOfAnEffectSwitchRestoresEveryParameterOnModelAndCard) {
    m_ws->OnControlChanged(17, 200);
    m_ws->OnControlChanged(41, 3);
    const EffectRecord tuned = m_ws->CurrentState();
    ASSERT_TRUE(m_ws->UseCardEffect(3));
    // This guard makes sure the switch really changed a value, otherwise the restore loop below
    // would prove nothing.
    ASSERT_NE(m_ws->Value(31), tuned.values[31]);
    ASSERT_EQ(History().UndoCount(), 3);

    m_sim->ClearTraffic();
    ASSERT_TRUE(History().Undo());
    // Every id from 0 to kParamCount - 1 is compared on both the model and the simulator.
    for (int id = 0; id < kParamCount; ++id) {
        EXPECT_EQ(m_ws->Value(id), tuned.values[size_t(id)]) << "parameter " << id;
        EXPECT_EQ(m_sim->GetParam(id), tuned.values[size_t(id)]) << "card parameter " << id;
    }
    EXPECT_EQ(m_ws->CurrentState().Name(), tuned.Name());
    // The card runs the whole restored effect.
    const auto frames = Sent(CMD_SET_EFFECT_PARAMS);
    ASSERT_FALSE(frames.empty());
    // Byte 3 must be kTargetRunCarried here, unlike the kTargetRunning of a single-parameter undo.
    for (const Frame& f : frames) EXPECT_EQ(f[3], kTargetRunCarried);
    EXPECT_TRUE(Sent(CMD_SET_PARAMS).empty());

    // The two tuning steps before the switch are still there.
    EXPECT_EQ(History().UndoCount(), 2);
    // The test expects the value from before the change to 41 to equal entry 0 of the card's
    // effect list.
    ASSERT_TRUE(History().Undo());
    EXPECT_EQ(m_sim->GetParam(41), m_stack->WorkSpace().CardEffects()[0].values[41]);
}

TEST_F(TuningHistoryTest, RedoAfterUndoPutsTheChangeBackAndANewChangeDropsTheRedo) {
    const int eq = m_ws->Value(15);
    const int reverb = m_ws->Value(36);
    m_ws->OnControlChanged(15, eq + 10);
    m_ws->OnControlChanged(36, reverb + 4);
    // Both changes are undone, newest first; afterwards the redo list holds two steps.
    ASSERT_TRUE(History().Undo());
    ASSERT_TRUE(History().Undo());
    EXPECT_EQ(m_ws->Value(15), eq);
    EXPECT_EQ(m_ws->Value(36), reverb);

    // Redo brings back only the oldest undone step (15), leaving 36 undone, so one redo remains.
    ASSERT_TRUE(History().Redo());
    EXPECT_EQ(m_ws->Value(15), eq + 10);
    EXPECT_EQ(m_sim->GetParam(15), eq + 10);
    EXPECT_EQ(m_ws->Value(36), reverb);
    EXPECT_TRUE(History().CanRedo());

    // Any new change empties the redo list. The undo list then holds the change to 15 and the
    // change to 16.
    m_ws->OnControlChanged(16, m_ws->Value(16) + 1);
    EXPECT_FALSE(History().CanRedo());
    EXPECT_FALSE(History().Redo());
    EXPECT_EQ(History().UndoCount(), 2);
}

TEST_F(TuningHistoryTest, TheMarkAppearsOnAChangeAndLeavesOnUndo) {
    // The spy records each ModifiedChanged emission with its bool argument; exactly two are
    // expected, true and then false.
    QSignalSpy spy(&History(), &CTuningHistory::ModifiedChanged);
    EXPECT_FALSE(History().IsModified());
    m_ws->OnControlChanged(18, m_ws->Value(18) + 30);
    EXPECT_TRUE(History().IsModified());
    ASSERT_TRUE(History().Undo());
    EXPECT_FALSE(History().IsModified());
    ASSERT_EQ(spy.count(), 2);
    EXPECT_TRUE(spy[0][0].toBool());
    EXPECT_FALSE(spy[1][0].toBool());

    // A switch makes the new effect the reference; undoing it brings back the tuned effect and
    // its mark.
    m_ws->OnControlChanged(18, m_ws->Value(18) + 30);
    // The switch makes effect 2 the reference, which clears the mark. Undoing the switch restores
    // the tuned effect and its mark; undoing the tuning clears the mark again.
    ASSERT_TRUE(m_ws->UseCardEffect(2));
    EXPECT_FALSE(History().IsModified());
    ASSERT_TRUE(History().Undo());
    EXPECT_TRUE(History().IsModified());
    ASSERT_TRUE(History().Undo());
    EXPECT_FALSE(History().IsModified());
    // Mixer volumes are not part of an effect.
    m_ws->OnControlChanged(kParamMicVolume, m_ws->Value(kParamMicVolume) + 1);
    EXPECT_FALSE(History().IsModified());
}

TEST_F(TuningHistoryTest, TheCardsOwnKnobsAreNotStepsAndUndoAcrossThemRestoresTheUsersValue) {
    // Two user steps on the mic volume; userBefore is the 10 the model shows after the first.
    m_ws->OnControlChanged(kParamMicVolume, 10);
    const int userBefore = m_ws->Value(kParamMicVolume);
    m_ws->OnControlChanged(kParamMicVolume, 20);
    ASSERT_EQ(History().UndoCount(), 2);
    // The knob turn arrives asynchronously, hence the wait. It must not add a step.
    m_sim->TurnKnob(kParamMicVolume, 30);
    ASSERT_TRUE(WaitFor([&] { return m_ws->Value(kParamMicVolume) == 30; }));
    EXPECT_EQ(History().UndoCount(), 2);

    m_sim->ClearTraffic();
    // Undoing the step from 10 to 20 puts back 10 rather than the card's 30, in a single frame.
    ASSERT_TRUE(History().Undo());
    EXPECT_EQ(m_ws->Value(kParamMicVolume), userBefore);
    EXPECT_EQ(m_sim->GetParam(kParamMicVolume), userBefore);
    EXPECT_EQ(Sent(CMD_SET_PARAMS).size(), 1u);
}

TEST_F(TuningHistoryTest, QuickRepeatsOfOneParameterJoinOneStepOtherParametersDoNot) {
    // A 60-second window puts all the repeats inside it.
    History().SetMergeWindowMs(60000);
    const int start = m_ws->Value(30);
    for (int i = 1; i <= 5; ++i) m_ws->OnControlChanged(30, start + i);  // a wheel spun over a knob
    EXPECT_EQ(History().UndoCount(), 1);
    m_ws->OnControlChanged(38, m_ws->Value(38) + 1);
    EXPECT_EQ(History().UndoCount(), 2);
    // A switch clicked twice leaves nothing to undo.
    const int ducking = m_ws->Value(25);
    // The toggle and its return would be two changes; the test expects the step count to stay at
    // 2.
    m_ws->OnControlChanged(25, ducking ? 0 : 1);
    m_ws->OnControlChanged(25, ducking);
    EXPECT_EQ(History().UndoCount(), 2);
    // Two undos reach the start value of 30, showing that the five repeats formed one step.
    ASSERT_TRUE(History().Undo());
    ASSERT_TRUE(History().Undo());
    EXPECT_EQ(m_ws->Value(30), start);
}

TEST_F(TuningHistoryTest, KeepsAtLeastAHundredStepsAndDropsTheOldestBeyondItsLimit) {
    const int start = m_ws->Value(15);
    const int steps = CTuningHistory::kMaxSteps + 20;
    // Alternates ids 15 and 16 with values from start + 1 to start + 50, so every call really
    // changes a value (i = 1 gives id 16 at start + 2, i = 2 gives id 15 at start + 3).
    for (int i = 1; i <= steps; ++i) m_ws->OnControlChanged(15 + i % 2, start + i % 50 + 1);
    EXPECT_GE(CTuningHistory::kMaxSteps, 100);
    EXPECT_EQ(History().UndoCount(), CTuningHistory::kMaxSteps);
    for (int i = 0; i < CTuningHistory::kMaxSteps; ++i) ASSERT_TRUE(History().Undo());
    // Past the limit, Undo returns false.
    EXPECT_FALSE(History().Undo());
    // The oldest steps went: the first values of the run are not reached again.
    EXPECT_NE(m_ws->Value(15), start);
}

TEST_F(TuningHistoryTest, ClearedWhenTheCardGoesOrANewSessionIsRead) {
    m_ws->OnControlChanged(19, m_ws->Value(19) + 5);
    ASSERT_TRUE(History().CanUndo());
    // A card removal empties the history. A new state read empties it too and clears the mark.
    m_ws->OnDeviceChanged(true);
    EXPECT_FALSE(History().CanUndo());
    m_ws->OnControlChanged(19, m_ws->Value(19) + 5);
    ASSERT_TRUE(History().CanUndo());
    ASSERT_TRUE(m_ws->ReadDeviceState());
    EXPECT_FALSE(History().CanUndo());
    EXPECT_FALSE(History().IsModified());
}

TEST_F(TuningHistoryTest, SeveralValuesSetTogetherAreOneStepAndOneFlush) {
    std::vector<std::pair<int, int>> bands;
    // Each band gets 60 + id; for example, id 15 gets 75.
    for (int id = kParamEqFirst; id <= kParamEqLast; ++id) bands.emplace_back(id, 60 + id);
    const EffectRecord before = m_ws->CurrentState();
    m_sim->ClearTraffic();
    ASSERT_TRUE(m_ws->SetParams(bands));
    // All the bands go out in one frame and form one step.
    EXPECT_EQ(Sent(CMD_SET_EFFECT_PARAMS).size(), 1u);
    EXPECT_EQ(History().UndoCount(), 1);
    ASSERT_TRUE(History().Undo());
    for (int id = kParamEqFirst; id <= kParamEqLast; ++id) EXPECT_EQ(m_sim->GetParam(id), before.values[id]);
    // A batch with an unknown id (99) is refused as a whole, and 15 keeps the value that the undo
    // restored.
    EXPECT_FALSE(m_ws->SetParams({{15, 100}, {99, 1}}));
    EXPECT_EQ(m_ws->Value(15), before.values[15]);
}

}  // namespace
}  // namespace k9::test
