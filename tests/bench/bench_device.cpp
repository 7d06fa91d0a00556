// Request/reply exchanges through the whole device stack (protocol, device manager, receive
// thread) against the card simulator, at reply latency 0 and 1 ms. The reference is the same
// exchange spoken directly to the simulator on one thread (write, then read the reply), measured
// in the same run, so the figures show what the stack adds: the thread hand-off to and from the
// receive thread, the locks and the check bytes.
//
// Usage: bench_device [exchanges per case, default 2000]
#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "core/device/DeviceManager.h"
#include "core/device/NvAudioProtocol.h"
#include "core/device/Protocol.h"
#include "sim/CardSimulator.h"

namespace {

using Clock = std::chrono::steady_clock;

double MicrosPerExchange(Clock::duration total, int count) {
    return std::chrono::duration<double, std::micro>(total).count() / count;
}

// Direct: the calling thread writes the request and reads the reply itself.
double Direct(k9::CardSimulator& sim, int count) {
    k9::Frame request{};
    request[0] = k9::CMD_DEVICE_INFO;
    request[63] = k9::CProtocol::ComputeCheckByte(request.data(), 64);
    const auto start = Clock::now();
    for (int i = 0; i < count; ++i) {
        const uint8_t* data = nullptr;
        if (!sim.Write(request.data(), 64) || !sim.Read(&data, 1000) || data[0] != 0x93) {
            std::fprintf(stderr, "direct exchange %d failed\n", i);
            std::exit(1);
        }
    }
    return MicrosPerExchange(Clock::now() - start, count);
}

// Stack: QueryDeviceInfo through the protocol and the device manager.
double Stack(k9::CNvAudioProtocol& protocol, int count) {
    k9::Frame reply{};
    const auto start = Clock::now();
    for (int i = 0; i < count; ++i) {
        if (!protocol.QueryDeviceInfo(reply.data())) {
            std::fprintf(stderr, "stack exchange %d failed\n", i);
            std::exit(1);
        }
    }
    return MicrosPerExchange(Clock::now() - start, count);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
    std::printf("device link: %d exchanges (0x92 -> 0x93) per case\n", count);
    std::printf("%-8s %12s %12s %16s %16s %8s\n", "latency", "stack us/x", "direct us/x", "over latency us",
                "over direct us", "ratio");
    for (int latencyUs : {0, 1000}) {
        double direct = 0;
        {
            k9::CardSimulator sim;
            sim.SetReplyLatency(std::chrono::microseconds(latencyUs));
            if (!sim.OpenDevice()) return 1;
            Direct(sim, count / 10 + 1);  // warm-up
            direct = Direct(sim, count);
        }
        k9::CardSimulator sim;
        sim.SetReplyLatency(std::chrono::microseconds(latencyUs));
        k9::CNvAudioProtocol protocol;
        k9::CDeviceManager mgmt;
        if (!mgmt.Connect(&sim, &protocol)) return 1;
        Stack(protocol, count / 10 + 1);  // warm-up
        const double stack = Stack(protocol, count);
        mgmt.Disconnect();
        // Over latency: what an exchange costs beyond the card's own delay (includes the timer
        // slack of the simulated delay). Over direct: what the stack adds to the same exchange.
        std::printf("%-8s %12.1f %12.1f %16.1f %16.1f %8.2f\n", latencyUs ? "1 ms" : "0", stack, direct,
                    stack - latencyUs, stack - direct, stack / direct);
        if (latencyUs) {
            std::printf(
                "row: card exchange, 1 ms latency\t%.0f us\tdirect to the simulator %.0f us\t%.2f\t-\n",
                stack, direct, stack / direct);
        }
    }
    return 0;
}
