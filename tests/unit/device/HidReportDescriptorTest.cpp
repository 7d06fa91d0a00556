// Report lengths from report descriptors, byte-exact.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/HidReportDescriptor.h"

using k9::HidReportLengths;
using k9::ParseReportLengths;

// One table row: the descriptor bytes, whether parsing should succeed, and the lengths expected.
// Rows meant to fail leave expected at its default, because the loop never compares it for them.
struct DescriptorCase {
    const char* name;
    std::vector<uint8_t> bytes;
    bool ok;
    HidReportLengths expected;
};

TEST(HidReportDescriptorTest, LengthsOfTypicalAndOddDescriptors) {
    // Wherever a report exists, the expected length is one byte more than its data: 64 bytes in
    // gives 65, and 40 out gives 41. Where none is declared, the length is 0. Bit fields are
    // summed before rounding up, so 3×1 + 1×5 bits make one byte and give 2. With push and pop,
    // 1×16 bits and then 2×8 bits make 4 bytes and give 5. The 4-byte items set size 8 and count
    // 128, giving 129.
    const DescriptorCase cases[] = {
        {"vendor page, 64 in / 64 out, no report ids",
         {0x06, 0x00, 0xFF,        // Usage Page (vendor)
          0x09, 0x01,              // Usage
          0xA1, 0x01,              // Collection (application)
          0x75, 0x08,              //   Report Size 8
          0x95, 0x40,              //   Report Count 64
          0x09, 0x01, 0x81, 0x02,  // Usage, Input
          0x95, 0x40,              //   Report Count 64
          0x09, 0x01, 0x91, 0x02,  // Usage, Output
          0xC0},
         true,
         {65, 65, false}},
        {"40-byte output",
         {0x75, 0x08, 0x95, 0x40, 0x81, 0x02, 0x95, 0x28, 0x91, 0x02},
         true,
         {65, 41, false}},
        {"numbered reports: the longest counts",
         {0x85, 0x01, 0x75, 0x08, 0x95, 0x10, 0x81, 0x02,  // id 1: 16 bytes in
          0x85, 0x02, 0x95, 0x3F, 0x81, 0x02,              // id 2: 63 bytes in
          0x95, 0x20, 0x91, 0x02},                         // id 2: 32 bytes out
         true,
         {64, 33, true}},
        {"bits round up, input items add up",
         {0x75, 0x01, 0x95, 0x03, 0x81, 0x02, 0x75, 0x05, 0x95, 0x01, 0x81, 0x01},
         true,
         {2, 0, false}},
        {"push and pop restore the report size",
         {0x75, 0x08, 0xA4, 0x75, 0x10, 0x95, 0x01, 0x81, 0x02, 0xB4, 0x95, 0x02, 0x81, 0x02},
         true,
         {5, 0, false}},
        {"4-byte item data", {0x77, 0x08, 0, 0, 0, 0x97, 0x80, 0, 0, 0, 0x91, 0x02}, true, {0, 129, false}},
        {"long item skipped",
         {0xFE, 0x02, 0x10, 0xAA, 0xBB, 0x75, 0x08, 0x95, 0x02, 0x81, 0x02},
         true,
         {3, 0, false}},
        {"truncated item", {0x75, 0x08, 0x96, 0x40}, false, {}},
        {"pop without push", {0xB4}, false, {}},
        {"empty descriptor", {}, true, {0, 0, false}},
    };
    for (const auto& c : cases) {
        HidReportLengths lengths;
        EXPECT_EQ(ParseReportLengths(c.bytes.data(), c.bytes.size(), &lengths), c.ok) << c.name;
        // A refused descriptor promises nothing about its lengths, so only accepted rows are
        // compared.
        if (!c.ok) continue;
        EXPECT_EQ(lengths.input, c.expected.input) << c.name;
        EXPECT_EQ(lengths.output, c.expected.output) << c.name;
        EXPECT_EQ(lengths.numbered, c.expected.numbered) << c.name;
    }
}

// Descriptors come from the device: any byte string must be walked without reading past its end.
TEST(HidReportDescriptorTest, GarbageIsWalkedWithinItsBounds) {
    // A fixed seed makes every run walk the same 20000 byte strings, each 0 to 63 bytes long.
    std::mt19937 random(20261216);
    for (int round = 0; round < 20000; ++round) {
        std::vector<uint8_t> bytes(random() % 64);
        for (auto& b : bytes) b = static_cast<uint8_t>(random());
        HidReportLengths lengths;
        if (ParseReportLengths(bytes.data(), bytes.size(), &lengths)) {
            EXPECT_GE(lengths.input, 0);
            // The test expects an accepted descriptor to report lengths no larger than 0xFFFF + 1,
            // whatever its items declare.
            EXPECT_LE(lengths.input, 0xFFFF + 1);
            EXPECT_LE(lengths.output, 0xFFFF + 1);
        }
    }
}
