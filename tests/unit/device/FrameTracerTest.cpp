// The `--trace` lines: one per frame, exactly as written or read, check byte included.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "DeviceTestSupport.h"
#include "core/device/DeviceManager.h"
#include "core/device/FrameTracer.h"
#include "core/device/NvAudioProtocol.h"
#include "sim/CardSimulator.h"

using k9::CFrameTracer;
using k9test::MakeFrame;
using k9test::Sealed;
using k9test::WaitFor;

namespace {

// The tracer writes through stdio buffering, so the file is flushed and rewound before it is read
// back from the start; each line loses only its trailing newline.
std::vector<std::string> ReadLines(FILE* file) {
    std::fflush(file);
    std::rewind(file);
    std::vector<std::string> lines;
    char buffer[512];
    // A full 64-byte line is 193 characters, well inside the 512-byte buffer, so no trace line is
    // split across two reads.
    while (std::fgets(buffer, sizeof buffer, file)) {
        std::string line(buffer);
        if (!line.empty() && line.back() == '\n') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// Drops the two-character marker prefix so the same hex can be prefixed with either direction.
std::string Hex(const k9::Frame& frame, int length = 64) {
    return CFrameTracer::FormatLine('x', frame.data(), length).substr(2);
}

}  // namespace

TEST(FrameTracerTest, FormatsUpperCaseHexSeparatedBySingleSpaces) {
    const k9::Frame frame = Sealed(MakeFrame({0x92}));
    const std::string line = CFrameTracer::FormatLine('>', frame.data(), 64);
    // One marker character plus a space and two hex digits for each of the 64 bytes: 1 + 192 =
    // 193.
    EXPECT_EQ(line.size(), 1 + 64 * 3u);
    EXPECT_EQ(line.substr(0, 9), "> 92 00 0");
    EXPECT_EQ(line.substr(line.size() - 6), " 00 6D");
    EXPECT_EQ(CFrameTracer::FormatLine('<', MakeFrame({0xAB, 0x0C}).data(), 3), "< AB 0C 00");
}

TEST(FrameTracerTest, TracesEveryFrameOfTheLinkInOrder) {
    FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    CFrameTracer tracer(out);
    k9::CardSimulator sim;
    k9::CNvAudioProtocol protocol;
    // The observer is attached before connecting so the connect handshake frames are traced too.
    protocol.SetFrameObserver(&tracer);
    {
        k9::CDeviceManager mgmt;
        ASSERT_TRUE(mgmt.Connect(&sim, &protocol));
        k9::Frame info{};
        ASSERT_TRUE(protocol.QueryDeviceInfo(info.data()));
        sim.TurnKnob(0, 7);
        ASSERT_TRUE(WaitFor([&] { return sim.FramesFromHost(0x9F).size() == 1; }));
        mgmt.Disconnect();
    }
    protocol.SetFrameObserver(nullptr);
    std::vector<std::string> expected;
    // The simulator's own record of both directions is the reference: each host frame should
    // appear as "> " and each card frame as "< ", in the same order.
    for (const auto& entry : sim.Traffic()) {
        expected.push_back(std::string(entry.fromHost ? "> " : "< ") + Hex(entry.frame));
    }
    ASSERT_EQ(expected.size(), 6u);  // 0x90, 0x91, 0x92, 0x93, 0x9E, 0x9F
    EXPECT_EQ(ReadLines(out), expected);
    EXPECT_EQ(expected[2], "> " + Hex(Sealed(MakeFrame({0x92}))));
    EXPECT_EQ(expected[2].substr(expected[2].size() - 2), "6D");
    std::fclose(out);
}
