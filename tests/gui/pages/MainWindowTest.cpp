// The effects page inside the real main window: the application object on the simulated card,
// its window created by the switcher, and a second start over the same data folder.
#include <QAbstractButton>
#include <QAbstractSlider>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "core/base/Events.h"
#include "core/base/NotifyCenter.h"
#include "core/device/DeviceManager.h"
#include "gui/pages/PageRig.h"
#include "ui/app/DlgDeviceInfo.h"
#include "ui/app/MainApp.h"
#include "ui/app/MainDlg.h"
#include "ui/controls/CTipWnd.h"
#include "ui/controls/SSliderBar.h"
#include "ui/controls/eq/NvEQ.h"
#include "ui/pages/DlgSaveEffect.h"
#include "ui/pages/DlgSavePreset.h"
#include "unit/controls/MouseInput.h"

namespace k9::test {
namespace {

// Counts the paint events of the object it filters.
class PaintCounter : public QObject {
  public:
    explicit PaintCounter(int* paints) : m_paints(paints) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++*m_paints;
        return QObject::eventFilter(watched, event);
    }

  private:
    int* m_paints;
};

class MainWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(m_dataDir.isValid());
        SetAppMessageBoxHook([this](QWidget*, const QString& text) { m_messages << text; });
        Launch();
    }
    void TearDown() override {
        Quit();
        SetAppMessageBoxHook({});
    }

    void Launch() {
        AppOptions options;
        options.simulate = true;
        options.singleInstance = false;
        options.language = QStringLiteral("cn");
        options.dataDir = m_dataDir.path();
        options.prepareSimulator = m_prepareCard;
        m_app = std::make_unique<CMainApp>(options);
        m_launchClock.start();
        ASSERT_TRUE(m_app->InitInstance());
        m_initMs = m_launchClock.elapsed();
        m_app->SetRemovalPauseMs(0);
        ASSERT_TRUE(m_app->StartRun());
        ASSERT_TRUE(
            WaitFor([this] { return m_app->MainDlg() != nullptr; }, 20000));  // slow on a busy machine
        if (!m_waitForCard) return;
        ASSERT_TRUE(WaitFor([this] { return m_app->IsCardReady(); }));  // the state read's answer
        QCoreApplication::processEvents();
        Sim()->ClearTraffic();
    }
    void Quit() {
        if (!m_app) return;
        m_app->EndRun();
        m_app->ExitInstance();
        m_app.reset();
        QCoreApplication::processEvents();
    }
    void Relaunch() {
        Quit();
        Launch();
    }

    CardSimulator* Sim() const { return m_app->Simulator(); }
    QWidget* Window() const { return m_app->MainDlg(); }
    QWidget* Find(int id) const { return ui::FindById(Window(), id); }
    QAbstractButton* Button(int id) const { return qobject_cast<QAbstractButton*>(Find(id)); }
    QWidget* Named(const char* name) const {
        return Window()->findChild<QWidget*>(QString::fromLatin1(name));
    }
    bool Shown(const char* name) const { return Named(name) && !Named(name)->isHidden(); }
    QString Text(int id) const { return Find(id)->property("text").toString(); }
    bool CardGot(uint8_t cmd, int id, int value) const {
        for (const Frame& f : Sim()->FramesFromHost(cmd)) {
            for (const ParamValue& v : ReadTriples(f.data(), 4, 5)) {
                if (v.id == id && v.value == value) return true;
            }
        }
        return false;
    }
    void UserMoves(int id, int value) {
        auto* slider = qobject_cast<QAbstractSlider*>(Find(id));
        ASSERT_NE(slider, nullptr);
        slider->setValue(value);
        if (auto* bar = qobject_cast<ui::SSliderBar*>(slider)) Q_EMIT bar->EventSliderPos(value);
    }

    QTemporaryDir m_dataDir;
    std::unique_ptr<CMainApp> m_app;
    QStringList m_messages;
    // Set before SetUp: how the simulated card starts, and whether Launch waits for its state.
    std::function<void(CardSimulator&)> m_prepareCard;
    bool m_waitForCard = true;
    QElapsedTimer m_launchClock;  // from the start of InitInstance
    qint64 m_initMs = 0;          // how long InitInstance took
};

TEST_F(MainWindow, MicrophoneKnobSendsItsValueAndSwitchesMuteOff) {
    Button(7007)->click();
    ASSERT_TRUE(WaitFor([&] { return CardGot(CMD_SET_PARAMS, 5, 1); }));
    ASSERT_TRUE(Button(7007)->isChecked());
    UserMoves(8000, 4);
    ASSERT_TRUE(WaitFor([&] { return CardGot(CMD_SET_PARAMS, 0, 4); }));
    EXPECT_FALSE(Button(7007)->isChecked());
    EXPECT_EQ(Text(6000), "4");
}

TEST_F(MainWindow, EqualiserSliderAndTheCardsKnobsMoveTheCurve) {
    auto* eq = Window()->findChild<ui::NvEQ*>();
    ASSERT_NE(eq, nullptr);
    UserMoves(2025, 150);
    EXPECT_EQ(Text(6025), "3.0");
    ASSERT_TRUE(WaitFor([&] { return CardGot(CMD_SET_EFFECT_PARAMS, 15, 150); }));
    EXPECT_NEAR(eq->Model().Band(0).gain, 3.0, 1e-9);
    Sim()->TurnKnob(24, 240);
    ASSERT_TRUE(WaitFor([&] { return Text(6034) == "12.0"; }));
    EXPECT_EQ(Find(2034)->property("value").toInt(), 240);
    EXPECT_NEAR(eq->Model().Band(9).gain, 12.0, 1e-9);
}

TEST_F(MainWindow, EffectButtonSelectsAndTitles) {
    Button(10004)->click();
    ASSERT_TRUE(WaitFor([&] { return CardGot(CMD_SET_EFFECT_PARAMS, 4, 4); }));
    for (int id = 10000; id < 10024; ++id) EXPECT_EQ(Button(id)->isChecked(), id == 10004) << id;
    EXPECT_EQ(Named("txt_eff_title")->property("text").toString(), QStringLiteral("当前音效：女变男"));
}

// A knob repaints only its dial, a turn of the reverb page's knobs (whose boxes overlap) repaints
// its neighbours' edges, and repaints are held to the screen's frames: after a drag the window on
// screen must still be exactly what a full repaint draws.
TEST_F(MainWindow, KnobDragLeavesTheScreenAsAFullRepaintDrawsIt) {
    Button(11201)->click();  // a reverb preset: the reverb page's knobs come free
    ASSERT_TRUE(WaitFor([&] { return !Shown("forbid_reverb_param"); }));
    auto* knob = Find(8022);
    ASSERT_NE(knob, nullptr);
    const QPointF c = QRectF(knob->rect()).center();
    const auto send = [&](QEvent::Type type, double degrees) {
        const double a = degrees * M_PI / 180.0;
        ctl_test::Mouse(knob, type, QPointF(c.x() + 25 * std::cos(a), c.y() + 25 * std::sin(a)).toPoint());
        QCoreApplication::processEvents();
    };
    const int before = qobject_cast<QAbstractSlider*>(knob)->value();
    send(QEvent::MouseButtonPress, 130);
    for (double degrees = 130; degrees <= 400; degrees += 9) send(QEvent::MouseMove, degrees);
    for (double degrees = 400; degrees >= 250; degrees -= 7) send(QEvent::MouseMove, degrees);
    send(QEvent::MouseButtonRelease, 250);
    EXPECT_NE(qobject_cast<QAbstractSlider*>(knob)->value(), before);
    QElapsedTimer settle;  // the frame's held-back repaint
    settle.start();
    while (settle.elapsed() < 100) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    const QImage shown = Window()->screen()->grabWindow(Window()->winId()).toImage();
    const QImage full = Window()->grab().toImage();
    ASSERT_EQ(shown.size(), full.size());
    const QImage a = shown.convertToFormat(QImage::Format_ARGB32);
    const QImage b = full.convertToFormat(QImage::Format_ARGB32);
    // The page with the knob and its neighbours (the window's rounded corners differ in a grab).
    QWidget* page = knob->parentWidget();
    const QRect area(page->mapTo(Window(), QPoint()), page->size());
    int differing = 0;
    QRect where;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (a.pixel(x, y) == b.pixel(x, y)) continue;
            ++differing;
            where |= QRect(x, y, 1, 1);
        }
    }
    EXPECT_EQ(differing, 0) << "within " << where.x() << "," << where.y() << " " << where.width() << "x"
                            << where.height() << "; the knob is at " << knob->mapTo(Window(), QPoint()).x()
                            << "," << knob->mapTo(Window(), QPoint()).y();
}

TEST_F(MainWindow, UnplugAndReplugDriveTheDeviceOverlay) {
    EXPECT_FALSE(Shown("forbid_device_conn_status"));
    Sim()->UnplugNow();
    ASSERT_TRUE(WaitFor([&] { return Shown("forbid_device_conn_status"); }));
    Sim()->Replug();
    ASSERT_TRUE(WaitFor([&] { return !Shown("forbid_device_conn_status"); }));
    EXPECT_TRUE(m_app->WorkSpace()->IsReady());
}

// The card stops answering: the write waits out its three timeouts on the card worker while the
// window goes on painting and the knob goes on turning; an unplug then leads to the usual overlay.
TEST_F(MainWindow, WindowStaysResponsiveWhileTheCardDoesNotAnswer) {
    // A tick of the event loop is due every 10 ms. It may come 50 ms late now and then on a busy
    // machine under the sanitizers, but a card wait (1500 ms per attempt) must never show.
    constexpr qint64 kMaxGapMs = 50;
    constexpr qint64 kNeverGapMs = 1000;  // a card wait is 1500 ms
    CWorkSpace* ws = m_app->WorkSpace();
    ASSERT_TRUE(Window()->isVisible());
    bool finished = false;
    bool written = true;
    QObject::connect(ws, &CWorkSpace::FlushFinished, Window(), [&](bool ok) {
        if (finished) return;
        finished = true;
        written = ok;
    });
    int paints = 0;
    PaintCounter counter(&paints);
    Find(8000)->installEventFilter(&counter);  // the knob repaints as it turns
    Find(6000)->installEventFilter(&counter);

    Sim()->DropReplies(1000);
    QElapsedTimer clock;
    clock.start();
    UserMoves(8000, 2);
    ASSERT_TRUE(WaitFor([&] { return ws->IsFlushInFlight(); }, 1000));  // the write is on the worker

    qint64 last = clock.elapsed();
    qint64 worst = 0;
    int ticks = 0;
    int lateTicks = 0;
    int turns = 0;
    QTimer tick;
    tick.setInterval(10);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        worst = std::max(worst, now - last);
        ++ticks;
        if (now - last > kMaxGapMs) ++lateTicks;
        if (now > 500 * (turns + 1) && turns < 3) {
            UserMoves(8000, 3 + turns++);
        }
        last = now;
    });
    tick.start();
    ASSERT_TRUE(WaitFor([&] { return finished; }, 10000));
    tick.stop();
    Find(8000)->removeEventFilter(&counter);
    Find(6000)->removeEventFilter(&counter);

    EXPECT_FALSE(written);
    EXPECT_GE(clock.elapsed(), 4000);  // three attempts of 1500 ms
    EXPECT_LT(worst, kNeverGapMs) << "the event loop was blocked";
    EXPECT_LT(lateTicks * 20, ticks) << lateTicks << " of " << ticks << " ticks late; worst " << worst
                                     << " ms";
    RecordProperty("worst_gap_ms", int(worst));
    EXPECT_GE(paints, 3);
    EXPECT_EQ(turns, 3);
    EXPECT_EQ(Text(6000), "5");
    EXPECT_EQ(ws->Value(kParamMicVolume), 5);
    EXPECT_EQ(ws->PendingChanges().count(kParamMicVolume), 1u);  // kept for the next write

    Sim()->UnplugNow();
    ASSERT_TRUE(WaitFor([&] { return Shown("forbid_device_conn_status"); }));
    EXPECT_FALSE(ws->IsReady());
    EXPECT_FALSE(m_app->IsCardConnected());
}

// A knob turned against a card that stopped answering: one tip tells the user, however many steps
// the knob takes while the card stays silent, and the event loop never waits for the card. Once the
// card answers again the next step goes through, the tip goes, and no new one comes.
// Measures how long the event loop goes without running a 10 ms timer, from Start() on.
class LoopWatch {
  public:
    LoopWatch() {
        m_tick.setInterval(10);
        QObject::connect(&m_tick, &QTimer::timeout, [this] {
            const qint64 gap = m_clock.elapsed() - m_last;
            m_worst = std::max(m_worst, gap);
            ++m_ticks;
            if (gap > kLateMs) ++m_late;
            m_last = m_clock.elapsed();
        });
    }
    void Start() {
        m_clock.start();
        m_last = 0;
        m_tick.start();
    }
    void Stop() { m_tick.stop(); }
    qint64 Elapsed() const { return m_clock.elapsed(); }
    qint64 Worst() const { return m_worst; }
    // A tick more than 50 ms after the one before. Now and then one comes that late on a busy
    // machine under the sanitizers; a card wait makes them come in a row.
    static constexpr qint64 kLateMs = 50;
    int Ticks() const { return m_ticks; }
    int LateTicks() const { return m_late; }

  private:
    QTimer m_tick;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_worst = 0;
    int m_ticks = 0;
    int m_late = 0;
};

TEST_F(MainWindow, SilentCardIsToldOncePerStreakAndForgottenWhenItAnswers) {
    constexpr qint64 kNeverGapMs = 500;
    CWorkSpace* ws = m_app->WorkSpace();
    CEventHandlerEffect& page = static_cast<CMainDlg*>(Window())->EffectPage();
    static_cast<CDeviceManager*>(m_app->DeviceMgmt())->SetReplyWaitCapMs(80);
    const QString failure = CEventHandlerEffect::WriteFailureText();
    const auto tipText = [] {
        return ui::CTipWnd::Current() && ui::CTipWnd::Current()->isVisible() ? ui::CTipWnd::Current()->Text()
                                                                             : QString();
    };
    int failed = 0;
    int written = 0;
    QObject::connect(ws, &CWorkSpace::FlushFinished, Window(), [&](bool ok) { ++(ok ? written : failed); });

    Sim()->SetReplyFault(CardSimulator::ReplyFault::kSilent, -1);
    LoopWatch watch;
    watch.Start();
    // Six knob positions other than the current one, each step a change.
    std::vector<int> steps;
    for (int v = 0; steps.size() < 6; ++v) {
        if (v != ws->Value(kParamMicVolume)) steps.push_back(v);
    }
    for (size_t i = 0; i < 4; ++i) {
        const int before = failed;
        UserMoves(8000, steps[i]);
        ASSERT_TRUE(WaitFor([&] { return failed > before && !ws->IsFlushInFlight(); }, 5000)) << steps[i];
        if (i == 0) {
            EXPECT_EQ(tipText(), failure);
        }
    }
    watch.Stop();
    EXPECT_EQ(page.WriteFailureTips(), 1) << "one tip for the whole streak";
    EXPECT_LT(watch.Worst(), kNeverGapMs) << "the event loop waited for the card";
    EXPECT_TRUE(m_messages.isEmpty()) << "no message box for a failing write";
    EXPECT_EQ(ws->PendingChanges().count(kParamMicVolume), 1u);
    EXPECT_EQ(Text(6000), QString::number(steps[3]));
    EXPECT_FALSE(Shown("forbid_device_conn_status")) << "the card is still there";

    Sim()->SetReplyFault(CardSimulator::ReplyFault::kNone);
    UserMoves(8000, steps[4]);
    ASSERT_TRUE(WaitFor([&] { return written > 0 && !ws->IsFlushInFlight(); }, 5000));
    EXPECT_EQ(Sim()->GetParam(kParamMicVolume), steps[4]);
    EXPECT_NE(tipText(), failure) << "the tip outlived the fault";
    UserMoves(8000, steps[5]);
    ASSERT_TRUE(WaitFor([&] { return Sim()->GetParam(kParamMicVolume) == steps[5]; }));
    WaitFor([] { return false; }, 50);
    EXPECT_EQ(page.WriteFailureTips(), 1) << "a write that went through brought a tip";
    EXPECT_FALSE(ws->AreWritesFailing());
}

// A flood from the card: its knob reports (0x9E) and level reports (0x1F) at 10 000 frames a second
// for 10 s. The window's event loop keeps turning, a knob turned in the middle of it reaches the
// card, and nothing piles up between the card and the window: once the card stops, the model shows
// the card's last values at once rather than working through a backlog.
TEST_F(MainWindow, FloodOfCardReportsKeepsTheWindowTurningAndBounded) {
    constexpr int kFramesPerSecond = 10000;
    constexpr int kSeconds = 10;
    constexpr int kTotal = kFramesPerSecond * kSeconds;
    constexpr qint64 kNeverGapMs = 250;
    constexpr qint64 kSettleMs = 1000;
    constexpr int kFloodParam = 1;
    CWorkSpace* ws = m_app->WorkSpace();
    QObject counter;
    int delivered = 0;  // card reports handed to the window (merged ones count once)
    NotifyCenter::Instance().Subscribe<EventRecvData>(&counter, [&](const EventRecvData&) { ++delivered; });

    std::atomic<int> sent{0};
    std::thread flood([&] {
        const auto start = std::chrono::steady_clock::now();
        int n = 0;
        while (n < kTotal) {
            const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(
                std::chrono::steady_clock::now() - start);
            const int due = std::min<int>(kTotal, int(elapsed.count() * kFramesPerSecond / 1000000) + 1);
            for (; n < due; ++n) {
                if (n % 2 == 0) {
                    Sim()->TurnKnob(kFloodParam, 100 + (n / 2) % 50);
                } else {
                    Frame level{};
                    level[kCmdOffset] = CMD_LEVEL_REPORT;
                    level[4] = uint8_t(n);
                    level[5] = uint8_t(n >> 8);
                    Sim()->InjectReport(level);
                }
                ++sent;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
    });

    LoopWatch watch;
    watch.Start();
    const int knob = ws->Value(kParamMicVolume) == 3 ? 4 : 3;
    bool turned = false;
    const bool ended = WaitFor(
        [&] {
            if (!turned && watch.Elapsed() > kSeconds * 500) {
                turned = true;
                UserMoves(8000, knob);
            }
            return sent.load() >= kTotal;
        },
        (kSeconds + 20) * 1000);
    const bool reachedCard = Sim()->GetParam(kParamMicVolume) == knob;
    flood.join();
    ASSERT_TRUE(ended) << "the flood did not end";
    EXPECT_TRUE(turned);
    EXPECT_TRUE(reachedCard) << "the knob turned during the flood did not reach the card during it";

    // Settled: the model holds the card's last knob value and the reports stop coming.
    QElapsedTimer settle;
    settle.start();
    int before = -1;
    EXPECT_TRUE(WaitFor(
        [&] {
            const bool same = ws->Value(kFloodParam) == Sim()->GetParam(kFloodParam) && delivered == before;
            before = delivered;
            return same;
        },
        10000))
        << "the model does not end with the card";
    const qint64 settleMs = settle.elapsed();
    watch.Stop();
    NotifyCenter::Instance().Unsubscribe(&counter);

    RecordProperty("worst_gap_ms", int(watch.Worst()));
    RecordProperty("settle_ms", int(settleMs));
    RecordProperty("reports_delivered", delivered);
    EXPECT_LT(watch.Worst(), kNeverGapMs) << "the event loop stood still under the flood";
    EXPECT_LT(settleMs, kSettleMs) << "reports piled up behind the window";
    EXPECT_LE(delivered, kTotal);
    EXPECT_EQ(ws->Value(kFloodParam), Sim()->GetParam(kFloodParam));
    EXPECT_EQ(ws->Value(kParamMicVolume), knob);
    EXPECT_EQ(Sim()->GetParam(kParamMicVolume), knob);
    EXPECT_TRUE(ws->IsReady());
}

// An effect switch while the card stays silent, then a save into a card slot: neither click waits
// for the card, the button and the title follow at once, the event loop keeps ticking, and the
// save's tip comes with the card's answer to its own write, after the switch has failed.
TEST_F(MainWindow, EffectSwitchAndCardSaveDoNotWaitForTheCard) {
    constexpr qint64 kNeverGapMs = 1000;  // a card wait is 1500 ms
    CWorkSpace* ws = m_app->WorkSpace();
    std::vector<std::pair<bool, int>> answers;
    QObject::connect(ws, &CWorkSpace::FlushFinished, Window(),
                     [&](bool ok, int target) { answers.emplace_back(ok, target); });
    const auto tipText = [] { return ui::CTipWnd::Current() ? ui::CTipWnd::Current()->Text() : QString(); };

    Sim()->DropReplies(3);  // the switch's one packet, three attempts
    QElapsedTimer clock;
    clock.start();
    Button(10004)->click();
    EXPECT_LT(clock.elapsed(), kNeverGapMs) << "the click waited for the card";
    EXPECT_TRUE(ws->IsFlushInFlight());
    EXPECT_TRUE(Button(10004)->isChecked());
    EXPECT_EQ(Named("txt_eff_title")->property("text").toString(), QStringLiteral("当前音效：女变男"));

    WhenModal<CDlgSaveEffect>([](CDlgSaveEffect* d) {
        d->SlotCombo()->setCurrentIndex(1);  // "自定义2": the card's slot 1, target 2
        d->NameEdit()->setText(QStringLiteral("舞台"));
        d->OkButton()->click();
    });
    Button(12100)->click();
    EXPECT_LT(clock.elapsed(), kNeverGapMs) << "the save waited for the card";
    EXPECT_NE(tipText(), QStringLiteral("保存音效成功！"));  // not before the card has answered
    EXPECT_TRUE(answers.empty());

    qint64 last = clock.elapsed();
    qint64 worst = 0;
    QTimer tick;
    tick.setInterval(10);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        worst = std::max(worst, clock.elapsed() - last);
        last = clock.elapsed();
    });
    tick.start();
    ASSERT_TRUE(WaitFor([&] { return tipText() == QStringLiteral("保存音效成功！"); }, 10000));
    tick.stop();
    EXPECT_GE(clock.elapsed(), 4000);  // the switch's three attempts of 1500 ms came first
    EXPECT_LT(worst, kNeverGapMs) << "the event loop was blocked";
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0], std::make_pair(false, int(kTargetRunning)));
    EXPECT_EQ(answers[1], std::make_pair(true, 2));
    bool slotWritten = false;
    for (const Frame& f : Sim()->FramesFromHost(CMD_SET_EFFECT_PARAMS)) slotWritten |= f[3] == 2;
    EXPECT_TRUE(slotWritten);
    EXPECT_TRUE(m_messages.isEmpty());
    EXPECT_TRUE(ws->IsReady());
}

// A card that stays silent from the start: the window comes up at once.
class MainWindowSilentCard : public MainWindow {
  protected:
    void SetUp() override {
        m_prepareCard = [](CardSimulator& sim) { sim.DropReplies(1000); };
        m_waitForCard = false;
        MainWindow::SetUp();
    }
};

// The card is there but answers nothing, at start and after a re-plug: its greeting (3 × 500 ms)
// and the state read after it (3 × 1000 ms) wait on the card worker while the event loop goes on
// ticking, and with the failed read the "no card" overlay stays as it would without a card. Once
// the card answers again, a re-plug brings the pages back.
TEST_F(MainWindowSilentCard, ConnectingDoesNotWaitForTheCard) {
    constexpr qint64 kNeverGapMs = 1000;  // a card wait is 1500 ms
    constexpr qint64 kCardWaitMs = 3 * 500 + 3 * 1000;
    EXPECT_LT(m_initMs, kNeverGapMs) << "the start waited for the card";
    CWorkSpace* ws = m_app->WorkSpace();
    int reads = 0;
    bool readOk = true;
    QObject::connect(ws, &CWorkSpace::StateAnswered, Window(), [&](bool ok) {
        ++reads;
        readOk = ok;
    });
    const auto silentConnect = [&](const char* when, qint64 since) {
        LoopWatch watch;
        watch.Start();
        const int before = reads;
        EXPECT_TRUE(m_app->IsCardConnected()) << when;
        EXPECT_FALSE(m_app->IsCardReady()) << when;
        ASSERT_TRUE(WaitFor([&] { return reads > before; }, 10000)) << when;
        EXPECT_FALSE(readOk) << when;
        EXPECT_GE(m_launchClock.elapsed() - since, kCardWaitMs - 100)
            << when << ": greeting and read waited out";
        ASSERT_TRUE(WaitFor([&] { return Shown("forbid_device_conn_status"); })) << when;
        EXPECT_FALSE(m_app->IsCardReady()) << when;
        EXPECT_LT(watch.Worst(), kNeverGapMs) << when << ": the event loop was blocked";
        EXPECT_LT(watch.LateTicks() * 20, watch.Ticks())
            << when << ": " << watch.LateTicks() << " of " << watch.Ticks() << " ticks late; worst "
            << watch.Worst() << " ms";
        RecordProperty(std::string("worst_gap_ms_") + when, int(watch.Worst()));
    };
    silentConnect("start", 0);
    EXPECT_EQ(Sim()->FramesFromHost(CMD_SESSION).size(), 6u);  // three greetings, three reads

    Sim()->UnplugNow();
    ASSERT_TRUE(WaitFor([&] { return !m_app->IsCardConnected(); }));
    Sim()->ClearTraffic();
    const qint64 replugAt = m_launchClock.elapsed();
    Sim()->Replug();
    ASSERT_TRUE(WaitFor([&] { return m_app->IsCardConnected(); }));
    silentConnect("replug", replugAt);
    EXPECT_EQ(Sim()->FramesFromHost(CMD_SESSION).size(), 6u);
    EXPECT_TRUE(Shown("forbid_device_conn_status"));

    Sim()->DropReplies(0);
    Sim()->UnplugNow();
    ASSERT_TRUE(WaitFor([&] { return !m_app->IsCardConnected(); }));
    Sim()->Replug();
    ASSERT_TRUE(WaitFor([&] { return m_app->IsCardReady(); }));
    ASSERT_TRUE(WaitFor([&] { return !Shown("forbid_device_conn_status"); }));
    EXPECT_TRUE(readOk);
    EXPECT_TRUE(m_messages.isEmpty());
}

// The card stays silent for the device information, the end of the session (with a change still
// waiting for its write) and the next state read: each call returns at once, the event loop keeps
// ticking and the knob keeps turning while the card worker waits out the timeouts, and what the
// screen shows comes with the outcome: the dialog with the product line only, the "no card"
// overlay after the failed read, and "未连接设备！" once the card has gone.
TEST_F(MainWindow, SessionAndDeviceInfoDoNotWaitForTheCard) {
    constexpr qint64 kNeverGapMs = 500;
    CWorkSpace* ws = m_app->WorkSpace();
    auto* dlg = static_cast<CMainDlg*>(Window());
    LoopWatch watch;
    watch.Start();

    // Device information: 0x92, three attempts of 300 ms.
    QString info;
    WhenModal<CDlgDeviceInfo>([&info](CDlgDeviceInfo* d) {
        info = d->Info();
        d->reject();
    });
    Sim()->DropReplies(1000);
    dlg->OnCommand(CMainDlg::kCmdDeviceInfo);
    EXPECT_LT(watch.Elapsed(), kNeverGapMs) << "the menu command waited for the card";
    ASSERT_TRUE(WaitFor([&] { return !info.isEmpty(); }, 5000));
    EXPECT_GE(watch.Elapsed(), 800);
    EXPECT_EQ(info.trimmed(), CMainDlg::DeviceInfoText(nullptr).trimmed());  // the product line only

    // End of the session with a change still waiting: its write (3 × 1500 ms), then the close
    // (3 × 500 ms), both on the worker.
    bool closed = false;
    bool closeAnswered = true;
    QObject::connect(ws, &CWorkSpace::SessionClosed, Window(), [&](bool ok) {
        closed = true;
        closeAnswered = ok;
    });
    ws->SuspendFlush(true);
    UserMoves(8000, ws->Value(kParamMicVolume) == 2 ? 3 : 2);
    ASSERT_EQ(ws->PendingChanges().count(kParamMicVolume), 1u);
    const qint64 closeStart = watch.Elapsed();
    m_app->CloseCardSession();
    EXPECT_LT(watch.Elapsed() - closeStart, kNeverGapMs) << "closing the session waited for the card";
    EXPECT_TRUE(ws->IsSessionRequestInFlight());
    int turns = 0;
    QTimer turner;
    turner.setInterval(500);
    QObject::connect(&turner, &QTimer::timeout, [&] { UserMoves(8000, 7 + turns++ % 3); });
    turner.start();
    ASSERT_TRUE(WaitFor([&] { return closed; }, 10000));
    turner.stop();
    EXPECT_FALSE(closeAnswered);
    EXPECT_GE(watch.Elapsed() - closeStart, 5500);
    EXPECT_GE(turns, 8);
    EXPECT_EQ(Text(6000), QString::number(ws->Value(kParamMicVolume)));

    // The next state read (3 × 1000 ms) fails: the overlay comes with its outcome.
    bool read = false;
    bool readOk = true;
    QObject::connect(ws, &CWorkSpace::StateAnswered, Window(), [&](bool ok) {
        read = true;
        readOk = ok;
    });
    EXPECT_FALSE(Shown("forbid_device_conn_status"));
    const qint64 readStart = watch.Elapsed();
    ASSERT_TRUE(ws->ReadDeviceState());
    EXPECT_LT(watch.Elapsed() - readStart, kNeverGapMs) << "the state read waited for the card";
    ASSERT_TRUE(WaitFor([&] { return read; }, 10000));
    EXPECT_FALSE(readOk);
    EXPECT_GE(watch.Elapsed() - readStart, 2900);
    ASSERT_TRUE(WaitFor([&] { return Shown("forbid_device_conn_status"); }));
    EXPECT_LT(watch.Worst(), kNeverGapMs) << "the event loop was blocked";
    RecordProperty("worst_gap_ms", int(watch.Worst()));

    // The card answers again; then it goes, and the menu says so at once.
    Sim()->DropReplies(0);
    read = false;
    ASSERT_TRUE(ws->ReadDeviceState());
    ASSERT_TRUE(WaitFor([&] { return read; }));
    EXPECT_TRUE(readOk);
    ASSERT_TRUE(WaitFor([&] { return !Shown("forbid_device_conn_status"); }));
    EXPECT_TRUE(m_messages.isEmpty());
    Sim()->UnplugNow();
    ASSERT_TRUE(WaitFor([&] { return !m_app->IsCardConnected(); }));
    dlg->OnCommand(CMainDlg::kCmdDeviceInfo);
    EXPECT_EQ(m_messages, QStringList{QStringLiteral("未连接设备！")});
}

TEST_F(MainWindow, SavedPresetAndEffectSurviveARestart) {
    UserMoves(2027, 200);
    WhenModal<CDlgSavePreset>([](CDlgSavePreset* d) {
        d->SlotCombo()->setCurrentIndex(0);
        d->NameEdit()->setText(QStringLiteral("高音"));
        d->OkButton()->click();
    });
    Button(12001)->click();
    WhenModal<CDlgSaveEffect>([](CDlgSaveEffect* d) {
        d->SlotCombo()->setCurrentIndex(4);  // "自定义5": my effect 1, button 10013
        d->NameEdit()->setText(QStringLiteral("直播"));
        d->OkButton()->click();
    });
    Button(12100)->click();
    EXPECT_EQ(Text(11107), QStringLiteral("高音"));
    EXPECT_EQ(Text(10013), QStringLiteral("直播"));
    EXPECT_TRUE(m_messages.isEmpty());

    Relaunch();
    EXPECT_EQ(Text(11107), QStringLiteral("高音"));
    EXPECT_EQ(Text(10013), QStringLiteral("直播"));
    Button(10013)->click();
    ASSERT_TRUE(WaitFor([&] { return CardGot(CMD_SET_EFFECT_PARAMS, 17, 200); }));
    EXPECT_TRUE(Button(10013)->isChecked());
    Button(10000)->click();
    Sim()->ClearTraffic();
    Button(11107)->click();
    ASSERT_TRUE(WaitFor([&] { return CardGot(CMD_SET_EFFECT_PARAMS, 17, 200); }));
    EXPECT_TRUE(Button(11107)->isChecked());
}

}  // namespace
}  // namespace k9::test
