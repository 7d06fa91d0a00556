// The simulated card's answers, state and faults, spoken to directly as a byte device.
#include <gtest/gtest.h>

#include "DeviceTestSupport.h"
#include "core/model/ParamTable.h"
#include "sim/CardSimulator.h"

using namespace std::chrono_literals;
using k9::CardSimulator;
using k9::Frame;
using k9test::MakeFrame;
using k9test::Sealed;

namespace {

class CardSimulatorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Without latency the card answers at once, so Ask's 100 ms read wait is ample.
        sim.SetReplyLatency(0us);
        ASSERT_TRUE(sim.OpenDevice());
    }
    // Writes a sealed frame and returns the card's answer (or a zero frame after 100 ms).
    Frame Ask(Frame frame, bool seal = true) {
        // Sealing fills in the check byte in byte 63; passing false lets a test send a frame whose
        // check byte it has spoiled.
        if (seal) frame = Sealed(frame);
        EXPECT_TRUE(sim.Write(frame.data(), 64));
        const uint8_t* data = nullptr;
        Frame reply{};
        // If no reply comes, the frame stays all zeros, so byte 0 being 0 means the card did not
        // answer.
        if (sim.Read(&data, 100)) std::copy(data, data + 64, reply.begin());
        return reply;
    }
    static bool GoodReply(const Frame& reply, uint8_t code) {
        // A good reply carries the expected code, 0xFF in byte 3 and a correct check byte in byte
        // 63.
        return reply[0] == code && reply[3] == 0xFF &&
               reply[63] == k9::CProtocol::ComputeCheckByte(reply.data(), 64);
    }

    CardSimulator sim;
};

}  // namespace

TEST_F(CardSimulatorTest, StartsFromBuiltInEffectZero) {
    const auto params = sim.GetParams();
    const auto& chat = k9::BuiltinEffects()[0];
    // Every parameter starts equal to built-in effect 0's value.
    for (int id = 0; id < k9::kParamCount; ++id) EXPECT_EQ(params[id], chat.values[id]) << id;
    EXPECT_EQ(params[4], 0);
    EXPECT_EQ(params[15], 142);
}

TEST_F(CardSimulatorTest, AnswersEveryRequestOfTheCommandTable) {
    // Each request code must be answered with code + 1 and pass the reply checks.
    const uint8_t requests[] = {0x90, 0x92, 0x94, 0x96, 0x02, 0x04, 0x06, 0x16, 0xB0, 0xB2};
    for (uint8_t code : requests) {
        const Frame reply = Ask(MakeFrame({code}));
        EXPECT_TRUE(GoodReply(reply, uint8_t(code + 1))) << std::hex << int(code);
    }
    // These codes are not requests, so the card answers none of them.
    for (uint8_t code : {0x9F, 0x1F, 0x55}) EXPECT_EQ(Ask(MakeFrame({code}))[0], 0) << int(code);
}

TEST_F(CardSimulatorTest, SessionReplyCarriesTheEffectNumberAndTheParametersOutsideEffects) {
    // The state starts from built-in effect 2, with parameter 0 changed to 9 so its value shows up
    // in the reply.
    sim.SetParams([] {
        CardSimulator::Params p = CardSimulator::BuiltInEffect(2);
        p[0] = 9;
        return p;
    }());
    const Frame reply = Ask(MakeFrame({0x90, 0, 0, 0, 1}));
    ASSERT_TRUE(GoodReply(reply, 0x91));
    EXPECT_EQ(reply[4], 1);
    // Byte 5 holds the number of entries, 19, which start at byte 6 and are three bytes each: id,
    // type byte, value.
    EXPECT_EQ(reply[5], 19);
    EXPECT_EQ(reply[6], 4);
    // The first entry is parameter 4, the effect number, with value 2.
    EXPECT_EQ(k9::TripleValue(&reply[6]), 2);
    EXPECT_EQ(reply[9], 0);
    EXPECT_EQ(reply[10], 0x10);  // wire type 1, high bits of 9
    EXPECT_EQ(reply[11], 9);
    // The 19 entries start at bytes 6, 9, … 60; each is parameter 4 or a parameter marked as not
    // belonging to effects.
    for (int i = 0; i < 19; ++i) {
        const int id = reply[6 + 3 * i];
        EXPECT_TRUE(id == 4 || !k9::ParamTable()[id].effect) << id;
    }
}

TEST_F(CardSimulatorTest, DeviceInfoIsConfigurable) {
    sim.SetHardwareVersion(0x11);
    sim.SetFirmwareVersion(0x30);
    sim.SetDeviceType(5);
    const Frame reply = Ask(MakeFrame({0x92}));
    // The configured values come back at fixed places: hardware version in byte 4, firmware
    // version in byte 6, device type in byte 14.
    EXPECT_EQ(reply[4], 0x11);
    EXPECT_EQ(reply[6], 0x30);
    EXPECT_EQ(reply[14], 5);
}

TEST_F(CardSimulatorTest, EffectWritesFollowTheirTarget) {
    // Target 0 with the effect number alone: the card switches to its own effect 3.
    Ask(MakeFrame({0x96, 0, 0, 0, 1, 4, 0x10, 3, 0}));
    EXPECT_EQ(sim.GetParam(4), 3);
    // Switching effect also loads that effect's values; for effect 3, parameter 31 is expected to
    // be 210.
    EXPECT_EQ(sim.GetParam(31), 210);
    // Target 0 with values: the running effect changes, the effect number stays.
    Ask(MakeFrame({0x96, 0, 0, 0, 2, 4, 0x10, 0x43, 15, 0x10, 200}));
    EXPECT_EQ(sim.GetParam(4), 3);
    EXPECT_EQ(sim.GetParam(15), 200);
    // Target 2 stores custom effect 2 and leaves the running state alone.
    Ask(MakeFrame({0x96, 0, 0, 2, 2, 4, 0x10, 0x43, 16, 0x10, 17}));
    // GetCustomEffect counts from 0, so index 1 is custom effect 2, the one target 2 writes.
    EXPECT_EQ(sim.GetCustomEffect(1)[16], 17);
    EXPECT_EQ(sim.GetCustomEffect(1)[4], 0x43);
    // Storing a custom effect must not change the running parameters.
    EXPECT_NE(sim.GetParam(16), 17);
    // Target 4 runs the effect carried, effect number included.
    Ask(MakeFrame({0x96, 0, 0, 4, 2, 4, 0x10, 0x41, 16, 0x10, 17}));
    EXPECT_EQ(sim.GetParam(4), 0x41);
    EXPECT_EQ(sim.GetParam(16), 17);
    // Switching to custom effect 2 (number 10) brings the stored values.
    Ask(MakeFrame({0x96, 0, 0, 0, 1, 4, 0x10, 10}));
    EXPECT_EQ(sim.GetParam(4), 10);
    EXPECT_EQ(sim.GetParam(16), 17);
    // A 0x94 write sets parameters outside effects; an id beyond 43 is ignored.
    Ask(MakeFrame({0x94, 0, 0, 0, 2, 0, 0x10, 3, 50, 0x10, 1}));
    EXPECT_EQ(sim.GetParam(0), 3);
}

TEST_F(CardSimulatorTest, CollectsEffectFileAndSoundFrames) {
    const Frame header = MakeFrame({0x02, 0, 0, 0, 0, 1});
    Ask(header);
    Ask(MakeFrame({0x04, 0, 0, 0, 1, 2, 3}));
    ASSERT_EQ(sim.EffectFileFrames().size(), 2u);
    // Effect file frames are kept exactly as sent, check byte included.
    EXPECT_EQ(sim.EffectFileFrames()[0], Sealed(header));

    // A sound of 60 bytes in two blocks of 56 into slot 2.
    Ask(MakeFrame({0xB0, 0, 0, 0, 2, 2, 0, 0, 60, 0, 0}));
    Frame block0 = MakeFrame({0xB2});
    // The first block fills bytes 4 to 59 with the sound's first 56 bytes, 0 to 55.
    for (int i = 0; i < 56; ++i) block0[4 + i] = uint8_t(i);
    Ask(block0);
    // The second block carries the remaining 4 bytes, 56 to 59, so the slot adds up to 60.
    Frame block1 = MakeFrame({0xB2, 0, 0, 0, 56, 57, 58, 59});
    block1[60] = 1;
    Ask(block1);
    const auto slot = sim.GetSoundSlot(2);
    EXPECT_EQ(slot.blocksAnnounced, 2);
    EXPECT_EQ(slot.lengthAnnounced, 60);
    EXPECT_EQ(slot.blocksReceived, 2);
    ASSERT_EQ(slot.data.size(), 60);
    // The slot holds the bytes of both blocks in order, so byte i is i.
    for (int i = 0; i < 60; ++i) EXPECT_EQ(uint8_t(slot.data[i]), i) << i;
}

TEST_F(CardSimulatorTest, StaysSilentOnAWrongCheckByte) {
    Frame frame = Sealed(MakeFrame({0x92}));
    // Flipping one bit of byte 63 spoils the check byte; Ask is told not to seal again, so the
    // damage is sent as is.
    frame[63] ^= 1;
    EXPECT_EQ(Ask(frame, false)[0], 0);
    // A frame with a bad check byte gets no answer but is still recorded as received.
    EXPECT_EQ(sim.FramesFromHost(0x92).size(), 1u);  // logged all the same
}

TEST_F(CardSimulatorTest, FaultsApplyToTheNextReplies) {
    // The next two replies are dropped, then replies flow again.
    sim.DropReplies(2);
    EXPECT_EQ(Ask(MakeFrame({0x92}))[0], 0);
    EXPECT_EQ(Ask(MakeFrame({0x92}))[0], 0);
    EXPECT_TRUE(GoodReply(Ask(MakeFrame({0x92})), 0x93));
    sim.CorruptNextReplyFlag();
    Frame reply = Ask(MakeFrame({0x92}));
    EXPECT_EQ(reply[3], 0);
    // Only the flag is spoiled: byte 3 is 0 but the check byte is recomputed and matches.
    EXPECT_EQ(reply[63], k9::CProtocol::ComputeCheckByte(reply.data(), 64));
    sim.CorruptNextReplyCheckByte();
    reply = Ask(MakeFrame({0x92}));
    EXPECT_EQ(reply[3], 0xFF);
    // Here the flag is right and only the check byte is wrong.
    EXPECT_NE(reply[63], k9::CProtocol::ComputeCheckByte(reply.data(), 64));
    // Each fault affects one reply only; the reply after it is good again.
    EXPECT_TRUE(GoodReply(Ask(MakeFrame({0x92})), 0x93));
}

TEST_F(CardSimulatorTest, KnobsSendParamNotifyAndLevelsComeAtTheirRate) {
    // 0x123 goes out as an entry for parameter 1 with type byte 0x11 (type 1, high bits 1) and
    // value byte 0x23.
    sim.TurnKnob(1, 0x123);
    const uint8_t* data = nullptr;
    ASSERT_TRUE(sim.Read(&data, 100));
    const Frame notify = Sealed(MakeFrame({0x9E, 0, 0, 0, 1, 1, 0x11, 0x23}));
    EXPECT_TRUE(std::equal(notify.begin(), notify.end(), data));
    EXPECT_EQ(sim.GetParam(1), 0x123);

    sim.SetLevels(30, 40);
    sim.SetLevelReportInterval(20);
    int levels = 0;
    const qint64 ms = k9test::TimeMs([&] {
        // Reads until five level reports with the set levels 30 and 40 have arrived, or a read
        // waits 200 ms in vain.
        while (levels < 5 && sim.Read(&data, 200))
            levels += data[0] == 0x1F && data[4] == 30 && data[5] == 40;
    });
    EXPECT_EQ(levels, 5);
    // At 20 ms apart, five reports take at least four intervals, 80 ms.
    EXPECT_GE(ms, 80);
}

TEST_F(CardSimulatorTest, ALevelSourceIsAskedAtEachReportUntilItIsRemoved) {
    int asked = 0;
    sim.SetLevels(1, 2);
    // The source returns (n, 9 - n) on its nth call, so each report shows how many times it was
    // asked.
    sim.SetLevelSource([&asked] {
        ++asked;
        return std::pair<uint8_t, uint8_t>(uint8_t(asked), uint8_t(9 - asked));
    });
    sim.SetLevelReportInterval(5);
    const uint8_t* data = nullptr;
    for (int report = 1; report <= 3; ++report) {
        ASSERT_TRUE(sim.Read(&data, 200));
        EXPECT_EQ(data[0], 0x1F);
        // Report n must carry the source's nth answer.
        EXPECT_EQ(data[4], report);
        EXPECT_EQ(data[5], 9 - report);
    }
    sim.SetLevelSource(nullptr);
    sim.SetLevels(7, 8);
    ASSERT_TRUE(sim.Read(&data, 200));
    // With the source removed, reports carry the fixed levels again.
    EXPECT_EQ(data[4], 7);
    EXPECT_EQ(data[5], 8);
    // After removal the source is not called any more, so the count stays at three.
    EXPECT_EQ(asked, 3);
    sim.SetLevelReportInterval(0);
}

TEST_F(CardSimulatorTest, UnplugAfterFramesLeavesTheLastOneUnanswered) {
    // The second frame written is the last: it is accepted, and then the card counts as unplugged.
    sim.UnplugAfterFrames(2);
    EXPECT_TRUE(GoodReply(Ask(MakeFrame({0x92})), 0x93));
    const Frame frame = Sealed(MakeFrame({0x92}));
    EXPECT_TRUE(sim.Write(frame.data(), 64));
    EXPECT_FALSE(sim.IsPlugged());
    // Unplugging leaves the handle open, but writes and reads through it now fail.
    EXPECT_TRUE(sim.IsOpen());  // the handle outlives the node until it is closed
    EXPECT_FALSE(sim.Write(frame.data(), 64));
    const uint8_t* data = nullptr;
    EXPECT_FALSE(sim.Read(&data, 10));
    sim.CloseDevice();
    // Once closed, the device cannot be opened again until Replug.
    EXPECT_FALSE(sim.OpenDevice());
    sim.Replug();
    EXPECT_TRUE(sim.OpenDevice());
    EXPECT_TRUE(GoodReply(Ask(MakeFrame({0x92})), 0x93));
}
