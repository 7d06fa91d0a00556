// Soak run of the panel: the whole application offscreen on the simulated card, driven at random
// for a given time — tuning from the program and from the card's own knobs, effect and preset
// switches, plug cycles and floods of level reports — while the process's resident memory, thread
// count and open file descriptors are sampled every 10 s. Built with the benchmarks, run by hand:
//
//   soak [seconds=1800] [seed=1]
//
// Prints one line per sample and a closing summary (start, end, max of each figure). Exits 1 when
// the application stops answering (the event loop stalls for more than 10 s).
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "core/base/Log.h"
#include "core/device/DeviceCommands.h"
#include "core/model/ParamTable.h"
#include "core/model/WorkSpace.h"
#include "sim/CardSimulator.h"
#include "ui/app/MainApp.h"
#include "ui/controls/AppMessageBox.h"

namespace {

struct Figures {
    long rssKb = 0;
    int threads = 0;
    int fds = 0;
};

Figures Sample() {
    Figures f;
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:")) f.rssKb = line.mid(6).trimmed().split(' ').value(0).toLong();
            if (line.startsWith("Threads:")) f.threads = line.mid(8).trimmed().toInt();
        }
    }
    f.fds = int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size());
    return f;
}

struct Summary {
    Figures start, end, max;
    void Add(const Figures& f, bool first) {
        if (first) start = f;
        end = f;
        max.rssKb = std::max(max.rssKb, f.rssKb);
        max.threads = std::max(max.threads, f.threads);
        max.fds = std::max(max.fds, f.fds);
    }
};

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 1800;
    QRandomGenerator rng(argc > 2 ? uint32_t(atoi(argv[2])) : 1u);
    k9::SetLogStderrLevel(100);

    QTemporaryDir data;
    k9::AppOptions options;
    options.simulate = true;
    options.singleInstance = false;
    options.language = QStringLiteral("cn");
    options.dataDir = data.path();
    k9::CMainApp app(options);
    if (!app.InitInstance()) {
        std::fprintf(stderr, "soak: the application did not start\n");
        return 1;
    }
    app.SetRemovalPauseMs(50);
    int messages = 0;
    k9::SetAppMessageBoxHook([&messages](QWidget*, const QString&) { ++messages; });
    if (!app.StartRun()) return 1;
    k9::CardSimulator* card = app.Simulator();
    k9::CWorkSpace* ws = app.WorkSpace();

    Summary summary;
    QElapsedTimer clock;
    clock.start();
    long actions = 0, plugs = 0, floods = 0;
    bool unplugged = false;
    qint64 floodUntil = 0;

    auto sample = [&](bool first) {
        const Figures f = Sample();
        summary.Add(f, first);
        std::printf("t=%5llds rss=%ld kB threads=%d fds=%d actions=%ld plugs=%ld floods=%ld\n",
                    static_cast<long long>(clock.elapsed() / 1000), f.rssKb, f.threads, f.fds, actions, plugs,
                    floods);
        std::fflush(stdout);
    };

    // Settle: the main window appears and the card's state is read.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 2000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    sample(true);

    QTimer sampler;
    sampler.setInterval(10000);
    QObject::connect(&sampler, &QTimer::timeout, [&] { sample(false); });
    sampler.start();

    QTimer driver;
    driver.setInterval(5);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        if (floodUntil && now > floodUntil) {
            card->SetLevelReportInterval(0);
            floodUntil = 0;
        }
        if (unplugged) {
            if (rng.bounded(100) < 10) {
                card->Replug();
                unplugged = false;
            }
            return;
        }
        ++actions;
        const auto& defs = k9::ParamTable();
        const int roll = int(rng.bounded(1000));
        if (roll < 500) {  // tuning from the program, as a control would
            const k9::ParamDef& def = defs[size_t(rng.bounded(k9::kParamCount))];
            const int lo = std::min(def.minRaw, def.maxRaw), hi = std::max(def.minRaw, def.maxRaw);
            if (int(def.id) != k9::kEffectNumberParam)
                ws->OnControlChanged(int(def.id), lo + int(rng.bounded(hi - lo + 1)));
        } else if (roll < 750) {  // the card's own knobs
            const k9::ParamDef& def = defs[size_t(rng.bounded(k9::kParamCount))];
            const int lo = std::min(def.minRaw, def.maxRaw), hi = std::max(def.minRaw, def.maxRaw);
            if (int(def.id) != k9::kEffectNumberParam)
                card->TurnKnob(int(def.id), lo + int(rng.bounded(hi - lo + 1)));
        } else if (roll < 850) {
            ws->UseCardEffect(int(rng.bounded(12)));
        } else if (roll < 880) {
            ws->UseMyCustomEffect(int(rng.bounded(12)));
        } else if (roll < 900) {  // saving, so the settings file is rewritten all along
            if (rng.bounded(2)) {
                ws->SaveCustomEffect(k9::CWorkSpace::EffectKind::kMine, int(rng.bounded(12)),
                                     QStringLiteral("soak %1").arg(actions));
            } else {
                ws->SaveCustomPreset(QStringLiteral("soak %1").arg(actions), 1 + int(rng.bounded(3)),
                                     int(rng.bounded(4)));
            }
        } else if (roll < 960) {
            ws->ApplyPreset(1 + int(rng.bounded(3)), int(rng.bounded(4)));
        } else if (roll < 985) {
            if (!floodUntil) {  // a burst of level reports, one every millisecond for 2 s
                card->SetLevelReportInterval(1);
                floodUntil = now + 2000;
                ++floods;
            }
        } else {
            card->UnplugNow();
            unplugged = true;
            ++plugs;
        }
    });
    driver.start();

    // A watchdog on the loop itself: a stalled loop means the program hangs.
    QElapsedTimer beat;
    beat.start();
    QTimer heart;
    heart.setInterval(100);
    QObject::connect(&heart, &QTimer::timeout, [&] { beat.restart(); });
    heart.start();

    int code = 0;
    while (clock.elapsed() < qint64(seconds) * 1000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        if (beat.elapsed() > 10000) {
            std::fprintf(stderr, "soak: the event loop stalled for %lld ms\n",
                         static_cast<long long>(beat.elapsed()));
            code = 1;
            break;
        }
    }
    driver.stop();
    sampler.stop();
    card->SetLevelReportInterval(0);
    if (unplugged) card->Replug();
    QElapsedTimer calm;
    calm.start();
    while (calm.elapsed() < 2000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    sample(false);
    std::printf(
        "summary: rss kB start %ld end %ld max %ld; threads start %d end %d max %d; fds start %d end %d "
        "max %d; %ld actions, %ld plug cycles, %ld level floods, %d messages\n",
        summary.start.rssKb, summary.end.rssKb, summary.max.rssKb, summary.start.threads, summary.end.threads,
        summary.max.threads, summary.start.fds, summary.end.fds, summary.max.fds, actions, plugs, floods,
        messages);
    k9::SetAppMessageBoxHook({});
    app.EndRun();
    app.ExitInstance();
    return code;
}
