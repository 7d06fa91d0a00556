// The recorder strip end to end: the main window's layout, the simulated card behind the workspace,
// and the PulseAudio null sink of tools/test ("k9_null", recorded back through "k9_mic").
#include <QDBusConnection>
#include <QDBusMessage>
#include <QFileInfo>
#include <QMouseEvent>
#include <QProcess>

#include "core/base/Settings.h"
#include "core/device/DeviceCommands.h"
#include "core/device/ICommDeviceMgmt.h"
#include "gui/pages/PageRig.h"
#include "platform/LogindSleepWatcher.h"
#include "platform/Mp3Stream.h"
#include "platform/PulseAudioEngine.h"
#include "support/ToneMp3.h"
#include "ui/controls/NvProgressEX.h"
#include "ui/controls/NvSlider.h"
#include "ui/pages/EventHandlerRecord.h"

namespace k9::test {
namespace {

class RecordPage : public PageRig {
  protected:
    void SetUp() override {
        PageRig::SetUp();
        // Settings are loaded before StartRecorder because Init receives a pointer to them, and
        // the restart test reads the last record time back from them.
        ASSERT_TRUE(m_settings.Load(m_dir.filePath(QStringLiteral("NVK9MAXCFG.db"))));
        StartRecorder();
    }

    void TearDown() override {
        // The recorder is destroyed before the rig tears down, so it never outlives the workspace,
        // main widget and card stack it was linked to.
        m_rec.reset();
        PageRig::TearDown();
    }

    // Builds a fresh strip and hands it its links. It can be called again: PutRecording and the
    // restart test rely on that so a new strip finds the temporary recording already on disk.
    void StartRecorder() {
        m_rec = std::make_unique<CEventHandlerRecord>();
        CEventHandlerRecord::Links links;
        links.workSpace = m_ws;
        links.settings = &m_settings;
        links.dataFolder = m_dir.path();
        // A missing device manager counts as disconnected instead of being dereferenced.
        links.isCardConnected = [this] {
            return m_stack->DeviceMgmt() && m_stack->DeviceMgmt()->IsConnected();
        };
        // Disconnects first and then tells the workspace the device changed, so the workspace
        // follows the card. SessionEndStopsClosesAndDisconnects checks both effects.
        links.disconnectCard = [this] {
            m_stack->DeviceMgmt()->Disconnect();
            m_ws->OnDeviceChanged(true);
        };
        // Capture and playback use the PulseAudio factory, so the sound tests really go through
        // the sound server.
        links.engines = PulseAudioEngine::Create;
        m_rec->Init(m_main.get(), std::move(links));
    }

    // Each lookup casts by object name without a check, so a missing or renamed widget gives null
    // and the dereference in the caller fails.
    QAbstractButton* Btn(const char* name) const { return qobject_cast<QAbstractButton*>(Named(name)); }
    QString Label(const char* name) const { return qobject_cast<QLabel*>(Named(name))->text(); }
    ui::NvSlider* Slider() const { return qobject_cast<ui::NvSlider*>(Named("slider_play_progress")); }
    int MeterValue() const { return qobject_cast<ui::NvProgressEX*>(Named("channel_volume"))->Value(); }
    QString Temp() const { return m_rec->TempPath(); }
    // The predicate never holds, so WaitFor always runs for the whole ms.
    static void Pause(int ms) {
        WaitFor([] { return false; }, ms);
    }
    // True once the strip reports kIdle within ms.
    bool WaitIdle(int ms) {
        return WaitFor([&] { return m_rec->DisplayState() == CEventHandlerRecord::State::kIdle; }, ms);
    }

    // The temporary recording made of a generated clip (padded with zero bytes to `size` when asked).
    void PutRecording(const QByteArray& mp3, qint64 size = 0) {
        // Padding example: a clip of N bytes with size 20480000 gets 20480000 - N zero bytes
        // appended. A size of 0, or one below the clip's length, leaves the clip as it is.
        QByteArray data = mp3;
        if (size > data.size()) data.append(QByteArray(size - data.size(), '\0'));
        ASSERT_TRUE(k9test::WriteFile(Temp(), data));
        // A new start of the strip, which enables playback for the file it finds.
        m_rec.reset();
        StartRecorder();
    }

    // The session frames (0x90) the card received: byte 4 is 1 to open, 0 to close.
    std::vector<int> SessionFrames() const {
        // Byte 4 of each CMD_SESSION frame, in the order sent, so {0, 1} reads as a close followed
        // by an open.
        std::vector<int> kinds;
        for (const Frame& f : m_sim->FramesFromHost(CMD_SESSION)) kinds.push_back(f[4]);
        return kinds;
    }

    // Declared before m_rec, so it is destroyed after the recorder that holds a pointer to it.
    CSettings m_settings;
    std::unique_ptr<CEventHandlerRecord> m_rec;
};

// Fails instead of skipping when no sound server runs, so a run outside tools/test reports the
// missing server rather than passing silently.
class RecordPageWithSound : public RecordPage {
  protected:
    void SetUp() override {
        if (!k9test::SoundServerRunning()) GTEST_FAIL() << "no sound server: run through tools/test";
        RecordPage::SetUp();
    }
};

// With no temporary recording, playback, save and the slider all start disabled. A direct OnSave
// still answers with a 3000 ms tip.
TEST_F(RecordPage, WithoutARecordingPlaybackIsOffAndSaveSaysSo) {
    EXPECT_FALSE(Btn("btn_record_playback")->isEnabled());
    EXPECT_FALSE(Btn("btn_record_save")->isEnabled());
    EXPECT_FALSE(Slider()->isEnabled());
    m_rec->OnSave();
    EXPECT_EQ(TipText(), QString::fromUtf8("您尚未录音，请先进行录音！"));
    EXPECT_EQ(ui::CTipWnd::Current()->DurationMs(), 3000);
}

TEST_F(RecordPage, LastRecordTimeIsKeptAcrossARestart) {
    PutRecording(k9test::ToneMp3(0.2));
    // The label is set directly so Uninit has a known value to persist.
    qobject_cast<QLabel*>(Named("txt_record_time"))->setText(QStringLiteral("00:00:42"));
    m_rec->Uninit();
    EXPECT_EQ(m_settings.ReadLastRecordTime(), QStringLiteral("00:00:42"));

    // The strip goes first, then the main widget is rebuilt from an empty layout, so the label can
    // only show 00:00:42 if it came back from the settings.
    m_rec.reset();
    m_main.reset();
    m_main = std::make_unique<QWidget>();
    CMainWndLayout::Build(m_main.get());
    StartRecorder();
    EXPECT_EQ(Label("txt_record_time"), QStringLiteral("00:00:42"));
    // Playback and save come back enabled because the recording written by PutRecording is still
    // on disk.
    EXPECT_TRUE(Btn("btn_record_playback")->isEnabled());
    EXPECT_TRUE(Btn("btn_record_save")->isEnabled());
}

TEST_F(RecordPage, SaveCopiesTheRecordingOrSaysWhyNot) {
    const QByteArray clip = k9test::ToneMp3(0.3);
    PutRecording(clip);
    EXPECT_TRUE(Btn("btn_record_save")->isEnabled());
    // A success shows its tip for 2000 ms and a failure for 3000 ms.
    struct Case {
        QString target;
        const char* tip;
        bool saved;
    } cases[] = {
        {m_dir.filePath("saved.mp3"), "录音保存成功！", true},
        {m_dir.filePath("saved.mp3"), "录音保存成功！", true},  // over an existing file
        {m_dir.filePath("no/such/folder/saved.mp3"), "保存失败，请尝试保存到其他路径！", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target.toStdString());
        // Save is re-enabled on each round because a successful save disables it, and click() does
        // nothing on a disabled button.
        Btn("btn_record_save")->setEnabled(true);
        m_rec->SetSavePathChooser([&](QWidget*) { return c.target; });
        Btn("btn_record_save")->click();
        EXPECT_EQ(TipText(), QString::fromUtf8(c.tip));
        EXPECT_EQ(ui::CTipWnd::Current()->DurationMs(), c.saved ? 2000 : 3000);
        EXPECT_EQ(!Btn("btn_record_save")->isEnabled(), c.saved);
        QFile saved(c.target);
        // The saved file must match the clip byte for byte. For the missing folder the open fails,
        // so the whole expression is false, as expected.
        EXPECT_EQ(saved.open(QIODevice::ReadOnly) && saved.readAll() == clip, c.saved);
        // Saving copies rather than moves: the temporary recording survives every case.
        EXPECT_TRUE(QFile::exists(Temp()));
    }
    // A cancelled dialog does nothing.
    if (ui::CTipWnd* tip = ui::CTipWnd::Current()) delete tip;
    // An empty path is how the chooser reports a cancelled dialog.
    m_rec->SetSavePathChooser([](QWidget*) { return QString(); });
    m_rec->OnSave();
    EXPECT_EQ(TipText(), QString());
}

TEST_F(RecordPageWithSound, ThreeSecondsOfToneRecordAndPlayBack) {
    // A second session plays a 6 s tone into "K9", which the strip records back. The tone is twice
    // the 3 s recording, so it cannot run out during capture.
    AudioSession source(PulseAudioEngine::Create);
    const QString tone = m_dir.filePath("source.mp3");
    ASSERT_TRUE(k9test::WriteFile(tone, k9test::ToneMp3(6.0)));
    ASSERT_TRUE(source.PlayFile("K9", tone));
    ASSERT_TRUE(source.Player()->Start());
    Pause(200);

    Btn("btn_record")->click();
    // The tip text is printed on failure because the strip reports engine errors there.
    ASSERT_EQ(m_rec->DisplayState(), CEventHandlerRecord::State::kRecording) << TipText().toStdString();
    EXPECT_TRUE(Btn("btn_record")->isChecked());
    EXPECT_FALSE(Btn("btn_record_playback")->isEnabled());
    EXPECT_FALSE(Btn("btn_record_save")->isEnabled());
    // Stop once three seconds have been recorded, as a user watching the time would.
    int meterPeak = 0;
    // Polls the capture status until 3000 ms have been recorded, keeping the meter's highest
    // reading. A missing capture or a failed status read keeps waiting, up to 10 s.
    ASSERT_TRUE(WaitFor(
        [&] {
            meterPeak = std::max(meterPeak, MeterValue());
            AudioStatus status;
            return m_rec->Session().Capture() && m_rec->Session().Capture()->GetStatus(status) &&
                   status.elapsed >= 3000;
        },
        10000));
    m_rec->OnSave();
    // Save during recording is refused with a tip, and recording carries on.
    EXPECT_EQ(TipText(), QString::fromUtf8("录音正在进行中，请先停止录音！"));
    EXPECT_EQ(m_rec->DisplayState(), CEventHandlerRecord::State::kRecording);
    Btn("btn_record")->click();
    EXPECT_EQ(m_rec->DisplayState(), CEventHandlerRecord::State::kIdle);
    EXPECT_FALSE(Btn("btn_record")->isChecked());
    EXPECT_GT(meterPeak, 20);
    source.Release();

    QFile file(Temp());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    Mp3Stream mp3;
    QString error;
    ASSERT_TRUE(mp3.Load(file.readAll(), error)) << error.toStdString();
    // Length is samples divided by rate; for example, 132300 samples at 44100 Hz gives 3.0 s,
    // inside the 0.2 s tolerance.
    EXPECT_NEAR(double(mp3.TotalSamples()) / mp3.SampleRate(), 3.0, 0.2);
    std::vector<int16_t> pcm;
    int peak = 0;
    // Decodes every frame, keeping the largest absolute sample. Above 8000 means the tone was
    // captured rather than silence.
    while (mp3.DecodeNext(pcm)) {
        for (int16_t s : pcm) peak = std::max(peak, std::abs(int(s)));
        pcm.clear();
    }
    EXPECT_GT(peak, 8000);

    Btn("btn_record_playback")->click();
    ASSERT_EQ(m_rec->DisplayState(), CEventHandlerRecord::State::kPlaying) << TipText().toStdString();
    // The record time shows whole seconds, and the slider's maximum is that length in seconds: 3
    // here.
    EXPECT_EQ(Label("txt_record_time"), QStringLiteral("00:00:03"));
    EXPECT_EQ(Slider()->maximum(), 3);
    EXPECT_TRUE(Btn("btn_record_playback")->isChecked());
    int furthest = 0;
    QString shown;
    ASSERT_TRUE(WaitFor(  // the end of playback returns the strip to idle
        [&] {
            // Keeps the play-time label shown at the furthest slider position, so it can be
            // compared once playback ends.
            if (Slider()->value() > furthest) {
                furthest = Slider()->value();
                shown = Label("txt_play_time");
            }
            return m_rec->DisplayState() == CEventHandlerRecord::State::kIdle;
        },
        10000));
    EXPECT_GE(furthest, 1);
    // For example, furthest 2 must have shown "00:00:02".
    EXPECT_EQ(shown, QString::asprintf("00:00:%02d", furthest));
    EXPECT_FALSE(Btn("btn_record_playback")->isChecked());
    EXPECT_EQ(Label("txt_play_time"), QStringLiteral("00:00:00"));
}

TEST_F(RecordPageWithSound, SeventyFiveSecondsShowTheirLengthAndRange) {
    // A 75 s mono tone at 16000 Hz: 75 s formats as 00:01:15, and the slider range becomes 0..75.
    PutRecording(k9test::ToneMp3(75.0, 16000, 1));
    Btn("btn_record_playback")->click();
    ASSERT_EQ(m_rec->DisplayState(), CEventHandlerRecord::State::kPlaying) << TipText().toStdString();
    EXPECT_EQ(Label("txt_record_time"), QStringLiteral("00:01:15"));
    EXPECT_EQ(Slider()->minimum(), 0);
    EXPECT_EQ(Slider()->maximum(), 75);
    EXPECT_TRUE(Slider()->isEnabled());

    // Dragging stops the position updates; letting go seeks there.
    const QPointF at(2, 8);
    QMouseEvent press(QEvent::MouseButtonPress, at, Slider()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // A left press starts the drag. While the drag lasts, the value set to 70 must survive 500 ms
    // of playback.
    QCoreApplication::sendEvent(Slider(), &press);
    Slider()->setValue(70);
    Pause(500);
    EXPECT_EQ(Slider()->value(), 70);
    QMouseEvent release(QEvent::MouseButtonRelease, at, Slider()->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Slider(), &release);
    AudioStatus status;
    ASSERT_TRUE(
        WaitFor([&] { return m_rec->Session().Player()->GetStatus(status) && status.position >= 69000; }));
    // Comparing strings works because the label has a fixed-width, zero-padded HH:MM:SS form.
    ASSERT_TRUE(WaitFor([&] { return Label("txt_play_time") >= QStringLiteral("00:01:10"); }, 2000));
    EXPECT_GE(Slider()->value(), 70);

    Btn("btn_record_playback")->click();
    EXPECT_EQ(m_rec->DisplayState(), CEventHandlerRecord::State::kIdle);
    // Stopping playback releases the player rather than pausing it.
    EXPECT_EQ(m_rec->Session().Player(), nullptr);
}

// 20480000 bytes is the boundary. A file of exactly that size opens directly; one byte more opens
// on the loading thread, and the loading and display windows stay up until playback starts.
TEST_F(RecordPageWithSound, LongRecordingsOpenOnTheLoadingThread) {
    const QByteArray clip = k9test::ToneMp3(1.0);
    struct Case {
        qint64 size;
        bool onThread;
    } cases[] = {{20480000, false}, {20480001, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        PutRecording(clip, c.size);
        ASSERT_EQ(QFileInfo(Temp()).size(), c.size);
        Btn("btn_record_playback")->click();
        // Straight after the click, a direct load has already finished, while a threaded one is
        // still running.
        EXPECT_EQ(m_rec->IsLoading(), c.onThread);
        EXPECT_EQ(Shown("loading"), c.onThread);
        EXPECT_EQ(Shown("record_display_wnd"), c.onThread);
        ASSERT_TRUE(
            WaitFor([&] { return m_rec->DisplayState() == CEventHandlerRecord::State::kPlaying; }, 10000))
            << TipText().toStdString();
        EXPECT_FALSE(m_rec->IsLoading());
        EXPECT_FALSE(Shown("loading"));
        EXPECT_FALSE(Shown("record_display_wnd"));
        Btn("btn_record_playback")->click();
        EXPECT_EQ(m_rec->DisplayState(), CEventHandlerRecord::State::kIdle);
    }
}

TEST_F(RecordPageWithSound, UnreadableRecordingShowsTheEngineError) {
    // 950 bytes of text that is not MP3: playback is refused, the engine's error is shown for 3000
    // ms, and the button stays unchecked.
    PutRecording(QByteArray("not a sound at all\n").repeated(50));
    Btn("btn_record_playback")->click();
    EXPECT_EQ(m_rec->DisplayState(), CEventHandlerRecord::State::kIdle);
    EXPECT_TRUE(TipText().contains(QString::fromUtf8("不是有效的MP3音频"))) << TipText().toStdString();
    EXPECT_EQ(ui::CTipWnd::Current()->DurationMs(), 3000);
    EXPECT_FALSE(Btn("btn_record_playback")->isChecked());
}

TEST_F(RecordPageWithSound, RecordingDuringPlaybackStopsItAndReplacesTheFile) {
    const QByteArray old = k9test::ToneMp3(3.0);
    PutRecording(old);
    Btn("btn_record_playback")->click();
    ASSERT_EQ(m_rec->DisplayState(), CEventHandlerRecord::State::kPlaying);
    Pause(200);
    // Recording while playing stops the playback and releases its player before capture starts.
    Btn("btn_record")->click();
    EXPECT_EQ(m_rec->DisplayState(), CEventHandlerRecord::State::kRecording);
    EXPECT_EQ(m_rec->Session().Player(), nullptr);
    EXPECT_FALSE(Btn("btn_record_playback")->isChecked());
    Pause(500);
    Btn("btn_record")->click();
    QFile file(Temp());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The new capture has overwritten the old clip in the temporary file.
    EXPECT_NE(file.readAll(), old);
    // The extra 300 ms lets any end-of-playback event from the stopped player arrive. The state
    // must still be idle afterwards.
    Pause(300);
    EXPECT_EQ(m_rec->DisplayState(), CEventHandlerRecord::State::kIdle);  // no late end-of-playback
}

TEST_F(RecordPageWithSound, UnpluggingTheCardStopsEverything) {
    Btn("btn_record")->click();
    ASSERT_EQ(m_rec->DisplayState(), CEventHandlerRecord::State::kRecording);
    // Pulling the card while recording must release capture and uncheck the button within 3 s.
    m_sim->UnplugNow();
    ASSERT_TRUE(WaitIdle(3000));
    EXPECT_EQ(m_rec->Session().Capture(), nullptr);
    EXPECT_FALSE(Btn("btn_record")->isChecked());
    EXPECT_TRUE(Btn("btn_record_playback")->isEnabled());  // the cut recording is kept
}

// A private bus stands in for the system bus; a second connection plays logind.
class RecordPageSleep : public RecordPage {
  protected:
    void SetUp() override {
        RecordPage::SetUp();
        // The daemon listens on a unix socket in the temporary folder, and --print-address=1 makes
        // its first stdout line the address to connect to.
        m_daemon.start(
            QStringLiteral("dbus-daemon"),
            {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1"),
             QStringLiteral("--address=unix:tmpdir=") + m_dir.path()});
        ASSERT_TRUE(m_daemon.waitForStarted(5000));
        // Polls in 10 ms reads for up to 5 s until that first line is available.
        ASSERT_TRUE(WaitFor([&] { return m_daemon.canReadLine() || m_daemon.waitForReadyRead(10); }, 5000));
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        ASSERT_FALSE(m_address.isEmpty());
    }
    void TearDown() override {
        // Both named connections are dropped before the daemon is terminated.
        QDBusConnection::disconnectFromBus(QStringLiteral("k9-test-panel"));
        QDBusConnection::disconnectFromBus(QStringLiteral("k9-test-logind"));
        m_daemon.terminate();
        m_daemon.waitForFinished(3000);
        RecordPage::TearDown();
    }
    QProcess m_daemon;
    QString m_address;
};

TEST_F(RecordPageSleep, PrepareForSleepClosesAndReopensTheCardSession) {
    QDBusConnection panelBus = QDBusConnection::connectToBus(m_address, QStringLiteral("k9-test-panel"));
    // The second connection owns LogindSleepWatcher::kService, so the signals it sends come from
    // the name the watcher listens to.
    QDBusConnection logind = QDBusConnection::connectToBus(m_address, QStringLiteral("k9-test-logind"));
    ASSERT_TRUE(panelBus.isConnected());
    ASSERT_TRUE(logind.registerService(QString::fromLatin1(LogindSleepWatcher::kService)));
    LogindSleepWatcher watcher(panelBus);
    ASSERT_TRUE(watcher.IsWatching());
    QObject::connect(&watcher, &LogindSleepWatcher::SleepComing, [this] { m_rec->OnPowerSuspend(); });
    QObject::connect(&watcher, &LogindSleepWatcher::Resumed, [this] { m_rec->OnPowerResume(); });
    int deviceChanged = 0;
    QObject subscriber;
    // Counts EventDeviceChanged notifications. The subscriber object scopes the subscription to
    // this test.
    NotifyCenter::Instance().Subscribe<EventDeviceChanged>(
        &subscriber, [&](const EventDeviceChanged&) { ++deviceChanged; });
    ASSERT_TRUE(m_ws->IsSynchronised());

    auto emitSleep = [&](bool sleeping) {
        QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(LogindSleepWatcher::kPath),
                                                         QString::fromLatin1(LogindSleepWatcher::kInterface),
                                                         QStringLiteral("PrepareForSleep"));
        signal << sleeping;
        ASSERT_TRUE(logind.send(signal));
    };
    // Traffic is cleared so SessionFrames sees only frames sent from here on.
    m_sim->ClearTraffic();
    // Sleep must close the card session (frame 0), drop synchronisation, raise one device change
    // and leave the strip idle.
    emitSleep(true);
    ASSERT_TRUE(WaitFor([&] { return !m_ws->IsSynchronised(); }));
    EXPECT_EQ(SessionFrames(), std::vector<int>{0});
    ASSERT_TRUE(WaitFor([&] { return deviceChanged >= 1; }));
    EXPECT_EQ(m_rec->DisplayState(), CEventHandlerRecord::State::kIdle);

    // Resume adds the open frame, giving {0, 1}, and raises a second device change.
    emitSleep(false);
    ASSERT_TRUE(WaitFor([&] { return m_ws->IsSynchronised(); }));
    EXPECT_EQ(SessionFrames(), (std::vector<int>{0, 1}));
    ASSERT_TRUE(WaitFor([&] { return deviceChanged >= 2; }));
}

TEST_F(RecordPageSleep, SignalsFromAnyoneButLogindAreIgnored) {
    QDBusConnection panelBus = QDBusConnection::connectToBus(m_address, QStringLiteral("k9-test-panel"));
    QDBusConnection other = QDBusConnection::connectToBus(m_address, QStringLiteral("k9-test-logind"));
    LogindSleepWatcher watcher(panelBus);
    bool slept = false;
    QObject::connect(&watcher, &LogindSleepWatcher::SleepComing, [&] { slept = true; });
    QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(LogindSleepWatcher::kPath),
                                                     QString::fromLatin1(LogindSleepWatcher::kInterface),
                                                     QStringLiteral("PrepareForSleep"));
    signal << true;
    m_sim->ClearTraffic();
    // The same signal, sent from a connection that never registered the logind service, must
    // change nothing and send no session frames.
    ASSERT_TRUE(other.send(signal));
    Pause(300);
    EXPECT_FALSE(slept);
    EXPECT_TRUE(m_ws->IsSynchronised());
    EXPECT_TRUE(SessionFrames().empty());
}

TEST_F(RecordPage, SessionEndStopsClosesAndDisconnects) {
    ASSERT_TRUE(m_ws->IsSynchronised());
    // OnQueryEndSession is checked synchronously: by the time it returns, the close frame is sent,
    // the card is disconnected and the workspace is no longer ready.
    m_rec->OnQueryEndSession();
    EXPECT_EQ(SessionFrames(), std::vector<int>{0});
    EXPECT_FALSE(m_ws->IsSynchronised());
    EXPECT_FALSE(m_stack->DeviceMgmt()->IsConnected());
    EXPECT_FALSE(m_ws->IsReady());
    EXPECT_EQ(m_rec->DisplayState(), CEventHandlerRecord::State::kIdle);
}

}  // namespace
}  // namespace k9::test
