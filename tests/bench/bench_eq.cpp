// Equaliser updates at the main window's scale: ten band gains change (each SetBandValue recomputes
// its band and re-sums the total curve), then the curve is repainted.
//
// The main window's editor is a display of 356 × 74 pixels in the 974 × 662 window (curve only,
// margins 6, zeroXFreq 20, ten peaking bands at Q 1.7); it is measured at device pixel ratios
// 1 and 2, and a full-width 974 × 300 editor with grid and handles is measured as an upper bound.
// Reported: CPU microseconds per update for the maths, the repaint and both together. References
// measured in the same run: the maths evaluated point by point with cos/sin, sqrt and 20·log10 (no
// precomputed table), and a plain fill of the same image (the cheapest possible repaint).
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "ui/controls/ControlUtil.h"
#include "ui/controls/SMoveThumb.h"
#include "ui/controls/eq/EqMath.h"
#include "ui/controls/eq/NvEQ.h"
#include "ui/controls/eq/NvEqCurve.h"
#include "ui/controls/eq/NvEqGrid.h"

static void InitResources() { Q_INIT_RESOURCE(k9res); }

using namespace ui;

namespace {

constexpr double kBands[10] = {55, 80, 150, 250, 500, 800, 1000, 2000, 4000, 10000};
// Raw parameter values of the built-in equaliser presets, shown as gain = raw / 10 − 12 dB.
constexpr int kPresets[3][10] = {{63, 110, 103, 108, 106, 135, 124, 156, 137, 83},
                                 {75, 133, 127, 129, 87, 141, 128, 112, 197, 122},
                                 {110, 120, 110, 140, 170, 200, 230, 210, 150, 140}};

struct Editor {
    QWidget host;
    NvEQ* eq = nullptr;
    NvEqCurve* curve = nullptr;

    Editor(QSize size, bool full) {
        host.resize(size);
        eq = new NvEQ(&host);
        eq->setGeometry(QRect(QPoint(0, 0), size));
        if (full) {
            new NvEqGrid(eq);
        } else {
            eq->SetLdist(6);
            eq->SetTdist(6);
            eq->SetRdist(6);
            eq->SetBdist(6);
        }
        eq->SetZeroXFreq(20);
        curve = new NvEqCurve(eq);
        curve->SetColorLine(QColor(0x0e, 0xac, 0xac));
        curve->SetColorCurrLine(QColor(0x80, 0x80, 0x80, 0x50));
        curve->SetLineWidth(1);
        for (int i = 0; full && i < 10; ++i) {
            auto* thumb = new SMoveThumb(eq);
            SetControlId(thumb, i);
            thumb->SetCenterColor(QColor(33, 184, 188));
        }
        for (double f : kBands) eq->AddBand(2, f, 0, 1.7);
        eq->RecalcAll();
        host.show();
    }

    void SetGains(int update) {
        const int* raw = kPresets[update % 3];
        for (int k = 0; k < 10; ++k) eq->SetBandValue(k, raw[k] / 10.0 - 12.0, EqBandField::Gain);
    }
};

// The response of a peaking band evaluated literally, point by point, for the reference.
double LiteralResponses(const EqFrequencyTable& table, int update) {
    double sum = 0;
    for (int k = 0; k < 10; ++k) {
        EqBand band;
        band.type = 2;
        band.frequency = kBands[k];
        band.gain = kPresets[update % 3][k] / 10.0 - 12.0;
        band.q = 1.7;
        EqMath::ComputeCoefficients(band);
        for (int i = 0; i < table.PointCount(); ++i) {
            const double w = table.omega[i];
            const double nr = band.b0 + band.b1 * std::cos(-w) + band.b2 * std::cos(-2 * w);
            const double ni = band.b1 * std::sin(-w) + band.b2 * std::sin(-2 * w);
            const double dr = band.a0 + band.a1 * std::cos(-w) + band.a2 * std::cos(-2 * w);
            const double di = band.a1 * std::sin(-w) + band.a2 * std::sin(-2 * w);
            sum += 20 * std::log10(std::sqrt(nr * nr + ni * ni) / std::sqrt(dr * dr + di * di));
        }
    }
    return sum;
}

// Process CPU time (all threads, so the raster engine's helpers count too); unlike wall time it
// does not grow when other programs share the machine.
double CpuMicros() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e6 + double(ts.tv_nsec) * 1e-3;
}

template <class F>
double MicrosPerRun(int runs, F&& f) {
    const double start = CpuMicros();
    for (int i = 0; i < runs; ++i) f(i);
    return (CpuMicros() - start) / runs;
}

struct Result {
    double update = 0;  // CPU microseconds per update (ten gains + repaint)
    double fill = 0;    // CPU microseconds of a plain fill of the same image
};

// The editor after preset `update`, drawn the way the benchmark repaints it.
QImage Render(QSize size, bool full, qreal dpr, int update) {
    Editor editor(size, full);
    editor.SetGains(update);
    QImage image(size * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(QColor(0x1d, 0x1e, 0x22));
    QPainter p(&image);
    editor.eq->render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Pixels that differ between two images of one size, and the largest difference of one channel.
void Compare(const QImage& a, const QImage& b, long* differing, int* maxDelta) {
    *differing = 0;
    *maxDelta = 0;
    if (a.size() != b.size()) {
        *differing = -1;
        return;
    }
    const QImage x = a.convertToFormat(QImage::Format_ARGB32), y = b.convertToFormat(QImage::Format_ARGB32);
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            if (p[col] == q[col]) continue;
            ++*differing;
            const int d = std::max(
                {std::abs(qRed(p[col]) - qRed(q[col])), std::abs(qGreen(p[col]) - qGreen(q[col])),
                 std::abs(qBlue(p[col]) - qBlue(q[col])), std::abs(qAlpha(p[col]) - qAlpha(q[col]))});
            *maxDelta = std::max(*maxDelta, d);
        }
    }
}

Result Measure(const char* name, QSize size, bool full, qreal dpr, int runs) {
    Editor editor(size, full);
    QImage image(size * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    auto repaint = [&](int) {
        image.fill(QColor(0x1d, 0x1e, 0x22));
        QPainter p(&image);
        editor.eq->render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
    };
    repaint(0);  // warm caches (fonts, glyphs)
    const double maths = MicrosPerRun(runs, [&](int i) { editor.SetGains(i); });
    const double paint = MicrosPerRun(runs, repaint);
    const double total = MicrosPerRun(runs, [&](int i) {
        editor.SetGains(i);
        repaint(i);
    });
    volatile double sink = 0;
    const double literal =
        MicrosPerRun(runs, [&](int i) { sink = sink + LiteralResponses(editor.eq->FrequencyTable(), i); });
    const double fill = MicrosPerRun(runs, [&](int) { image.fill(Qt::black); });
    std::printf(
        "%-34s dpr %.0f: maths %7.1f us (literal reference %7.1f us, x%.2f)  repaint %7.1f us "
        "(plain fill %6.1f us, x%.1f)  update %7.1f us = %.2f%% of a 16.7 ms frame\n",
        name, dpr, maths, literal, literal / maths, paint, fill, paint / fill, total,
        total / 16667.0 * 100.0);
    return {total, fill};
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InitResources();
    int runs = 200;
    QString images;  // --images DIR: write the editors' pictures there and compare with the kept ones
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--images") && i + 1 < args.size()) {
            images = args[++i];
        } else {
            runs = std::max(1, args[i].toInt());
        }
    }
    std::printf("bench_eq: %d updates each (ten gains + repaint)\n", runs);
    Measure("main window display 356x74", QSize(356, 74), false, 1.0, runs);
    const Result main2 = Measure("main window display 356x74", QSize(356, 74), false, 2.0, runs);
    Measure("full editor 974x300 (grid, handles)", QSize(974, 300), true, 1.0, runs);
    const Result full2 = Measure("full editor 974x300 (grid, handles)", QSize(974, 300), true, 2.0, runs);
    std::printf("row: EQ update, main display, dpr 2\t%.3g ms\tplain fill %.3g ms\t%.2f\t<= 1 ms\n",
                main2.update / 1000, main2.fill / 1000, main2.update / main2.fill);
    std::printf("row: EQ update, full editor, dpr 2\t%.3g ms\tplain fill %.3g ms\t%.2f\t<= 4 ms\n",
                full2.update / 1000, full2.fill / 1000, full2.update / full2.fill);

    if (!images.isEmpty()) {
        QDir().mkpath(images);
        struct Picture {
            const char* file;
            QSize size;
            bool full;
            qreal dpr;
        };
        const Picture pictures[] = {{"main_dpr1", {356, 74}, false, 1},
                                    {"main_dpr2", {356, 74}, false, 2},
                                    {"full_dpr1", {974, 300}, true, 1},
                                    {"full_dpr2", {974, 300}, true, 2}};
        for (const Picture& pic : pictures) {
            for (int preset = 0; preset < 3; ++preset) {
                const QString name =
                    QStringLiteral("%1_preset%2.png").arg(QLatin1String(pic.file)).arg(preset);
                const QImage now = Render(pic.size, pic.full, pic.dpr, preset);
                now.save(images + QLatin1Char('/') + name);
                const QImage kept(QStringLiteral(K9_EQ_IMAGES "/") + name);
                if (kept.isNull()) continue;
                long differing = 0;
                int maxDelta = 0;
                Compare(now, kept, &differing, &maxDelta);
                std::printf(
                    "image %-22s against the kept one: %ld of %lld pixels differ, largest channel "
                    "difference %d\n",
                    qPrintable(name), differing, static_cast<long long>(now.width()) * now.height(),
                    maxDelta);
            }
        }
    }
    return 0;
}
