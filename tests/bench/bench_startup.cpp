// Start-up of k9panel: wall time from starting the process to the first paint of its main window,
// and the resident memory once it is up, against a reference program that shows and paints one
// plain 974 × 662 window (this program itself with --reference), measured in the same run.
//
//   bench_startup [runs] [path/to/k9panel]
//
// k9panel runs with the simulated card on the offscreen platform with a fresh data folder, so the
// figures include reading the card's state. The main window appears 300 ms after the tray (the
// window switcher's delay); that wait is part of the program and is reported separately.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kSwitchDelayMs = 300;

class ReferenceWindow : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(0x1b, 0x1c, 0x21));
        if (!m_painted) {
            m_painted = true;
            std::fprintf(stderr, "main window painted\n");
            std::fflush(stderr);
        }
    }

private:
    bool m_painted = false;
};

int RunReference(int argc, char** argv) {
    QApplication app(argc, argv);
    ReferenceWindow w;
    w.resize(974, 662);
    w.show();
    return app.exec();
}

long ResidentKb(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

struct Sample {
    double ms = 0;
    long rssKb = 0;
};

// Starts the program, waits for the paint line, settles 500 ms, reads the resident memory, stops it.
bool Measure(const QString& program, const QStringList& args, Sample* out) {
    QTemporaryDir data, runtime;
    QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("K9_DATA_DIR"), data.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    if (!p.waitForStarted(10000)) return false;
    QByteArray err;
    while (!err.contains("main window painted")) {
        if (!p.waitForReadyRead(30000)) {
            p.kill();
            p.waitForFinished();
            return false;
        }
        err += p.readAll();
    }
    out->ms = double(t.nsecsElapsed()) / 1e6;
    p.waitForFinished(500);  // let it settle
    out->rssKb = ResidentKb(p.processId());
    p.terminate();
    if (!p.waitForFinished(5000)) {
        p.kill();
        p.waitForFinished();
    }
    return true;
}

Sample Median(std::vector<Sample> v) {
    std::sort(v.begin(), v.end(), [](const Sample& a, const Sample& b) { return a.ms < b.ms; });
    Sample m = v[v.size() / 2];
    std::sort(v.begin(), v.end(), [](const Sample& a, const Sample& b) { return a.rssKb < b.rssKb; });
    m.rssKb = v[v.size() / 2].rssKb;
    return m;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && QByteArray(argv[1]) == "--reference") return RunReference(argc, argv);
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 5;
    const QString k9panel = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral(K9_BINARY_DIR "/src/k9panel");
    std::vector<Sample> panel, reference;
    for (int i = 0; i < runs; ++i) {
        Sample s;
        if (!Measure(QCoreApplication::applicationFilePath(), {QStringLiteral("--reference")}, &s)) {
            std::fprintf(stderr, "the reference did not paint\n");
            return 1;
        }
        reference.push_back(s);
        if (!Measure(k9panel, {QStringLiteral("--simulate"), QStringLiteral("--trace")}, &s)) {
            std::fprintf(stderr, "%s did not paint its main window\n", qPrintable(k9panel));
            return 1;
        }
        panel.push_back(s);
    }
    const Sample p = Median(panel), r = Median(reference);
    std::printf("runs: %d (medians)\n", runs);
    std::printf("reference window: first paint %.1f ms, resident %ld kB\n", r.ms, r.rssKb);
    std::printf("k9panel --simulate: first paint %.1f ms (of which %d ms switch delay), resident %ld kB\n", p.ms,
                kSwitchDelayMs, p.rssKb);
    std::printf("ratio k9panel / reference: time %.2f (%.2f without the switch delay), memory %.2f\n", p.ms / r.ms,
                (p.ms - kSwitchDelayMs) / r.ms, double(p.rssKb) / double(r.rssKb));
    return 0;
}
