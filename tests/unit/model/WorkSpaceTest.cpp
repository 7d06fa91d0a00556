// The workspace against the simulated card: session, parameter writes and their frames, card
// notifications, events.
#include <QThread>
#include <functional>

#include "WorkSpaceFixture.h"
#include "core/device/CardWorker.h"

namespace k9::test {
namespace {

// The card starts from built-in effect 0 with four values changed. The session reply sets the
// model, and parameter 7 also reads 0.
TEST_F(WorkSpaceTest, ReadsTheCardStateAtConnection) {
    CardSimulator::Params params = CardSimulator::BuiltInEffect(0);
    params[0] = 3;
    params[6] = 1;  // the +10 dB switches are always reset to 0
    params[13] = 150;
    m_sim->SetParams(params);
    ASSERT_TRUE(Connect());
    EXPECT_TRUE(m_ws->IsReady());
    EXPECT_TRUE(m_ws->HasSession());
    EXPECT_EQ(m_ws->Value(0), 3);
    EXPECT_EQ(m_ws->Value(13), 150);
    EXPECT_EQ(m_ws->Value(6), 0);
    EXPECT_EQ(m_ws->Value(7), 0);
    // The expected name is that of built-in effect 0, which the card holds.
    EXPECT_EQ(m_ws->CurrentState().Name(), QStringLiteral("聊天"));
    EXPECT_TRUE(Sent(CMD_SET_PARAMS).empty());  // nothing is sent back
}

// Effect number 10 in the session reply becomes 8: the model shows effect 8's values and raises
// one EventParamChanged carrying only {4, 8}.
TEST_F(WorkSpaceTest, EffectNumberTenInTheSessionReplySelectsEffectEight) {
    CardSimulator::Params params = CardSimulator::BuiltInEffect(0);
    params[kParamEffectNumber] = 10;
    m_sim->SetParams(params);
    // The binder is attached before connecting, so the state read itself is observed.
    RecordingBinder binder;
    binder.Attach(*m_ws);
    ASSERT_TRUE(Connect());
    EXPECT_EQ(m_ws->Value(kParamEffectNumber), 8);
    EXPECT_EQ(m_ws->CurrentState().Name(), QStringLiteral("听湿录干"));
    EXPECT_EQ(m_ws->Value(21), 152);  // EQ_7 of effect 8
    EXPECT_EQ(Events(EventParamChanged::kId), 1);
    EXPECT_EQ(m_lastChanged, (std::vector<std::pair<int, int>>{{4, 8}}));
}

TEST_F(WorkSpaceTest, NoCardMeansNotReadyAndChangesStayLocal) {
    // With the card unplugged, SetParam still succeeds locally and leaves nothing pending.
    // UseCardEffect returns false, yet the model takes effect 3's values (31 becomes 210).
    m_sim->UnplugNow();
    EXPECT_FALSE(Connect());
    EXPECT_FALSE(m_ws->IsReady());
    EXPECT_TRUE(m_ws->SetParam(0, 2));
    EXPECT_EQ(m_ws->Value(0), 2);
    EXPECT_TRUE(m_ws->PendingChanges().empty());
    EXPECT_FALSE(m_ws->UseCardEffect(3));
    EXPECT_EQ(m_ws->Value(31), 210);  // the model still follows
}

// Writing the value a parameter already has sends no frame and raises no event.
TEST_F(WorkSpaceTest, SettingAnUnchangedValueSendsAndRaisesNothing) {
    ASSERT_TRUE(Connect());
    const int events = AllEvents();
    EXPECT_TRUE(m_ws->SetParam(15, m_ws->Value(15)));
    EXPECT_TRUE(m_sim->Traffic().empty());
    EXPECT_EQ(AllEvents(), events);
}

// Ids 44 and -1 and values 0x1000 and -1 are refused without any traffic.
TEST_F(WorkSpaceTest, RefusesIdsAndValuesOutsideTheWire) {
    ASSERT_TRUE(Connect());
    EXPECT_FALSE(m_ws->SetParam(44, 1));
    EXPECT_FALSE(m_ws->SetParam(-1, 1));
    EXPECT_FALSE(m_ws->SetParam(0, 0x1000));
    EXPECT_FALSE(m_ws->SetParam(0, -1));
    EXPECT_TRUE(m_sim->Traffic().empty());
}

TEST_F(WorkSpaceTest, ScaleAndKeyTravelTogether) {
    ASSERT_TRUE(Connect());
    const int effect = m_ws->Value(kParamEffectNumber);
    // Flipping the low bit of the scale always changes it, so a write must happen.
    m_ws->SetParam(kParamScale, m_ws->Value(kParamScale) ^ 1);
    auto packets = Sent(CMD_SET_EFFECT_PARAMS);
    ASSERT_EQ(packets.size(), 1u);
    // The frame carries the effect number with 0x40 set, then 33 and 34. Byte 3 is expected to be
    // 0 and byte 62 to be 1.
    EXPECT_EQ(packets[0][3], 0);
    EXPECT_EQ(Triples(packets[0]),
              (std::vector<ParamValue>{{4, effect | 0x40}, {33, m_ws->Value(33)}, {34, m_ws->Value(34)}}));
    EXPECT_EQ(packets[0][62], 1);
    EXPECT_TRUE(m_ws->PendingChanges().empty());
    EXPECT_EQ(m_sim->GetParam(33), m_ws->Value(33));
}

// Sent alone, the effect number has no 0x40 bit. The card switches to its own effect 3, which
// shows in parameter 31.
TEST_F(WorkSpaceTest, EffectNumberAloneGoesWithoutTheComputerBit) {
    ASSERT_TRUE(Connect());
    m_ws->SetParam(kParamEffectNumber, 3);
    auto packets = Sent(CMD_SET_EFFECT_PARAMS);
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(Triples(packets[0]), (std::vector<ParamValue>{{4, 3}}));
    EXPECT_EQ(m_sim->GetParam(31), 210);  // the card switched to its effect 3
}

// With the scheduler set to (0, 200), the first change goes out at once. Changes 2 to 4 are held
// and only the last, 4, is sent when the timer fires; a later event loop pass sends nothing more.
TEST_F(WorkSpaceTest, ThrottleSendsTheLastValueWhenTheTimerFires) {
    ASSERT_TRUE(Connect());
    m_ws->SetFlushScheduler(0, 200);
    m_ws->SetParam(0, 1);  // first change of a quiet period: at once
    ASSERT_EQ(Sent(CMD_SET_PARAMS).size(), 1u);
    m_ws->SetParam(0, 2);
    m_ws->SetParam(0, 3);
    m_ws->SetParam(0, 4);
    EXPECT_EQ(Sent(CMD_SET_PARAMS).size(), 1u);
    ASSERT_TRUE(WaitFor([&] { return Sent(CMD_SET_PARAMS).size() == 2; }, 1000));
    auto packets = Sent(CMD_SET_PARAMS);
    EXPECT_EQ(Triples(packets[1]), (std::vector<ParamValue>{{0, 4}}));
    EXPECT_EQ(m_sim->GetParam(0), 4);
    QCoreApplication::processEvents();
    EXPECT_EQ(Sent(CMD_SET_PARAMS).size(), 2u);
}

// While suspended, nothing is sent until FlushPending. It then sends ids 0 and 1 in one plain
// frame and id 15 in one effect frame.
TEST_F(WorkSpaceTest, SuspendedSchedulerLeavesTheFlushToTheCaller) {
    ASSERT_TRUE(Connect());
    m_ws->SuspendFlush(true);
    m_ws->SetParam(0, 1);
    m_ws->SetParam(15, 150);
    m_ws->SetParam(1, 2);
    EXPECT_TRUE(m_sim->Traffic().empty());
    EXPECT_TRUE(m_ws->FlushPending());
    auto plain = Sent(CMD_SET_PARAMS);
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(Triples(plain[0]), (std::vector<ParamValue>{{0, 1}, {1, 2}}));
    EXPECT_EQ(Sent(CMD_SET_EFFECT_PARAMS).size(), 1u);
}

// Turning one-key noise reduction on sets the noise level to 70 in the model and in the view, but
// only {11, 1} is sent. It raises one forbid-level event with on = true and one
// EventForbidOpreateWindow; turning it off sets the level to 30.
TEST_F(WorkSpaceTest, OneKeyNoiseReduction) {
    RecordingBinder binder;
    binder.Attach(*m_ws);
    ASSERT_TRUE(Connect());
    m_ws->SetParam(kParamNoiseLevel, 10);
    m_sim->ClearTraffic();
    m_events.clear();
    m_ws->SetParam(kParamOneKeyNoise, 1);
    EXPECT_EQ(m_ws->Value(kParamNoiseLevel), 70);
    EXPECT_EQ(binder.shown[8000 + kParamNoiseLevel], 70);
    auto packets = Sent(CMD_SET_PARAMS);
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(Triples(packets[0]), (std::vector<ParamValue>{{11, 1}}));
    EXPECT_EQ(Events(EventForbidNoiseReductionLevelParam::kId), 1);
    EXPECT_TRUE(m_lastForbidOn);
    EXPECT_EQ(Events(EventForbidOpreateWindow::kId), 1);
    m_ws->SetParam(kParamOneKeyNoise, 0);
    EXPECT_EQ(m_ws->Value(kParamNoiseLevel), 30);
    EXPECT_FALSE(m_lastForbidOn);
}

// Toggling each of 6, 7, 10, 12 and 25 raises one EventForbidOpreateWindow; toggling 8 raises
// none.
TEST_F(WorkSpaceTest, ForbidOperateEventForTheSwitchesOfTheWindow) {
    ASSERT_TRUE(Connect());
    for (int id : {6, 7, 10, 12, 25}) {
        m_events.clear();
        m_ws->SetParam(id, m_ws->Value(id) == 0 ? 1 : 0);
        EXPECT_EQ(Events(EventForbidOpreateWindow::kId), 1) << id;
    }
    m_events.clear();
    m_ws->SetParam(8, m_ws->Value(8) == 0 ? 1 : 0);
    EXPECT_EQ(Events(EventForbidOpreateWindow::kId), 0);
}

// A nonzero volume while muted clears the mute in the model.
TEST_F(WorkSpaceTest, MicrophoneVolumeClearsMute) {
    ASSERT_TRUE(Connect());
    m_ws->SetParam(kParamMicMute, 1);
    m_sim->ClearTraffic();
    m_ws->SetParam(kParamMicVolume, 5);
    EXPECT_EQ(m_ws->Value(kParamMicMute), 0);
    // Only the volume is sent; the card unmutes on its own.
    EXPECT_EQ(Triples(Sent(CMD_SET_PARAMS).at(0)), (std::vector<ParamValue>{{0, 5}}));
}

// A volume of 0 keeps the mute on both model and card, and the notice names only the volume. A
// later nonzero volume names both ids, and the view shows the mute as 0.
TEST_F(WorkSpaceTest, MicrophoneVolumeZeroKeepsMute) {
    RecordingBinder view;
    view.Attach(*m_ws);
    ASSERT_TRUE(Connect());
    m_ws->SetParam(kParamMicVolume, 1);
    m_ws->SetParam(kParamMicMute, 1);
    m_sim->ClearTraffic();
    m_ws->SetParam(kParamMicVolume, 0);
    EXPECT_EQ(m_ws->Value(kParamMicMute), 1);
    EXPECT_EQ(view.lastIds, QList<int>{kParamMicVolume});  // the view leaves the switch alone
    EXPECT_EQ(m_sim->GetParam(kParamMicMute), 1);
    m_ws->SetParam(kParamMicVolume, 4);
    EXPECT_EQ(view.lastIds, (QList<int>{kParamMicVolume, kParamMicMute}));
    EXPECT_EQ(view.shown[8000 + kParamMicMute], 0);
}

// Every batch, whatever it changes, reaches the views as one notice.
TEST_F(WorkSpaceTest, OneChangeNoticePerBatch) {
    CardSimulator::Params params = CardSimulator::BuiltInEffect(2);
    params[kParamMicVolume] = 3;
    params[13] = 150;
    m_sim->SetParams(params);
    RecordingBinder view;
    view.Attach(*m_ws);
    ASSERT_TRUE(Connect());
    EXPECT_EQ(view.notices, 1);  // the state read
    EXPECT_EQ(view.shown[8000 + 13], 150);

    // Named batches, so that a failing count says which batch failed.
    const std::vector<std::pair<const char*, std::function<void()>>> batches = {
        {"user change with a side rule", [&] { m_ws->SetParam(kParamOneKeyNoise, 1); }},
        {"scale and key", [&] { m_ws->OnControlChanged(kParamScale, m_ws->Value(kParamScale) ^ 1); }},
        {"equaliser band", [&] { m_ws->OnControlChanged(15, 150); }},
        {"card effect", [&] { m_ws->UseCardEffect(3); }},
        {"preset", [&] { ASSERT_TRUE(m_ws->ApplyPreset(1, 2)); }},
        {"group from an effect", [&] { ASSERT_TRUE(m_ws->ApplyGroupFromEffect(2, 1)); }},
        {"refresh", [&] { ASSERT_TRUE(m_ws->RefreshControls()); }},
        {"0x9E frame",
         [&] {
             // A notification frame built by hand: the command in byte 0, the triple count (4) in
             // byte 4, and 3-byte triples from byte 5 on.
             EventRecvData frame;
             frame.data[0] = CMD_PARAM_NOTIFY;
             frame.data[4] = 4;
             PutTriple(&frame.data[5], 15, 100);
             PutTriple(&frame.data[8], 16, 101);
             PutTriple(&frame.data[11], kParamMicVolume, 2);
             PutTriple(&frame.data[14], kParamOneKeyNoise, 0);
             m_ws->OnRecvDataEvent(frame);
         }},
    };
    // The counter is reset before each batch, so every batch must raise exactly one notice.
    for (const auto& [name, batch] : batches) {
        view.notices = 0;
        batch();
        EXPECT_EQ(view.notices, 1) << name;
    }
    // After the last batch, 15 shows the frame's 100, and the level is 30 because the frame turned
    // one-key noise reduction off.
    EXPECT_EQ(view.shown[8000 + 15], 100);
    EXPECT_EQ(view.shown[8000 + kParamNoiseLevel], 30);

    view.notices = 0;
    m_ws->SetParam(15, m_ws->Value(15));  // nothing changes: nothing to tell
    EXPECT_EQ(view.notices, 0);
}

// With no event sender, neither side rules nor control changes raise any event.
TEST_F(WorkSpaceTest, EventsNeedASender) {
    m_ws->SetEventSender(nullptr);
    ASSERT_TRUE(Connect());
    m_ws->SetParam(kParamOneKeyNoise, 1);
    m_ws->OnControlChanged(15, 150);
    EXPECT_EQ(AllEvents(), 0);
}

// An equaliser control change raises EventParamChanged with its pair; a change to control 0 raises
// none.
TEST_F(WorkSpaceTest, EqualiserControlChangeRaisesParamChanged) {
    ASSERT_TRUE(Connect());
    m_ws->OnControlChanged(15, 150);
    EXPECT_EQ(m_lastChanged, (std::vector<std::pair<int, int>>{{15, 150}}));
    m_events.clear();
    m_ws->OnControlChanged(0, 2);
    EXPECT_EQ(Events(EventParamChanged::kId), 0);
}

// A knob turned on the card updates model and view. It raises EventParamChanged with {0, 7}, sends
// no write back, and is acknowledged by one frame whose byte 3 is 0xFF.
TEST_F(WorkSpaceTest, CardKnobChangesArriveAsNotifications) {
    RecordingBinder binder;
    binder.Attach(*m_ws);
    ASSERT_TRUE(Connect());
    m_events.clear();
    m_sim->TurnKnob(kParamMicVolume, 7);
    ASSERT_TRUE(WaitFor([&] { return m_ws->Value(kParamMicVolume) == 7; }));
    EXPECT_EQ(binder.shown[8000], 7);
    EXPECT_EQ(m_lastChanged, (std::vector<std::pair<int, int>>{{0, 7}}));
    EXPECT_TRUE(m_ws->PendingChanges().empty());
    EXPECT_TRUE(Sent(CMD_SET_PARAMS).empty());  // nothing goes back
    auto acks = Sent(CMD_PARAM_NOTIFY_ACK);
    ASSERT_EQ(acks.size(), 1u);
    EXPECT_EQ(acks[0][3], 0xFF);
}

// An effect switch made on the card raises EventClearPresetBtnStatu once and loads effect 2's
// values, for example 170 for parameter 16.
TEST_F(WorkSpaceTest, CardEffectSwitchFromTheCard) {
    ASSERT_TRUE(Connect());
    m_sim->TurnKnob(kParamEffectNumber, 2);
    ASSERT_TRUE(WaitFor([&] { return Events(EventClearPresetBtnStatu::kId) == 1; }));
    EXPECT_EQ(m_ws->CurrentState().Name(), QStringLiteral("喊麦"));
    EXPECT_EQ(m_ws->Value(16), 170);
}

// Unlike in the session reply, 10 from the card is stored as is and selects nothing: the name and
// band 15 keep effect 0's values, and no clear-preset event follows.
TEST_F(WorkSpaceTest, EffectNumberTenFromTheCardIsStoredButNotApplied) {
    ASSERT_TRUE(Connect());
    m_sim->TurnKnob(kParamEffectNumber, 10);
    ASSERT_TRUE(WaitFor([&] { return m_ws->Value(kParamEffectNumber) == 10; }));
    EXPECT_EQ(m_ws->CurrentState().Name(), QStringLiteral("聊天"));
    EXPECT_EQ(m_ws->Value(15), 142);
    QCoreApplication::processEvents();
    EXPECT_EQ(Events(EventClearPresetBtnStatu::kId), 0);
}

// The middle triple has unknown id 44. Triple 1 is applied, and parsing stops there, so triple 2
// is not applied. The view gets one update and no event is raised.
TEST_F(WorkSpaceTest, NotificationStopsAtAnUnknownId) {
    RecordingBinder binder;
    binder.Attach(*m_ws);
    ASSERT_TRUE(Connect());
    m_events.clear();
    binder.updates = 0;
    EventRecvData frame;
    frame.data[0] = CMD_PARAM_NOTIFY;
    frame.data[4] = 3;
    PutTriple(&frame.data[5], 1, 2);
    PutTriple(&frame.data[8], 44, 1);
    PutTriple(&frame.data[11], 2, 3);
    m_ws->OnRecvDataEvent(frame);
    EXPECT_EQ(m_ws->Value(1), 2);
    EXPECT_NE(m_ws->Value(2), 3);
    EXPECT_EQ(binder.updates, 1);  // no refresh
    EXPECT_EQ(AllEvents(), 0);
}

TEST_F(WorkSpaceTest, OneKeyNoiseReductionFromTheCard) {
    ASSERT_TRUE(Connect());
    m_sim->TurnKnob(kParamOneKeyNoise, 1);
    ASSERT_TRUE(WaitFor([&] { return m_ws->Value(kParamOneKeyNoise) == 1; }));
    EXPECT_EQ(m_ws->Value(kParamNoiseLevel), 70);
    EXPECT_EQ(Events(EventForbidNoiseReductionLevelParam::kId), 1);
}

// A level report before the session raises nothing; after connecting it raises one
// EventVolumeRecvData.
TEST_F(WorkSpaceTest, LevelReportsOnlyDuringASession) {
    EventRecvData levels;
    levels.data[0] = CMD_LEVEL_REPORT;
    levels.data[4] = 40;
    m_ws->OnRecvDataEvent(levels);
    EXPECT_EQ(Events(EventVolumeRecvData::kId), 0);
    ASSERT_TRUE(Connect());
    m_ws->OnRecvDataEvent(levels);
    EXPECT_EQ(Events(EventVolumeRecvData::kId), 1);
}

TEST_F(WorkSpaceTest, RefreshControls) {
    // Without a view attached, the refresh returns false and raises nothing.
    EXPECT_FALSE(m_ws->RefreshControls());
    EXPECT_EQ(Events(EventParamChanged::kId), 0);
    RecordingBinder binder;
    binder.Attach(*m_ws);
    // With a view attached, it reports the ten equaliser bands. It does not push the exciter (13),
    // and it shows band 15 as 142.
    EXPECT_TRUE(m_ws->RefreshControls());
    EXPECT_EQ(m_lastChanged.size(), 10u);          // the equaliser bands
    EXPECT_EQ(binder.shown.count(8000 + 13), 0u);  // exciter: not refreshed
    EXPECT_EQ(binder.shown[8000 + 15], 142);
}

// Closing sends CMD_SESSION with byte 4 = 0. A workspace rebuilt over the same settings file still
// has 200 for 17, so the state was saved.
TEST_F(WorkSpaceTest, CloseSessionSavesTheStateAndClosesTheSession) {
    ASSERT_TRUE(Connect());
    m_ws->SetParam(17, 200);
    m_sim->ClearTraffic();
    EXPECT_TRUE(m_ws->CloseSession());
    EXPECT_FALSE(m_ws->IsReady());
    auto closes = Sent(CMD_SESSION);
    ASSERT_EQ(closes.size(), 1u);
    EXPECT_EQ(closes[0][4], 0);
    m_builder->GetDeviceMgmt()->Disconnect();
    MakeWorkSpace();
    EXPECT_EQ(m_ws->Value(17), 200);
}

// The removal marks the workspace unsynchronised at once, but EventDeviceChanged only arrives
// through the event loop.
TEST_F(WorkSpaceTest, DeviceChangedIsQueued) {
    ASSERT_TRUE(Connect());
    m_ws->OnDeviceChanged(true);
    EXPECT_FALSE(m_ws->IsSynchronised());
    EXPECT_EQ(Events(EventDeviceChanged::kId), 0);
    ASSERT_TRUE(WaitFor([&] { return Events(EventDeviceChanged::kId) == 1; }));
    m_ws->OnDeviceChanged(false);
    EXPECT_TRUE(m_ws->IsReady());
}

// With a card worker the throttled writes leave the calling thread at once; the changes made while
// one is on its way go out together in the next.
TEST(CardWorkerFlush, WritesRunOnTheWorkerAndCoalesce) {
    // Variant with a card worker. While replies are held, the first write is in flight and the
    // next changes wait: mic volume (1, then 2) and id 1 make two pending entries.
    QTemporaryDir dir;
    auto sim = std::make_shared<CardSimulator>();
    CCardStack::Options options{dir.filePath(QStringLiteral("NVK9MAXCFG.db")), false};
    options.cardWorker = true;
    CCardStack stack(std::make_unique<CardSimulatorSource>(sim), options);
    ASSERT_TRUE(stack.Connection().ConnectAtStart());
    CWorkSpace& ws = stack.WorkSpace();
    ASSERT_TRUE(WaitFor([&] { return ws.IsReady(); }));  // the state read runs on the worker too
    ws.SetFlushScheduler(0, 200);
    sim->ClearTraffic();
    std::vector<bool> finished;
    QObject::connect(&ws, &CWorkSpace::FlushFinished, &ws, [&](bool ok) { finished.push_back(ok); });

    // The card answers nothing until the calls have returned: a caller that waited for it would
    // come back with its write failed and nothing in flight.
    sim->HoldReplies(true);
    ws.SetParam(kParamMicVolume, 1);
    ws.SetParam(kParamMicVolume, 2);
    ws.SetParam(1, 4);
    EXPECT_TRUE(ws.IsFlushInFlight());
    EXPECT_EQ(ws.PendingChanges().size(), 2u);
    // Once replies flow, two flushes finish: {0, 1}, then {0, 2} and {1, 4} together.
    sim->HoldReplies(false);
    ASSERT_TRUE(WaitFor([&] { return finished.size() == 2; }, 5000));
    EXPECT_EQ(finished, (std::vector<bool>{true, true}));
    const auto packets = sim->FramesFromHost(CMD_SET_PARAMS);
    ASSERT_EQ(packets.size(), 2u);
    EXPECT_EQ(ReadTriples(packets[0].data(), 4, 5), (std::vector<ParamValue>{{0, 1}}));
    EXPECT_EQ(ReadTriples(packets[1].data(), 4, 5), (std::vector<ParamValue>{{0, 2}, {1, 4}}));
    EXPECT_TRUE(ws.PendingChanges().empty());
    EXPECT_FALSE(ws.IsFlushInFlight());
    EXPECT_EQ(sim->GetParam(kParamMicVolume), 2);
}

// The end of a session with a card worker: the changes still waiting and the close are posted in
// that order, nobody waits, and both reach the card even when the card stack goes right after.
TEST(CardWorkerFlush, EndSessionSendsTheLastChangesThenClosesEvenAtShutdown) {
    // The stack lives in an inner scope, so it is destroyed right after EndSession while replies
    // are still 100 ms late.
    QTemporaryDir dir;
    auto sim = std::make_shared<CardSimulator>();
    CCardStack::Options options{dir.filePath(QStringLiteral("NVK9MAXCFG.db")), false};
    options.cardWorker = true;
    {
        CCardStack stack(std::make_unique<CardSimulatorSource>(sim), options);
        ASSERT_TRUE(stack.Connection().ConnectAtStart());
        CWorkSpace& ws = stack.WorkSpace();
        ASSERT_TRUE(WaitFor([&] { return ws.IsReady(); }));
        ws.SuspendFlush(true);
        ws.SetParam(kParamMicVolume, 7);
        sim->ClearTraffic();
        sim->HoldReplies(true);  // nobody may wait for the card
        // EndSession returns without waiting for the card while replies are held. The session
        // request stays in flight and the workspace is no longer synchronised.
        EXPECT_TRUE(ws.EndSession());
        EXPECT_TRUE(ws.IsSessionRequestInFlight());
        EXPECT_FALSE(ws.IsSynchronised());
        sim->SetReplyLatency(std::chrono::milliseconds(100));
        sim->HoldReplies(false);
    }
    std::vector<uint8_t> sent;
    for (const CardSimulator::TrafficEntry& e : sim->Traffic()) {
        if (e.fromHost) sent.push_back(e.frame[0]);
    }
    // Traffic read after the stack is gone: the pending write and then the close both reached the
    // card, in that order.
    EXPECT_EQ(sent, (std::vector<uint8_t>{CMD_SET_PARAMS, CMD_SESSION}));
    EXPECT_EQ(sim->GetParam(kParamMicVolume), 7);
    const auto closes = sim->FramesFromHost(CMD_SESSION);
    ASSERT_EQ(closes.size(), 1u);
    EXPECT_EQ(closes[0][kPayloadOffset], 0);
}

// A state read on the card worker: the call only posts; the answer applies the card's values, says
// so, and raises EventDeviceChanged. An answer overtaken by a removal is ignored.
TEST(CardWorkerFlush, StateReadIsAnsweredLaterAndAnOvertakenAnswerIsIgnored) {
    QTemporaryDir dir;
    auto sim = std::make_shared<CardSimulator>();
    CCardStack::Options options{dir.filePath(QStringLiteral("NVK9MAXCFG.db")), false};
    options.cardWorker = true;
    CCardStack stack(std::make_unique<CardSimulatorSource>(sim), options);
    CWorkSpace& ws = stack.WorkSpace();
    QObject sender;
    ws.SetEventSender(&sender);
    int deviceChanged = 0;
    // The subscription belongs to the local sender and is removed at the end, since NotifyCenter
    // is a shared instance.
    NotifyCenter::Instance().Subscribe<EventDeviceChanged>(
        &sender, [&](const EventDeviceChanged&) { ++deviceChanged; });
    std::vector<bool> answers;
    QObject::connect(&ws, &CWorkSpace::StateAnswered, &sender, [&](bool ok) { answers.push_back(ok); });
    CardSimulator::Params params = sim->GetParams();
    params[kParamMicVolume] = 9;
    sim->SetParams(params);

    // Connecting only posts the state read; its answer applies the card's 9 for the volume later.
    ASSERT_TRUE(stack.Connection().ConnectAtStart());
    EXPECT_TRUE(ws.IsSessionRequestInFlight());
    EXPECT_FALSE(ws.IsSynchronised());  // nothing is applied before the event loop runs
    ASSERT_TRUE(WaitFor([&] { return deviceChanged == 1; }));
    EXPECT_EQ(answers, std::vector<bool>{true});
    EXPECT_TRUE(ws.IsReady());
    EXPECT_EQ(ws.Value(kParamMicVolume), 9);
    EXPECT_FALSE(ws.IsSessionRequestInFlight());

    // The 50 ms latency lets the removal arrive before the second read's answer, which is then
    // ignored: answers stays at 1 and the workspace stays unsynchronised.
    sim->SetReplyLatency(std::chrono::milliseconds(50));
    ASSERT_TRUE(ws.ReadDeviceState());
    ws.OnDeviceChanged(true);
    ASSERT_TRUE(WaitFor([&] { return !ws.IsSessionRequestInFlight(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(answers.size(), 1u);
    EXPECT_FALSE(ws.IsSynchronised());
    NotifyCenter::Instance().Unsubscribe(&sender);
}

// The greeting of an opened card runs on the card worker: connecting returns before the card has
// answered, and the state read follows the greeting's answer. A greeting answered but overtaken by
// a removal or a close (its answer still queued) starts nothing; after a re-plug only the new
// card's greeting leads to a state read.
TEST(CardWorkerFlush, GreetingRunsOnTheWorkerAndAnOvertakenAnswerIsIgnored) {
    using Overtake = std::function<void(CCardStack&, CardSimulator&)>;
    // Unplugs the simulator and then tells the connection that the device at the current path was
    // removed.
    const auto unplug = [](CCardStack& stack, CardSimulator& sim) {
        sim.UnplugNow();
        stack.Connection().OnDevicePnp(true, stack.Builder().GetCurrentPath());
    };
    struct Case {
        const char* name;
        Overtake overtake;
        int answers;  // StateAnswered
        int opens;    // 0x90 with byte 4 = 1 the card received: greetings and state reads
        bool synchronised;
    };
    // Expected results per overtake. With nothing in between, a greeting and a state read make 2
    // opens. A removal or close leaves only the greeting. A re-plug adds a second greeting and its
    // state read, making 3.
    const Case cases[] = {
        {"nothing", [](CCardStack&, CardSimulator&) {}, 1, 2, true},
        {"removal", unplug, 0, 1, false},
        {"close", [](CCardStack& stack, CardSimulator&) { stack.WorkSpace().CloseSession(); }, 0, 1, false},
        {"removal and arrival",
         [&](CCardStack& stack, CardSimulator& sim) {
             const QString path = stack.Builder().GetCurrentPath();
             unplug(stack, sim);
             sim.Replug();
             stack.Connection().OnDevicePnp(false, path);
         },
         1, 3, true},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        auto sim = std::make_shared<CardSimulator>();
        CCardStack::Options options{dir.filePath(QStringLiteral("NVK9MAXCFG.db")), false};
        options.cardWorker = true;
        CCardStack stack(std::make_unique<CardSimulatorSource>(sim), options);
        stack.Connection().SetRemovalPauseMs(0);
        CWorkSpace& ws = stack.WorkSpace();
        int answers = 0;
        QObject::connect(&ws, &CWorkSpace::StateAnswered, &ws, [&] { ++answers; });

        sim->HoldReplies(true);  // connecting may not wait for the greeting
        ASSERT_TRUE(stack.Connection().ConnectAtStart()) << c.name;
        EXPECT_TRUE(ws.IsSessionRequestInFlight()) << c.name;
        sim->HoldReplies(false);
        QElapsedTimer clock;
        clock.start();
        // The card answers the greeting on the worker; the answer waits in the event queue.
        while (stack.CardWorker()->Backlog() > 0 && clock.elapsed() < 5000) QThread::msleep(5);
        ASSERT_EQ(stack.CardWorker()->Backlog(), 0) << c.name;
        sim->SetReplyLatency(std::chrono::milliseconds(1));
        c.overtake(stack, *sim);

        ASSERT_TRUE(WaitFor([&] { return !ws.IsSessionRequestInFlight(); })) << c.name;
        QCoreApplication::processEvents();
        EXPECT_EQ(answers, c.answers) << c.name;
        EXPECT_EQ(ws.IsSynchronised(), c.synchronised) << c.name;
        int opens = 0;
        // Counts the CMD_SESSION frames whose payload byte is 1, that is, greetings and state
        // reads.
        for (const Frame& f : sim->FramesFromHost(CMD_SESSION)) opens += f[kPayloadOffset] == 1;
        EXPECT_EQ(opens, c.opens) << c.name;
    }
}

}  // namespace
}  // namespace k9::test
