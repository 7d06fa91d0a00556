// Start-up, memory and idle load of k9panel as whole processes on a real X display, against
// pavucontrol and a bare Qt window (this program itself with --reference) measured in the same run.
//
//   bench_startup [--runs N] [--hold S] [--k9panel PATH] [--anchor PATH]
//
// Needs DISPLAY (an X server without a window manager, as tools/bench starts one) and, for
// pavucontrol, a PulseAudio server. Three figures:
//  - start: wall time from starting the process to the map of its main window (the first top-level
//    window at least 300 pixels wide). The three programs take turns, run after run, so a load that
//    comes and goes on the machine hits all of them alike; medians are reported.
//  - resident memory after S seconds (12 by default) with k9panel on the simulated card, whose
//    levels stream at 10 Hz, and pavucontrol showing its meters; both run at the same time.
//  - idle CPU: CPU time of every thread of the process over the last S − 2 seconds of that window,
//    as a share of one core.
// k9panel runs with a fresh data folder each time. Lines beginning "row:" are for tools/bench.
#include <xcb/xcb.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kMinMainWidth = 300;

class ReferenceWindow : public QWidget {
  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(0x1b, 0x1c, 0x21));
    }
};

int RunReference(int argc, char** argv) {
    QApplication app(argc, argv);
    ReferenceWindow w;
    w.resize(974, 662);
    w.show();
    return app.exec();
}

// Watches the root window of the display for top-level windows being mapped.
class MapWatcher {
  public:
    MapWatcher() {
        m_conn = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_conn)) return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_conn)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_conn, m_root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_conn);
        m_ok = true;
    }
    ~MapWatcher() {
        if (m_conn) xcb_disconnect(m_conn);
    }
    bool Ok() const { return m_ok; }

    void Drain() {
        while (xcb_generic_event_t* e = xcb_poll_for_event(m_conn)) free(e);
    }

    // True once a window at least kMinMainWidth wide is mapped, within timeoutMs.
    bool WaitForMainMap(int timeoutMs) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < timeoutMs) {
            xcb_generic_event_t* e = xcb_poll_for_event(m_conn);
            if (!e) {
                if (xcb_connection_has_error(m_conn)) return false;
                QThread::usleep(200);
                continue;
            }
            const bool mapped = (e->response_type & 0x7f) == XCB_MAP_NOTIFY;
            const xcb_window_t w = mapped ? reinterpret_cast<xcb_map_notify_event_t*>(e)->window : 0;
            free(e);
            if (mapped && Width(w) >= kMinMainWidth) return true;
        }
        return false;
    }

  private:
    int Width(xcb_window_t w) {
        xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(m_conn, xcb_get_geometry(m_conn, w), nullptr);
        const int width = g ? g->width : 0;
        free(g);
        return width;
    }

    xcb_connection_t* m_conn = nullptr;
    xcb_window_t m_root = 0;
    bool m_ok = false;
};

struct Program {
    const char* name;
    QString path;
    QStringList args;
    bool freshData = false;
};

class Running {
  public:
    explicit Running(const Program& program) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (program.freshData) env.insert(QStringLiteral("K9_DATA_DIR"), m_data.path());
        env.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));  // no accessibility bus to wait for
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.start(program.path, program.args);
    }
    ~Running() {
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    bool Started() { return m_process.waitForStarted(10000); }
    qint64 Pid() const { return m_process.processId(); }

  private:
    QTemporaryDir m_data;
    QProcess m_process;
};

long ResidentKb(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// CPU time of every live thread of the process, in nanoseconds (scheduler accounting).
double CpuNs(qint64 pid) {
    double sum = 0;
    const QString dir = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& task : QDir(dir).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile f(dir + QLatin1Char('/') + task + QStringLiteral("/schedstat"));
        if (f.open(QIODevice::ReadOnly)) sum += f.readAll().split(' ').value(0).toDouble();
    }
    return sum;
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

void Row(const char* name, double ours, const char* anchor, double anchorValue, const char* unit,
         const char* goal) {
    std::printf("row: %s\t%.3g %s\t%s %.3g %s\t%.2f\t%s\n", name, ours, unit, anchor, anchorValue, unit,
                anchorValue > 0 ? ours / anchorValue : 0.0, goal);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && QByteArray(argv[1]) == "--reference") return RunReference(argc, argv);
    QCoreApplication app(argc, argv);
    int runs = 9, hold = 12;
    QString k9panel = QStringLiteral(K9_BINARY_DIR "/src/k9panel");
    QString anchor = QStandardPaths::findExecutable(QStringLiteral("pavucontrol"));
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--runs")) runs = std::max(1, args[i + 1].toInt());
        if (args[i] == QLatin1String("--hold")) hold = std::max(3, args[i + 1].toInt());
        if (args[i] == QLatin1String("--k9panel")) k9panel = args[i + 1];
        if (args[i] == QLatin1String("--anchor")) anchor = args[i + 1];
    }
    if (anchor.isEmpty()) {
        std::fprintf(stderr, "bench_startup: pavucontrol is not installed (tools/install-deps)\n");
        return 1;
    }
    MapWatcher watcher;
    if (!watcher.Ok()) {
        std::fprintf(stderr, "bench_startup: no X display (DISPLAY=%s)\n", qgetenv("DISPLAY").constData());
        return 1;
    }
    const Program programs[3] = {
        {"k9panel", k9panel, {QStringLiteral("--simulate")}, true},
        {"pavucontrol", anchor, {}, false},
        {"bare Qt window", QCoreApplication::applicationFilePath(), {QStringLiteral("--reference")}, false},
    };

    // Start: the three take turns, the order rotating from run to run.
    std::vector<double> startMs[3];
    for (int run = 0; run < runs; ++run) {
        for (int k = 0; k < 3; ++k) {
            const int which = (run + k) % 3;
            watcher.Drain();
            QElapsedTimer t;
            t.start();
            Running p(programs[which]);
            if (!p.Started() || !watcher.WaitForMainMap(30000)) {
                std::fprintf(stderr, "bench_startup: %s did not map its main window\n", programs[which].name);
                return 1;
            }
            startMs[which].push_back(double(t.nsecsElapsed()) / 1e6);
        }
    }
    const double ours = Median(startMs[0]), pavu = Median(startMs[1]), bare = Median(startMs[2]);
    std::printf(
        "start to main window mapped, median of %d: k9panel %.1f ms, pavucontrol %.1f ms, bare Qt %.1f ms\n",
        runs, ours, pavu, bare);

    // Memory and idle load: both run side by side for `hold` seconds.
    std::vector<double> rss[2], cpu[2];
    const int holds = std::max(1, runs / 3);
    for (int h = 0; h < holds; ++h) {
        std::unique_ptr<Running> p[2] = {std::make_unique<Running>(programs[0]),
                                         std::make_unique<Running>(programs[1])};
        for (auto& r : p) {
            if (!r->Started()) return 1;
        }
        QThread::msleep(2000);
        const double cpu0[2] = {CpuNs(p[0]->Pid()), CpuNs(p[1]->Pid())};
        QElapsedTimer t;
        t.start();
        QThread::msleep(static_cast<unsigned long>(hold - 2) * 1000);
        const double wallNs = double(t.nsecsElapsed());
        for (int k = 0; k < 2; ++k) {
            cpu[k].push_back((CpuNs(p[k]->Pid()) - cpu0[k]) / wallNs * 100.0);
            rss[k].push_back(double(ResidentKb(p[k]->Pid())) / 1024.0);
        }
    }
    std::printf("after %d s (median of %d): k9panel %.1f MB, %.2f %% CPU; pavucontrol %.1f MB, %.2f %% CPU\n",
                hold, holds, Median(rss[0]), Median(cpu[0]), Median(rss[1]), Median(cpu[1]));

    Row("start to main window mapped", ours / 1000, "pavucontrol", pavu / 1000, "s", "<= 0.75");
    Row("start to main window mapped", ours / 1000, "bare Qt window", bare / 1000, "s", "-");
    char memoryRow[64];
    std::snprintf(memoryRow, sizeof memoryRow, "resident memory after %d s", hold);
    Row(memoryRow, Median(rss[0]), "pavucontrol", Median(rss[1]), "MB", "<= 40 MB");
    Row("idle CPU, levels at 10 Hz", Median(cpu[0]), "pavucontrol", Median(cpu[1]), "%", "<= 0.5 %");
    return 0;
}
