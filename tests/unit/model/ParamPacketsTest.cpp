// Packing of parameter writes into 0x94 / 0x96 packets.
#include <gtest/gtest.h>

#include "core/model/ParamPackets.h"

namespace k9 {
namespace {

// Builds `count` triples with consecutive ids starting at `first`, all set to `value`. For
// example, Ids(10, 18) gives ids 10 to 27.
std::vector<ParamValue> Ids(int first, int count, int value = 1) {
    std::vector<ParamValue> out;
    for (int i = 0; i < count; ++i) out.push_back({first + i, value});
    return out;
}

TEST(ParamPackets, TripleEncoding) {
    FrameList p = BuildParamPackets(CMD_SET_PARAMS, 0, std::nullopt, {{0, 0x807}});
    ASSERT_EQ(p.size(), 1u);
    // 94 00 00 00 | 01 | 00 18 07 | … | byte 62 = 1
    EXPECT_EQ(p[0][0], 0x94);
    EXPECT_EQ(p[0][4], 1);
    EXPECT_EQ(p[0][5], 0);
    EXPECT_EQ(p[0][6], 0x18);
    EXPECT_EQ(p[0][7], 0x07);
    EXPECT_EQ(p[0][8], 0);
    EXPECT_EQ(p[0][62], 1);
    EXPECT_EQ(p[0][63], 0);
}

// The lead triple plus 18 listed ones fill one packet. Byte 4 counts all 19, and the first
// triple's id (byte 5) is the lead's 4.
TEST(ParamPackets, NineteenTriplesFitOnePacket) {
    FrameList p = BuildParamPackets(CMD_SET_EFFECT_PARAMS, 0, ParamValue{4, 0x41}, Ids(10, 18));
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0][4], 19);
    EXPECT_EQ(p[0][5], 4);
    EXPECT_EQ(p[0][62], 1);
}

// With no lead, 40 triples split 19 + 19 + 2. Byte 2 numbers the packets 0 to 2, byte 62 is set
// only on the last one, and the last packet starts at id 38.
TEST(ParamPackets, MultiPacketNumbering) {
    FrameList p = BuildParamPackets(CMD_SET_PARAMS, 0, std::nullopt, Ids(0, 40));
    ASSERT_EQ(p.size(), 3u);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(p[size_t(k)][2], k);
        EXPECT_EQ(p[size_t(k)][62], k == 2 ? 1 : 0);
    }
    EXPECT_EQ(p[2][4], 2);
    EXPECT_EQ(p[2][5], 38);
}

// The lead is repeated in each packet, so each packet holds only 18 new triples. 20 triples become
// counts 19 and 3, and the second packet resumes at id 11 + 18 = 29. Byte 3 carries the second
// argument, 4.
TEST(ParamPackets, LeadTripleStartsEveryPacket) {
    FrameList p = BuildParamPackets(CMD_SET_EFFECT_PARAMS, 4, ParamValue{4, 0x41}, Ids(11, 20));
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0][4], 19);
    EXPECT_EQ(p[1][4], 3);
    for (const Frame& f : p) {
        EXPECT_EQ(f[3], 4);
        EXPECT_EQ(f[5], 4);
        EXPECT_EQ(f[7], 0x41);
    }
    EXPECT_EQ(p[1][8], 29);  // continues after the 18 of the first packet
    // An empty list yields no packets without a lead, but yields one packet holding just the lead
    // when one is given.
    EXPECT_TRUE(BuildParamPackets(CMD_SET_PARAMS, 0, std::nullopt, {}).empty());
    EXPECT_EQ(BuildParamPackets(CMD_SET_EFFECT_PARAMS, 0, ParamValue{4, 3}, {}).size(), 1u);
}

// Frame length 40 leaves room for 11 triples, so 12 triples split 11 + 1. The last-packet flag
// moves to byte 38, just as it sits at byte 62 for the full frame.
TEST(ParamPackets, ShortFramesCarryElevenTriples) {
    FrameList p = BuildParamPackets(CMD_SET_PARAMS, 0, std::nullopt, Ids(0, 12), 40);
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0][4], 11);
    EXPECT_EQ(p[1][38], 1);
}

// The claimed count of 200 is cut to the 19 triples that fit between byte 6 and the end of the
// frame.
TEST(ParamPackets, ReadTriplesStopsAtTheFrameEnd) {
    Frame f{};
    f[5] = 200;  // claims far more triples than fit
    PutTriple(&f[6], 4, 10);
    std::vector<ParamValue> v = ReadTriples(f.data(), 5, 6);
    EXPECT_EQ(v.size(), 19u);
    EXPECT_EQ(v[0], (ParamValue{4, 10}));
}

}  // namespace
}  // namespace k9
