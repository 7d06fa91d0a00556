// Parameter changes through the workspace's 200 ms throttle to frames on the simulated card.
//
// A knob drag is played as 10 000 SetParam calls over 10 parameters, one every 0.5 ms. Reported:
// CPU time of the UI thread and of the process per change, and frames written. The reference,
// measured in the same run, sends every change at once (no throttle) for 2 000 changes.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <ctime>
#include <memory>

#include "core/device/HidDeviceBuilder.h"
#include "core/device/ICommDeviceMgmt.h"
#include "core/device/NvAudioProtocol.h"
#include "core/model/CardConnection.h"
#include "core/model/CardStack.h"
#include "core/model/WorkSpace.h"
#include "sim/CardSimulator.h"
#include "sim/CardSimulatorSource.h"

using namespace k9;

namespace {

double CpuSeconds(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

struct Figures {
    int changes = 0;
    double wallSeconds = 0;
    double threadCpuUs = 0;    // per change
    double processCpuUs = 0;   // per change
    double setParamCpuUs = 0;  // per change, inside SetParam only (includes the flushes it starts)
    size_t frames = 0;
};

Figures Play(int changes, int intervalMs, int pauseUs) {
    auto sim = std::make_shared<CardSimulator>();
    QTemporaryDir dir;
    CCardStack stack(std::make_unique<CardSimulatorSource>(sim),
                     CCardStack::Options{dir.filePath(QStringLiteral("NVK9MAXCFG.db")), false});
    CWorkSpace& ws = stack.WorkSpace();
    if (!stack.Connection().ConnectAtStart()) {
        std::fprintf(stderr, "bench_model: the simulated card did not connect\n");
        std::exit(1);
    }
    ws.SetFlushScheduler(0, intervalMs);
    sim->ClearTraffic();

    // Mixer volumes, exciter, equaliser and reverb: both 0x94 and 0x96 packets.
    const int params[10] = {0, 1, 2, 13, 14, 15, 16, 17, 36, 38};
    QElapsedTimer wall;
    wall.start();
    const double thread0 = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    const double process0 = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    double inSetParam = 0;
    for (int i = 0; i < changes; ++i) {
        const int id = params[i % 10];
        const ParamDef& def = ws.Definitions()[size_t(id)];
        const double before = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        ws.SetParam(id, def.minRaw + (i / 10) % (def.maxRaw - def.minRaw + 1));
        inSetParam += CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - before;
        QCoreApplication::processEvents();
        if (pauseUs > 0) QThread::usleep(static_cast<unsigned long>(pauseUs));
    }
    // Let the last throttled flush go out.
    while (!ws.PendingChanges().empty() && wall.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    Figures f;
    f.changes = changes;
    f.wallSeconds = double(wall.elapsed()) / 1000.0;
    f.threadCpuUs = (CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - thread0) * 1e6 / changes;
    f.processCpuUs = (CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - process0) * 1e6 / changes;
    f.setParamCpuUs = inSetParam * 1e6 / changes;
    f.frames = sim->FramesFromHost(CMD_SET_PARAMS).size() + sim->FramesFromHost(CMD_SET_EFFECT_PARAMS).size();
    stack.DeviceMgmt()->Disconnect();
    return f;
}

void Report(const char* name, const Figures& f) {
    std::printf(
        "%-24s changes %6d  wall %6.2f s\n"
        "    CPU per change: in SetParam %7.2f us, UI thread %7.2f us, process %7.2f us\n"
        "    frames written %6zu (%.4f per change)\n",
        name, f.changes, f.wallSeconds, f.setParamCpuUs, f.threadCpuUs, f.processCpuUs, f.frames,
        double(f.frames) / f.changes);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const Figures reference = Play(2000, 0, 500);
    const Figures throttled = Play(10000, 200, 500);
    Report("reference (no throttle)", reference);
    Report("throttle 200 ms", throttled);
    std::printf(
        "ratio throttle/reference: SetParam CPU %.3f, process CPU %.3f, frames per change %.4f\n",
        throttled.setParamCpuUs / reference.setParamCpuUs, throttled.processCpuUs / reference.processCpuUs,
        (double(throttled.frames) / throttled.changes) / (double(reference.frames) / reference.changes));
    std::printf("row: parameter change, UI thread, no window\t%.3g us\tno throttle %.3g us\t%.2f\t-\n",
                throttled.threadCpuUs, reference.threadCpuUs, throttled.threadCpuUs / reference.threadCpuUs);
    std::printf("row: parameter change, in SetParam\t%.3g us\tno throttle %.3g us\t%.2f\t-\n",
                throttled.setParamCpuUs, reference.setParamCpuUs,
                throttled.setParamCpuUs / reference.setParamCpuUs);
    return 0;
}
