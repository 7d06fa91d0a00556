// A knob drag in the whole application: the main window on the simulated card (offscreen, no level
// reports), a knob of the reverb page dragged back and forth by mouse moves, the loop turned after
// every move so each change is carried through the binder, the workspace's 200 ms throttle, the
// value text and the repaint. Reported: UI-thread CPU per change. The floor, measured in the same
// run, is the same drag on a lone knob of the same size (its own repaint only).
//
//   bench_knob [changes, default 3000]
//
// The line beginning "row:" is for tools/bench.
#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string>

#include "core/base/Log.h"
#include "ui/app/MainApp.h"
#include "ui/app/MainDlg.h"
#include "ui/controls/FramePacer.h"
#include "ui/controls/NvRotaryKnob.h"
#include "ui/controls/STimeline.h"

namespace {

constexpr int kKnobId = 8022;           // reverb ratio, 0..100
constexpr int kReverbPresetId = 11201;  // the first reverb preset

double ThreadCpuUs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e6 + double(ts.tv_nsec) * 1e-3;
}

void Pump(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

void Mouse(QWidget* w, QEvent::Type type, const QPointF& pos) {
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, pos, w->mapToGlobal(pos), Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

// Counts the paint events of every widget while it is installed: which widgets a change repaints.
class PaintCounter : public QObject {
  public:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint) {
            const QString name = o->objectName();
            ++counts[std::string(o->metaObject()->className()) +
                     (name.isEmpty() ? "" : " " + name.toStdString())];
        }
        return false;
    }
    std::map<std::string, int> counts;
};

// Drags the knob through `changes` moves around its centre (lower left, over the top, to the lower
// right and back, staying clear of the gap) and returns the UI-thread CPU per move, and how many
// moves changed the value.
double Drag(ui::NvRotaryKnob* knob, int changes, int* changed) {
    const QPointF c = knob->rect().center();
    const double r = knob->width() / 3.0;
    auto at = [&](double degrees) {
        const double a = degrees * M_PI / 180.0;
        return QPointF(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
    };
    // Angles clockwise from right; the gap is around 90° (straight down).
    constexpr double kFrom = 120, kTo = 420;
    const double step = (kTo - kFrom) / 150;
    Mouse(knob, QEvent::MouseButtonPress, at(kFrom));
    QCoreApplication::processEvents();
    double angle = kFrom, dir = 1;
    *changed = 0;
    // The pause between moves is the user's time, not the program's: its sleep is not counted.
    double spent = 0;
    for (int i = 0; i < changes; ++i) {
        angle += dir * step;
        if (angle >= kTo || angle <= kFrom) dir = -dir;
        const int before = knob->value();
        const double start = ThreadCpuUs();
        Mouse(knob, QEvent::MouseMove, at(angle));
        QCoreApplication::processEvents();
        spent += ThreadCpuUs() - start;
        if (knob->value() != before) ++*changed;
        QThread::usleep(300);
    }
    const double perChange = spent / changes;
    Mouse(knob, QEvent::MouseButtonRelease, at(angle));
    return perChange;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    const int changes = argc > 1 ? std::max(100, std::atoi(argv[1])) : 3000;
    k9::SetLogStderrLevel(100);

    QTemporaryDir data;
    k9::AppOptions options;
    options.simulate = true;
    options.singleInstance = false;
    options.language = QStringLiteral("cn");
    options.dataDir = data.path();
    k9::CMainApp app(options);
    if (!app.InitInstance() || !app.StartRun()) {
        std::fprintf(stderr, "bench_knob: the application did not start\n");
        return 1;
    }
    // The main window appears and the card's state is read (slowly under a profiler).
    k9::CMainDlg* dlg = nullptr;
    ui::NvRotaryKnob* knob = nullptr;
    QElapsedTimer waited;
    waited.start();
    while (!(knob && knob->isVisible() && knob->isEnabled()) && waited.elapsed() < 30000) {
        Pump(100);
        dlg = app.MainDlg();
        for (auto* k : dlg ? dlg->findChildren<ui::NvRotaryKnob*>() : QList<ui::NvRotaryKnob*>()) {
            if (k->property("id").toInt() == kKnobId) knob = k;
        }
    }
    Pump(500);
    if (!knob || !knob->isVisible() || !knob->isEnabled()) {
        std::fprintf(stderr, "bench_knob: knob %d is not shown and enabled\n", kKnobId);
        return 1;
    }
    // The reverb page is dimmed and blocked while reverb is off, as it is on the simulated card at
    // start: a user picks a reverb preset before turning its knobs.
    for (auto* b : dlg->findChildren<QAbstractButton*>()) {
        if (b->property("id").toInt() == kReverbPresetId) b->click();
    }
    Pump(300);
    const QPoint centre = knob->mapTo(dlg, knob->rect().center());
    QWidget* under = dlg->childAt(centre);
    if (under != knob && !knob->isAncestorOf(under)) {
        std::fprintf(stderr, "bench_knob: knob %d is covered by %s\n", kKnobId,
                     under ? qUtf8Printable(under->objectName()) : "nothing");
        return 1;
    }
    dlg->repaint();
    int changedApp = 0;
    Drag(knob, changes / 10, &changedApp);  // warm-up: glyphs, pixmaps
    PaintCounter paints;
    qapp.installEventFilter(&paints);
    const double appUs = Drag(knob, changes, &changedApp);
    qapp.removeEventFilter(&paints);
    for (const auto& [name, count] : paints.counts)
        std::printf("  painted %.2f times a move: %s\n", double(count) / changes, name.c_str());
    Pump(400);  // the last throttled change goes out

    QWidget host;
    host.resize(knob->size());
    ui::FramePacer::Install(&host, ui::STimeline::kFrameMs);  // repaints paced as the main window's are
    ui::NvRotaryKnob lone(&host);
    lone.setGeometry(knob->geometry().translated(-knob->pos()));
    lone.setFgRadius(knob->fgRadius());
    lone.setDotRadius(knob->dotRadius());
    lone.setIncludedAngle(knob->includedAngle());
    lone.setRange(knob->minimum(), knob->maximum());
    host.show();
    Pump(100);
    int changedLone = 0;
    Drag(&lone, changes / 10, &changedLone);
    const double loneUs = Drag(&lone, changes, &changedLone);

    std::printf(
        "knob drag, %d moves: application %.1f us UI-thread CPU per move (%d changed the value), "
        "lone knob %.1f us (%d changed)\n",
        changes, appUs, changedApp, loneUs, changedLone);
    std::printf("row: knob change, UI-thread CPU\t%.3g us\tlone knob %.3g us\t%.2f\t<= 20 us\n", appUs,
                loneUs, appUs / loneUs);
    host.hide();
    app.EndRun();
    app.ExitInstance();
    return 0;
}
