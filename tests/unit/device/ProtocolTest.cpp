// The check byte and the reply rules of the framed protocol.
#include <gtest/gtest.h>

#include "DeviceTestSupport.h"
#include "core/device/Protocol.h"

using k9::CProtocol;
using k9::Frame;
using k9test::LogCapture;
using k9test::MakeFrame;
using k9test::Sealed;

// Each entry must equal the XOR of the entries for its set bits, so the eight single-bit entries
// checked below fix the whole table. The pairwise check steps y by 17, which gives 16 partners for
// each x.
TEST(CheckByteTest, TableComesFromTheBasisValues) {
    const auto& table = CProtocol::CheckTable();
    const uint8_t first16[16] = {0x00, 0x31, 0x62, 0x53, 0xC4, 0xF5, 0xA6, 0x97,
                                 0x88, 0xB9, 0xEA, 0xDB, 0x4C, 0x7D, 0x2E, 0x1F};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(table[i], first16[i]) << "entry " << i;
    const uint8_t basis[8] = {0x31, 0x62, 0xC4, 0x88, 0x21, 0x73, 0xE6, 0xCC};
    for (int bit = 0; bit < 8; ++bit) EXPECT_EQ(table[1 << bit], basis[bit]) << "bit " << bit;
    for (int x = 0; x < 256; ++x) {
        for (int y = 0; y < 256; y += 17) ASSERT_EQ(table[x ^ y], table[x] ^ table[y]) << x << "^" << y;
    }
    // The CRC-8 table of polynomial 0x31 has 0xB9 here; this table takes the basis value.
    EXPECT_EQ(table[0x08], 0x88);
}

struct CheckByteCase {
    const char* name;
    Frame frame;
    uint8_t expected;
};

// The static computation and FillCheckByte must agree on every frame; with the default frame
// length, the member writes its result at index 63.
TEST(CheckByteTest, WorkedExamples) {
    const CheckByteCase cases[] = {
        {"0x92 alone", MakeFrame({0x92}), 0x6D},
        {"0x90 open", MakeFrame({0x90, 0, 0, 0, 1}), 0xEF},
        {"0x94 one triple, last packet",
         [] {
             Frame f = MakeFrame({0x94, 0, 0, 0, 1, 0x00, 0x10, 0x07});
             f[62] = 1;
             return f;
         }(),
         0x24},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CProtocol::ComputeCheckByte(c.frame.data(), 64), c.expected) << c.name;
        CProtocol protocol;
        Frame filled = c.frame;
        protocol.FillCheckByte(filled.data());
        EXPECT_EQ(filled[63], c.expected) << c.name;
    }
}

// With a 40-byte frame length, the check byte goes to index 39 and is computed over 40 bytes,
// while index 63 stays 0. A reply sealed for 40 bytes then passes CheckReply.
TEST(CheckByteTest, FrameLengthFortyPutsTheCheckByteAtThirtyNine) {
    CProtocol protocol;
    protocol.SetFrameLength(40);
    Frame frame = MakeFrame({0x92});
    protocol.FillCheckByte(frame.data());
    EXPECT_EQ(frame[39], CProtocol::ComputeCheckByte(frame.data(), 40));
    EXPECT_EQ(frame[63], 0);
    EXPECT_TRUE(protocol.CheckReply(Sealed(MakeFrame({0x93, 0, 0, 0xFF}), 40).data(), 0x93));
}

struct ReplyCase {
    const char* name;
    Frame reply;
    int expected;
    bool accepted;
    const char* logText;
};

// A reply is accepted only with the expected command, flag 0xFF and a matching check byte. Each
// rejection logs its reason and the method name exactly once, and an accepted reply logs nothing.
TEST(CheckReplyTest, AcceptsOnlyAGoodReplyAndLogsEachRejection) {
    Frame badCheck = Sealed(MakeFrame({0x93, 0, 0, 0xFF}));
    badCheck[63] ^= 0x01;
    // The 0x100 case passes with command 0x00, so only the low eight bits of the expected value
    // count: 0x100 & 0xFF is 0x00.
    const ReplyCase cases[] = {
        {"good", Sealed(MakeFrame({0x93, 0, 0, 0xFF})), 0x93, true, nullptr},
        {"expected given above 8 bits", Sealed(MakeFrame({0x00, 0, 0, 0xFF})), 0x100, true, nullptr},
        {"wrong check byte", badCheck, 0x93, false, "CheckReply error: reply crc 0x"},
        {"another command", Sealed(MakeFrame({0x95, 0, 0, 0xFF})), 0x93, false,
         "CheckReply error: reply cmd 0x95 != 0x93"},
        {"flag 0", Sealed(MakeFrame({0x93, 0, 0, 0x00})), 0x93, false,
         "CheckReply error: reply falg 0x00 != 0xff  cmd=0x93"},
    };
    for (const auto& c : cases) {
        LogCapture log;
        CProtocol protocol;
        EXPECT_EQ(protocol.CheckReply(c.reply.data(), c.expected), c.accepted) << c.name;
        if (c.logText) {
            EXPECT_EQ(log.Count(c.logText), 1) << c.name;
            EXPECT_EQ(log.Count("CProtocol::CheckReply"), 1) << c.name;
        } else {
            EXPECT_EQ(log.Lines().size(), 0u) << c.name;
        }
    }
}

// Worked case: with the good byte g, the reply carries g ^ 0xFF. The log line must name that
// received byte first, then g, then the command.
TEST(CheckReplyTest, CrcMessageNamesReceivedComputedAndCommand) {
    Frame reply = Sealed(MakeFrame({0x93, 0, 0, 0xFF}));
    const uint8_t good = reply[63];
    reply[63] = static_cast<uint8_t>(good ^ 0xFF);
    LogCapture log;
    CProtocol protocol;
    EXPECT_FALSE(protocol.CheckReply(reply.data(), 0x93));
    char expected[96];
    std::snprintf(expected, sizeof expected, "CheckReply error: reply crc 0x%02x != 0x%02x  cmd=0x93",
                  reply[63], good);
    EXPECT_EQ(log.Count(expected), 1);
}
