// The control API over the Unix socket: other processes (k9ctl) get and set through the panel,
// subscribers hear the card's knobs, and bad messages get an error while the connection goes on.
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QLocalServer>
#include <QSignalSpy>
#include <QTest>

#include "core/device/DeviceCommands.h"
#include "core/model/ParamTable.h"
#include "integration/remote/RemoteFixture.h"

namespace k9 {
namespace {

// Keeps the lines of `text` that start with `prefix`, used here on k9ctl's trace output.
QStringList Lines(const QString& text, const QString& prefix) {
    QStringList out;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (line.startsWith(prefix)) out << line;
    }
    return out;
}

TEST_F(RemoteFixture, K9ctlSetsAndGetsThroughThePanelWithoutOpeningTheCard) {
    // Taken before the run, so any extra open of the card by k9ctl would show up as an increase.
    const int opens = m_sim->OpenCount();
    ProcessResult set =
        RunK9ctl({QStringLiteral("--trace"), QStringLiteral("set"), QStringLiteral("EQ_1=150")});
    ASSERT_EQ(set.code, 0) << set.err.toStdString();
    EXPECT_EQ(set.out, QStringLiteral("15\tEQ_1\t150\t3.0\n"));
    // k9ctl sent no frame of its own: its trace holds none, and the card was not opened again.
    EXPECT_TRUE(Lines(set.err, QStringLiteral("> ")).isEmpty()) << set.err.toStdString();
    // The trace names the control socket, showing that k9ctl went through the panel.
    EXPECT_TRUE(set.err.contains(QStringLiteral("control socket")));
    EXPECT_EQ(m_sim->OpenCount(), opens);
    // The panel's own link carried the change to the card.
    ASSERT_TRUE(test::WaitFor([&] { return m_sim->GetParam(15) == 150; }));
    // The change reached the card as a set-effect-params frame on the panel's own link, and the
    // panel's workspace holds the new value.
    EXPECT_FALSE(m_sim->FramesFromHost(CMD_SET_EFFECT_PARAMS).empty());
    EXPECT_EQ(Ws().Value(15), 150);

    // The parameters are asked for by name, including a non-ASCII name. The reply lists them in
    // request order, so the second entry is the one with id 0.
    ProcessResult get = RunK9ctl({QStringLiteral("--json"), QStringLiteral("get"), QStringLiteral("EQ_1"),
                                  QStringLiteral("话筒音量")});
    ASSERT_EQ(get.code, 0) << get.err.toStdString();
    const QJsonArray params =
        QJsonDocument::fromJson(get.out.toUtf8()).object()[QStringLiteral("parameters")].toArray();
    ASSERT_EQ(params.size(), 2);
    // Compares the whole object, so no extra or missing keys pass.
    EXPECT_EQ(params[0].toObject(), (QJsonObject{{QStringLiteral("id"), 15},
                                                 {QStringLiteral("name"), QStringLiteral("EQ_1")},
                                                 {QStringLiteral("raw"), 150},
                                                 {QStringLiteral("display"), QStringLiteral("3.0")}}));
    EXPECT_EQ(params[1].toObject()[QStringLiteral("id")].toInt(), 0);
}

TEST_F(RemoteFixture, K9ctlJsonOutputIsTheSameThroughThePanel) {
    // The same card state on both sides: a fresh simulated card behind k9ctl's own session.
    const QStringList args{QStringLiteral("--json"), QStringLiteral("get"), QStringLiteral("0"),
                           QStringLiteral("15"), QStringLiteral("34")};
    // Once through the running panel and once with --simulate on a fresh card; both must print the
    // same JSON byte for byte.
    ProcessResult viaPanel = RunK9ctl(args);
    ProcessResult direct = RunK9ctl(QStringList{QStringLiteral("--simulate")} + args);
    ASSERT_EQ(viaPanel.code, 0) << viaPanel.err.toStdString();
    ASSERT_EQ(direct.code, 0) << direct.err.toStdString();
    EXPECT_EQ(viaPanel.out, direct.out);

    ProcessResult effect =
        RunK9ctl({QStringLiteral("--json"), QStringLiteral("effect"), QStringLiteral("3")});
    ASSERT_EQ(effect.code, 0) << effect.err.toStdString();
    const QJsonObject done = QJsonDocument::fromJson(effect.out.toUtf8()).object();
    EXPECT_EQ(done[QStringLiteral("result")].toString(), QStringLiteral("ok"));
    EXPECT_EQ(done[QStringLiteral("effectNumber")].toInt(), 3);
}

TEST_F(RemoteFixture, AChangeTheCardDoesNotTakeFailsThroughThePanelToo) {
    // The API waits 800 ms for the card, and the simulator drops its next 1000 replies, so the set
    // is never confirmed. Replies are turned back on at the end.
    m_api->SetCardWaitMs(800);
    m_sim->DropReplies(1000);
    ProcessResult r = RunK9ctl({QStringLiteral("set"), QStringLiteral("话筒音量=2")});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("the card did not accept the change"))) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty());
    m_sim->DropReplies(0);
}

// reset-card-effect is refused while the panel runs, and k9ctl must not fall back to opening the
// card itself.
TEST_F(RemoteFixture, K9ctlCommandsThePanelDoesNotOfferFailWithoutTouchingTheCard) {
    const int opens = m_sim->OpenCount();
    ProcessResult r = RunK9ctl({QStringLiteral("reset-card-effect"), QStringLiteral("9")});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("k9panel is running"))) << r.err.toStdString();
    EXPECT_EQ(m_sim->OpenCount(), opens);
}

// A knob turned on the simulated card sets parameter 0 to raw 3. The event may carry several
// parameters, so the loop looks for id 0.
TEST_F(RemoteFixture, AKnobTurnedOnTheCardReachesSubscribers) {
    LineClient c;
    ASSERT_TRUE(c.Connect());
    c.Send({{QStringLiteral("id"), 1},
            {QStringLiteral("cmd"), QStringLiteral("subscribe")},
            {QStringLiteral("events"), QJsonArray{QStringLiteral("params")}}});
    EXPECT_TRUE(c.Reply(1)[QStringLiteral("ok")].toBool());
    m_sim->TurnKnob(0, 3);
    // Next skips anything that is not an event, such as late replies.
    const QJsonObject event = c.Next([](const QJsonObject& o) { return o.contains(QLatin1String("event")); });
    ASSERT_EQ(event[QStringLiteral("event")].toString(), QStringLiteral("params"));
    bool seen = false;
    for (const QJsonValue& v : event[QStringLiteral("parameters")].toArray()) {
        if (v.toObject()[QStringLiteral("id")].toInt() == 0) {
            seen = true;
            EXPECT_EQ(v.toObject()[QStringLiteral("raw")].toInt(), 3);
        }
    }
    EXPECT_TRUE(seen);
}

// The listener subscribes without an events list and still gets params events. The setter names a
// parameter and gives display 42, which is expected to reach the listener as raw 42 and the card
// as parameter 36.
TEST_F(RemoteFixture, ASetFromOneClientIsAnEventForAnother) {
    LineClient listener, setter;
    ASSERT_TRUE(listener.Connect() && setter.Connect());
    listener.Send({{QStringLiteral("id"), 1}, {QStringLiteral("cmd"), QStringLiteral("subscribe")}});
    ASSERT_TRUE(listener.Reply(1)[QStringLiteral("ok")].toBool());
    setter.Send({{QStringLiteral("id"), 7},
                 {QStringLiteral("cmd"), QStringLiteral("set")},
                 {QStringLiteral("param"), QStringLiteral("混响音量")},
                 {QStringLiteral("display"), 42}});
    const QJsonObject reply = setter.Reply(7);
    ASSERT_TRUE(reply[QStringLiteral("ok")].toBool()) << QJsonDocument(reply).toJson().constData();
    const QJsonObject event = listener.Next([](const QJsonObject& o) {
        return o[QStringLiteral("event")].toString() == QLatin1String("params");
    });
    EXPECT_EQ(event[QStringLiteral("parameters")].toArray()[0].toObject()[QStringLiteral("raw")].toInt(), 42);
    EXPECT_TRUE(test::WaitFor([&] { return m_sim->GetParam(36) == 42; }));
}

TEST_F(RemoteFixture, LevelsReachSubscribersAtMostTenTimesASecond) {
    LineClient c;
    ASSERT_TRUE(c.Connect());
    c.Send({{QStringLiteral("id"), 1},
            {QStringLiteral("cmd"), QStringLiteral("subscribe")},
            {QStringLiteral("events"), QJsonArray{QStringLiteral("levels")}}});
    ASSERT_TRUE(c.Reply(1)[QStringLiteral("ok")].toBool());
    // Values that each level event should carry.
    m_sim->SetLevels(5, 7);
    m_sim->SetLevelReportInterval(5);  // 200 reports a second from the card
    QElapsedTimer clock;
    clock.start();
    int levels = 0;
    QJsonObject last;
    // Polls in 50 ms steps, so the loop ends close to one second. At ten events a second, with one
    // more at the edge of the window, at most 11 may arrive, and at least 3 must.
    while (clock.elapsed() < 1000) {
        const QJsonObject e =
            c.Next([](const QJsonObject& o) { return o.contains(QLatin1String("event")); }, 50);
        if (!e.isEmpty()) {
            ++levels;
            last = e;
        }
    }
    // Stops the card's level reports so they do not run on after the test.
    m_sim->SetLevelReportInterval(0);
    EXPECT_GE(levels, 3);
    EXPECT_LE(levels, 11);
    EXPECT_EQ(last[QStringLiteral("mic")].toInt(), 5);
    EXPECT_EQ(last[QStringLiteral("accomp")].toInt(), 7);
}

TEST_F(RemoteFixture, LevelEventsAreMadeOnlyWhileAClientWantsThem) {
    // The spy counts the events the API makes, not only those delivered, so it can show that none
    // are made without a subscriber.
    QSignalSpy events(m_api.get(), &CRemoteApi::EventReady);
    // Counts the "levels" events since the previous call and clears the spy, so each call sees
    // only new events.
    auto levelEvents = [&] {
        int n = 0;
        for (const QList<QVariant>& e : std::as_const(events))
            n += e[0].toString() == QLatin1String("levels");
        events.clear();
        return n;
    };
    LineClient c;
    ASSERT_TRUE(c.Connect());
    m_sim->SetLevels(4, 6);
    m_sim->SetLevelReportInterval(20);
    QTest::qWait(300);
    EXPECT_EQ(levelEvents(), 0);  // connected, but nobody asked for levels
    c.Send({{QStringLiteral("id"), 1},
            {QStringLiteral("cmd"), QStringLiteral("subscribe")},
            {QStringLiteral("events"), QJsonArray{QStringLiteral("levels")}}});
    ASSERT_TRUE(c.Reply(1)[QStringLiteral("ok")].toBool());
    int afterSubscribing = 0;
    // Accumulated across polls, because each call to levelEvents clears what it counted.
    EXPECT_TRUE(test::WaitFor([&] { return (afterSubscribing += levelEvents()) > 0; }));
    c.Send({{QStringLiteral("id"), 2},
            {QStringLiteral("cmd"), QStringLiteral("unsubscribe")},
            {QStringLiteral("events"), QJsonArray{QStringLiteral("levels")}}});
    ASSERT_TRUE(c.Reply(2)[QStringLiteral("ok")].toBool());
    QTest::qWait(150);  // a level event already on its way may still come
    // Discards anything counted in that grace period.
    levelEvents();
    QTest::qWait(300);
    EXPECT_EQ(levelEvents(), 0);
    m_sim->SetLevelReportInterval(0);
}

// A raw line sent to the socket and the error code its reply must carry.
struct BadMessage {
    const char* name;
    QByteArray bytes;
    const char* code;
};

TEST_F(RemoteFixture, BadMessagesGetAnErrorAndTheConnectionGoesOn) {
    const BadMessage cases[] = {
        {"garbage", "{\"cmd\": get!!\n", "bad-json"},
        {"not an object", "[1,2,3]\n", "bad-request"},
        {"no command", "{\"id\": 3}\n", "bad-request"},
        {"unknown command", "{\"cmd\": \"format-disk\"}\n", "unknown-command"},
        {"unknown parameter", "{\"cmd\": \"get\", \"params\": [\"nope\"]}\n", "unknown-parameter"},
        {"out of range", "{\"cmd\": \"set\", \"param\": 0, \"raw\": 10}\n", "out-of-range"},
        {"not an integer", "{\"cmd\": \"set\", \"param\": 0, \"raw\": 1.5}\n", "out-of-range"},
        {"effect out of range", "{\"cmd\": \"effect\", \"n\": 12}\n", "out-of-range"},
        {"ten megabytes", QByteArray(10 * 1024 * 1024, 'x') + '\n', "too-large"},
        {"pad without pads", "{\"cmd\": \"pad-play\", \"pad\": 0}\n", "unavailable"},
    };
    LineClient c;
    ASSERT_TRUE(c.Connect());
    // The bad messages carry no id, so their replies are caught by AnyReply; the follow-up gets
    // start at id 101.
    int id = 100;
    for (const BadMessage& bad : cases) {
        SCOPED_TRACE(bad.name);
        c.Write(bad.bytes);
        const QJsonObject reply = c.AnyReply();
        // Defaults to true so a reply without "ok" counts as a failure.
        EXPECT_FALSE(reply[QStringLiteral("ok")].toBool(true));
        EXPECT_EQ(reply[QStringLiteral("error")].toObject()[QStringLiteral("code")].toString(),
                  QLatin1String(bad.code));
        // A valid get after each bad message must still be answered, which shows the connection
        // survived.
        c.Send({{QStringLiteral("id"), ++id},
                {QStringLiteral("cmd"), QStringLiteral("get")},
                {QStringLiteral("params"), QJsonArray{0}}});
        EXPECT_TRUE(c.Reply(id)[QStringLiteral("ok")].toBool());
    }
    // None of the set cases reached the card: its parameter 0 still matches the panel's value.
    EXPECT_EQ(m_sim->GetParam(0), Ws().Value(0));  // nothing reached the card
}

// A burst of 5 and a refill of 1 a second. Twenty requests sent at once allow at most the burst
// plus one refill to succeed, and every request must still get a reply, either ok or rate-limited.
TEST_F(RemoteFixture, AFloodIsSlowedDown) {
    CRemoteServer::Limits limits;
    limits.burst = 5;
    limits.perSecond = 1;
    m_server->SetLimits(limits);
    LineClient c;
    ASSERT_TRUE(c.Connect());
    QByteArray flood;
    for (int i = 1; i <= 20; ++i)
        flood += "{\"id\": " + QByteArray::number(i) + ", \"cmd\": \"get\", \"params\": [0]}\n";
    c.Write(flood);
    int ok = 0, limited = 0;
    for (int i = 0; i < 20; ++i) {
        const QJsonObject r = c.AnyReply();
        if (r[QStringLiteral("ok")].toBool()) ++ok;
        if (r[QStringLiteral("error")].toObject()[QStringLiteral("code")].toString() ==
            QLatin1String("rate-limited"))
            ++limited;
    }
    EXPECT_LE(ok, 6);
    EXPECT_EQ(ok + limited, 20);
}

TEST_F(RemoteFixture, TheSocketIsTheUsersOnlyAndOneServerHoldsIt) {
    const QString path = RemoteSocketPath();
    // The owner can write the socket; group and others can neither read nor write it.
    EXPECT_TRUE(QFile::permissions(path) & QFileDevice::WriteOwner);
    EXPECT_FALSE(QFile::permissions(path) & (QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                             QFileDevice::ReadOther | QFileDevice::WriteOther));
    // A second panel does not take a socket that answers.
    CRemoteServer second(*m_api);
    // A second server must not take the path while the first one answers there.
    EXPECT_FALSE(second.StartSocket(path));
    LineClient c;
    ASSERT_TRUE(c.Connect());
    c.Send({{QStringLiteral("id"), 1}, {QStringLiteral("cmd"), QStringLiteral("info")}});
    const QJsonObject info = c.Reply(1)[QStringLiteral("result")].toObject();
    EXPECT_TRUE(info[QStringLiteral("ready")].toBool());
    // The info reply reports the workspace as ready and the simulated card's firmware version.
    EXPECT_EQ(info[QStringLiteral("firmware")].toString(), QStringLiteral("V3.3"));
}

TEST_F(RemoteFixture, ASocketFileLeftBehindIsReplaced) {
    // Stops the socket and leaves an ordinary file at its path. StartSocket must replace that file
    // and accept clients again.
    m_server->StopSocket();
    const QString path = RemoteSocketPath();
    {
        // Scoped so the file is closed before StartSocket runs.
        QFile stale(path);
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    }
    EXPECT_TRUE(m_server->StartSocket(path));
    LineClient c;
    EXPECT_TRUE(c.Connect());
}

}  // namespace
}  // namespace k9
