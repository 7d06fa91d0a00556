// Loading a sound into a slot of the simulated card: the begin frame, the blocks, the messages
// to the dialog, the collected bytes decoding back to the sound, and the failures.
#include <gtest/gtest.h>

#include <QEvent>
#include <algorithm>
#include <chrono>
#include <vector>

#include "SoundFixtures.h"
#include "core/base/WindowMessage.h"
#include "core/device/DeviceManager.h"
#include "core/device/NvAudioProtocol.h"
#include "core/sound/CardSound.h"
#include "core/sound/ImaAdpcm.h"
#include "core/sound/SampleConvert.h"
#include "core/sound/SoundTransfer.h"
#include "sim/CardSimulator.h"
#include "support/WaitFor.h"

using namespace std::chrono_literals;
using k9::CSoundTransfer;

namespace {

// Collects the window messages that the transfer posts to it as Qt custom events, keeping message,
// wParam and lParam in arrival order.
class MessageLog : public QObject {
  public:
    struct Entry {
        unsigned message;
        uintptr_t wParam;
        intptr_t lParam;
    };
    std::vector<Entry> entries;
    // The third transfer message marks the end, whether the transfer succeeded or failed.
    bool Ended() const { return !entries.empty() && entries.back().message == k9::kMsgSoundTransfer3; }

  protected:
    void customEvent(QEvent* event) override {
        if (event->type() != k9::WindowMessageEvent::Type()) return;
        const auto* m = static_cast<k9::WindowMessageEvent*>(event);
        entries.push_back({m->Message(), m->WParam(), m->LParam()});
    }
};

class TransferTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Replies come back without simulated delay, which keeps the 4286-block transfer short.
        sim.SetReplyLatency(0us);
        ASSERT_TRUE(mgmt.Connect(&sim, &protocol));
    }
    void TearDown() override { mgmt.Disconnect(); }

    bool Send(const QByteArray& data, int slot = 2) {
        // Waits up to 60 s for the end message; a refused Start returns false at once.
        if (!transfer.Start(&mgmt, protocol.GetFrameLength(), slot, data, &log)) return false;
        return k9test::WaitFor([this] { return log.Ended(); }, 60000);
    }

    k9::CardSimulator sim;
    k9::CNvAudioProtocol protocol;
    k9::CDeviceManager mgmt;
    MessageLog log;
    CSoundTransfer transfer;
};

}  // namespace

TEST_F(TransferTest, TenSecondsOfSoundReachTheSlotAndDecodeBack) {
    const QByteArray pcm = k9test::SinePcm(k9::kCardSampleRate, 1, 10.0);
    ASSERT_EQ(pcm.size() / 2, 480000);
    const QByteArray encoded = k9::EncodeCardSound(pcm);
    // 480000 samples are encoded at two per byte into 240000 bytes.
    ASSERT_EQ(encoded.size(), 240000);
    ASSERT_TRUE(Send(encoded));

    const auto begin = sim.FramesFromHost(k9::CMD_SOUND_BEGIN);
    ASSERT_EQ(begin.size(), 1u);
    const uint8_t expected[] = {0xBE, 0x10, 0x00, 0x80, 0xA9, 0x03};  // 4286 blocks, 240000 bytes
    EXPECT_EQ(begin[0][4], 2);
    EXPECT_EQ(0, std::memcmp(&begin[0][5], expected, 6));

    const auto blocks = sim.FramesFromHost(k9::CMD_SOUND_DATA);
    ASSERT_EQ(blocks.size(), 4286u);
    const k9::Frame& last = blocks.back();
    // Each data frame carries 56 bytes of sound at 4 … 59 and a 3-byte little-endian block number
    // at 60 … 62. Blocks 0 … 4284 take 239960 bytes, so the last block, 4285, holds the remaining
    // 40.
    EXPECT_EQ(last[60] | last[61] << 8 | last[62] << 16, 4285);
    for (int i = 4 + 40; i < 60; ++i) EXPECT_EQ(last[i], 0) << i;  // 40 bytes of sound, 16 zeros

    const auto slot = sim.GetSoundSlot(2);
    EXPECT_EQ(slot.blocksAnnounced, 4286);
    EXPECT_EQ(slot.lengthAnnounced, 240000);
    EXPECT_EQ(slot.blocksReceived, 4286);
    ASSERT_EQ(slot.data, encoded);

    std::vector<int16_t> back(480000);
    k9::CImaAdpcmDecoder decoder;
    decoder.Decode(reinterpret_cast<const uint8_t*>(slot.data.constData()), back.data(), 240000);
    double error = 0, energy = 0;
    for (qsizetype i = 1000; i < 480000; ++i) {
        const double s = k9test::SampleAt(pcm, i);
        error += (s - back[size_t(i)]) * (s - back[size_t(i)]);
        energy += s * s;
    }
    // The error energy must stay under 1 % of the signal's, about 20 dB below it, counting from
    // sample 1000 on.
    EXPECT_LT(error / energy, 0.01);

    // One start message, one progress message per block and one end message: 1 + 4286 + 1.
    ASSERT_GE(log.entries.size(), 4288u);
    EXPECT_EQ(log.entries.front().message, unsigned(k9::kMsgSoundTransfer1));
    EXPECT_EQ(log.entries.front().lParam, 240000);
    EXPECT_EQ(log.entries[1].message, unsigned(k9::kMsgSoundTransfer2));
    // Progress is the byte count sent so far: 56 after the first block and 240000 after the last.
    // The end message carries 0 for success.
    EXPECT_EQ(log.entries[1].wParam, 56u);
    EXPECT_EQ(log.entries[log.entries.size() - 2].wParam, 240000u);
    EXPECT_EQ(log.entries.back().wParam, 0u);

    // Progress comes in bursts, but every block has its message, in order, before the end.
    std::vector<uintptr_t> progress, every;
    for (const auto& e : log.entries) {
        if (e.message == unsigned(k9::kMsgSoundTransfer2)) progress.push_back(e.wParam);
    }
    // Block k reports 56 × k bytes, capped at the length: block 4286 would give 240016 and reports
    // 240000.
    for (uintptr_t k = 1; k <= 4286; ++k) every.push_back(std::min<uintptr_t>(56 * k, 240000));
    EXPECT_EQ(progress, every);
}

TEST_F(TransferTest, AnEmptySoundSendsOnlyTheBeginFrame) {
    ASSERT_TRUE(Send(QByteArray(), 1));
    EXPECT_EQ(sim.FramesFromHost(k9::CMD_SOUND_BEGIN).size(), 1u);
    EXPECT_TRUE(sim.FramesFromHost(k9::CMD_SOUND_DATA).empty());
    // Only the start and end messages are posted, and the end carries 0.
    ASSERT_EQ(log.entries.size(), 2u);
    EXPECT_EQ(log.entries.back().wParam, 0u);
}

TEST(SoundTransferFrames, LengthIsCappedBeforeTheBlocksAreCounted) {
    struct Case {
        int length, frameLength, blocks, announced;
    } cases[] = {
        {240000, 64, 4286, 240000},    {56, 64, 1, 56},   {57, 64, 2, 57},
        {4000000, 64, 61792, 3460300}, {100, 40, 4, 100}, {0, 64, 0, 0},
    };
    for (const Case& c : cases) {
        const k9::Frame f = CSoundTransfer::BeginFrame(3, c.length, c.frameLength);
        EXPECT_EQ(f[0], 0xB0);
        EXPECT_EQ(f[4], 3);
        EXPECT_EQ(f[5] | f[6] << 8 | f[7] << 16, c.blocks) << c.length;
        EXPECT_EQ(f[8] | f[9] << 8 | f[10] << 16, c.announced) << c.length;
    }
    // On a 40-byte link the block number sits at bytes 36 … 38 after 32 bytes of sound.
    const k9::Frame d = CSoundTransfer::DataFrame(QByteArray(100, '\x5A'), 3, 40);
    EXPECT_EQ(d[0], 0xB2);
    // Block 3 starts at offset 3 × 32 = 96, so only 4 of the 100 bytes remain: they fill bytes 4 …
    // 7, and zeros follow.
    EXPECT_EQ(d[4], 0x5A);
    EXPECT_EQ(d[4 + 3], 0x5A);
    EXPECT_EQ(d[4 + 4], 0);
    EXPECT_EQ(d[36], 3);
}

TEST_F(TransferTest, AnUnpluggedCardEndsTheTransferWithFailure) {
    sim.UnplugAfterFrames(50);
    ASSERT_TRUE(Send(QByteArray(56 * 200, '\x11')));
    // The end message carries 1, a failure; the simulator unplugged after 50 frames, so fewer than
    // the 200 blocks went out.
    EXPECT_EQ(log.entries.back().wParam, 1u);
    EXPECT_LT(sim.FramesFromHost(k9::CMD_SOUND_DATA).size(), 200u);
}

TEST_F(TransferTest, AMissingCardFailsAtTheBeginFrameWithoutBlocks) {
    sim.UnplugNow();
    ASSERT_TRUE(Send(QByteArray(1000, '\x22')));
    // The failure comes at the begin frame, so neither a start nor a progress message is posted,
    // only the failed end.
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries.back().message, unsigned(k9::kMsgSoundTransfer3));
    EXPECT_EQ(log.entries.back().wParam, 1u);
    EXPECT_TRUE(sim.FramesFromHost(k9::CMD_SOUND_DATA).empty());
}

TEST_F(TransferTest, StartIsRefusedWithoutALinkOrWhileRunning) {
    EXPECT_FALSE(transfer.Start(nullptr, 64, 1, QByteArray(10, 'x'), &log));
    EXPECT_FALSE(transfer.Start(&mgmt, 50, 1, QByteArray(10, 'x'), &log));
    // Neither refusal posts any message.
    EXPECT_TRUE(log.entries.empty());
}
