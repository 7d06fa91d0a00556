// The device manager's request/reply rules, its receive loop and its connection lifecycle, against
// the card simulator and a scripted device.
#include <gtest/gtest.h>

#include <QObject>
#include <atomic>
#include <future>
#include <random>
#include <thread>

#include "DeviceTestSupport.h"
#include "ScriptedDevice.h"
#include "core/base/Events.h"
#include "core/base/NotifyCenter.h"
#include "core/base/WindowMessage.h"
#include "core/device/DeviceManager.h"
#include "core/device/IDevicePnpNotificationReceiver.h"
#include "core/device/NvAudioProtocol.h"
#include "core/model/ParamPackets.h"
#include "core/model/ParamTable.h"
#include "sim/CardSimulator.h"

using namespace std::chrono_literals;
using k9::CardSimulator;
using k9::CDeviceManager;
using k9::CNvAudioProtocol;
using k9::Frame;
using k9test::LogCapture;
using k9test::MakeFrame;
using k9test::Sealed;
using k9test::TimeMs;
using k9test::WaitFor;

namespace {

class RecvDataSink : public QObject {
  public:
    RecvDataSink() {
        k9::NotifyCenter::Instance().Subscribe<k9::EventRecvData>(
            this, [this](const k9::EventRecvData& e) { frames.push_back(e.data); });
    }
    std::vector<std::array<uint8_t, 64>> frames;
};

class PnpLog : public k9::IDevicePnpNotificationReceiver {
  public:
    std::function<void(bool)> onEvent;
    std::vector<std::pair<bool, QString>> events;
    void OnDevicePnp(bool removed, const QString& path) override {
        events.emplace_back(removed, path);
        if (onEvent) onEvent(removed);
    }
};

class DeviceManagerTest : public ::testing::Test {
  protected:
    bool Exchange(uint8_t cmd, Frame* reply = nullptr, int attempts = 3, int timeoutMs = 300) {
        Frame frame = MakeFrame({cmd});
        Frame local{};
        // Sends a frame holding only the command; without a caller buffer the reply goes into a
        // local frame.
        return mgmt.SendAndReceive(frame.data(), (reply ? reply : &local)->data(), attempts, timeoutMs);
    }

    CardSimulator sim;
    CNvAudioProtocol protocol;
    CDeviceManager mgmt;  // last: disconnects before protocol and simulator go
};

}  // namespace

TEST_F(DeviceManagerTest, NothingConnectedFailsAtOnceWithoutWriting) {
    LogCapture log;
    EXPECT_FALSE(mgmt.IsConnected());
    EXPECT_LT(TimeMs([&] { EXPECT_FALSE(Exchange(0x92, nullptr, 3, 1000)); }), 500);
    Frame frame = MakeFrame({0x9F});
    EXPECT_FALSE(mgmt.SendNotReceive(frame.data()));
    EXPECT_TRUE(sim.Traffic().empty());
    // The refusal is logged once, with the command code.
    EXPECT_EQ(log.Count("no device connected. cmd=0x92"), 1);
}

TEST_F(DeviceManagerTest, ConnectGreetsTheCardAndRepliesReachTheSender) {
    ASSERT_TRUE(mgmt.Connect(&sim, &protocol));
    EXPECT_TRUE(mgmt.IsConnected());
    EXPECT_EQ(mgmt.GetDevice(), &sim);
    const auto greetings = sim.FramesFromHost(0x90);
    ASSERT_EQ(greetings.size(), 1u);
    // Connect opens the session with a sealed 0x90 frame carrying 1 in byte 4.
    EXPECT_EQ(greetings[0], Sealed(MakeFrame({0x90, 0, 0, 0, 1})));
    Frame info{};
    ASSERT_TRUE(protocol.QueryDeviceInfo(info.data()));
    EXPECT_EQ(info[0], 0x93);
    EXPECT_EQ(info[3], 0xFF);
    EXPECT_EQ(info[4], 0x10);
    EXPECT_EQ(info[6], 0x21);
    // These are the simulator's default device info values, at the byte places that
    // DeviceInfoIsConfigurable shows.
    EXPECT_EQ(info[14], 1);
}

TEST_F(DeviceManagerTest, MissingReplyTakesAttemptsTimesTimeoutWithOneLineEach) {
    ASSERT_TRUE(mgmt.Connect(&sim, &protocol));
    // Clears the greeting so only this exchange's frames are counted.
    sim.ClearTraffic();
    sim.DropReplies(3);
    LogCapture log;
    const qint64 ms = TimeMs([&] { EXPECT_FALSE(Exchange(0x92, nullptr, 3, 100)); });
    // Three attempts of 100 ms each take at least 300 ms; the upper bound allows for a slow
    // machine.
    EXPECT_GE(ms, 300);
    EXPECT_LT(ms, 800);
    EXPECT_EQ(log.Count("WaitTimeout. cmd=0x92"), 3);
    EXPECT_EQ(log.Count("CDeviceManager::SendAndReceive"), 3);
    EXPECT_EQ(sim.FramesFromHost(0x92).size(), 3u);
}

TEST_F(DeviceManagerTest, LateReplyToOneAttemptSatisfiesTheNext) {
    ASSERT_TRUE(mgmt.Connect(&sim, &protocol));
    // Attempts of 500 ms: the first one's answer comes 600 ms in, early in the second attempt,
    // with room enough for a busy machine before that attempt would end.
    sim.SetReplyLatency(600ms);
    LogCapture log;
    const qint64 ms = TimeMs([&] { EXPECT_TRUE(Exchange(0x92, nullptr, 3, 500)); });
    // 590 rather than 600 allows for timer granularity.
    EXPECT_GE(ms, 590);
    EXPECT_LT(ms, 1000);  // answered during the second attempt, not after it
    // Only the first attempt times out; its late reply answers the second.
    EXPECT_EQ(log.Count("WaitTimeout. cmd=0x92"), 1);
}

// One fault to inject: its label, a pointer to the simulator method that sets it up, and the log
// line it should cause.
struct BadReplyCase {
    const char* name;
    void (CardSimulator::*fault)();
    const char* logText;
};

TEST_F(DeviceManagerTest, RejectedReplyCountsAsAFailedAttempt) {
    const BadReplyCase cases[] = {
        {"wrong check byte", &CardSimulator::CorruptNextReplyCheckByte, "CheckReply error: reply crc"},
        {"flag not 0xFF", &CardSimulator::CorruptNextReplyFlag,
         "CheckReply error: reply falg 0x00 != 0xff  cmd=0x93"},
    };
    ASSERT_TRUE(mgmt.Connect(&sim, &protocol));
    for (const auto& c : cases) {
        sim.ClearTraffic();
        (sim.*c.fault)();
        LogCapture log;
        Frame reply{};
        // The rejected first reply costs one attempt, the second attempt succeeds, so two 0x92
        // frames are sent and one timeout is logged.
        EXPECT_TRUE(Exchange(0x92, &reply)) << c.name;
        EXPECT_EQ(reply[3], 0xFF) << c.name;
        EXPECT_EQ(log.Count(c.logText), 1) << c.name;
        EXPECT_EQ(log.Count("WaitTimeout. cmd=0x92"), 1) << c.name;
        EXPECT_EQ(sim.FramesFromHost(0x92).size(), 2u) << c.name;
    }
}

TEST_F(DeviceManagerTest, ReplyAfterItsTimeoutDoesNotAnswerTheNextExchange) {
    ASSERT_TRUE(mgmt.Connect(&sim, &protocol));
    sim.SetReplyLatency(100ms);
    // The reply comes at 100 ms, long after this single 30 ms attempt has given up.
    EXPECT_FALSE(Exchange(0x92, nullptr, 1, 30));
    sim.SetReplyLatency(150ms);
    Frame reply{};
    EXPECT_TRUE(Exchange(0x94, &reply, 1, 1000));  // the stray 0x93 arrives meanwhile and is ignored
    // The late 0x93 must not be taken as the answer to 0x94; only 0x95 matches.
    EXPECT_EQ(reply[0], 0x95);
}

TEST_F(DeviceManagerTest, UnmatchedParamNotifyDuringAWriteGoesToTheProtocol) {
    k9test::ScriptedDevice device;
    // On 0x94 the device first sends an unsolicited 0x9E and only then the 0x95 reply.
    device.responder = [&](const Frame& f) {
        if (f[0] == 0x90) device.Push(Sealed(MakeFrame({0x91, 0, 0, 0xFF, 1})));
        if (f[0] == 0x94) {
            device.Push(Sealed(MakeFrame({0x9E, 0, 0, 0, 1, 0x01, 0x10, 0x03})));  // the card's own knob
            device.Push(Sealed(MakeFrame({0x95, 0, 0, 0xFF})));
        }
    };
    RecvDataSink sink;
    ASSERT_TRUE(mgmt.Connect(&device, &protocol));
    Frame reply{};
    ASSERT_TRUE(Exchange(0x94, &reply));
    EXPECT_EQ(reply[0], 0x95);
    // The 0x9E does not match the waiting request, so it is published as EventRecvData instead.
    ASSERT_TRUE(WaitFor([&] { return sink.frames.size() == 1; }));
    EXPECT_EQ(sink.frames[0][0], 0x9E);
    ASSERT_TRUE(WaitFor([&] { return device.Written().size() == 3; }));  // 0x90, 0x94, 0x9F
    const Frame ack = device.Written()[2];
    // The host acknowledges the notify with a sealed 0x9F frame flagged 0xFF.
    EXPECT_EQ(ack[0], 0x9F);
    EXPECT_EQ(ack[3], 0xFF);
    EXPECT_EQ(ack[63], k9::CProtocol::ComputeCheckByte(ack.data(), 64));
    mgmt.Disconnect();  // before `device` goes out of scope
}

TEST_F(DeviceManagerTest, OutputReportOf41BytesGivesFramesOf40) {
    // As the test names show, a second argument of 40 stands for a 41-byte output report, and 32
    // for a 33-byte one.
    sim.SetReportLengths(64, 40);
    ASSERT_TRUE(mgmt.Connect(&sim, &protocol));
    EXPECT_EQ(protocol.GetFrameLength(), 40);
    Frame info{};
    ASSERT_TRUE(protocol.QueryDeviceInfo(info.data()));
    for (const auto& entry : sim.Traffic()) {
        EXPECT_EQ(entry.length, 40);
        // Every frame sent, the greeting included, is 40 bytes long, with its check byte in byte
        // 39.
        EXPECT_EQ(entry.frame[39], k9::CProtocol::ComputeCheckByte(entry.frame.data(), 40));
    }
}

TEST_F(DeviceManagerTest, OutputReportOf33BytesIsRefusedAndDisconnected) {
    sim.SetReportLengths(64, 32);
    LogCapture log;
    EXPECT_FALSE(mgmt.Connect(&sim, &protocol));
    EXPECT_FALSE(mgmt.IsConnected());
    EXPECT_EQ(mgmt.GetDevice(), nullptr);
    EXPECT_FALSE(sim.IsOpen());
    // A refused connection leaves nothing behind: no device, the simulator closed, and no manager
    // set on the protocol.
    EXPECT_EQ(protocol.GetDeviceMgmt(), nullptr);
    EXPECT_EQ(log.Count("unsupported output report length 33"), 1);
    sim.SetReportLengths(64, 64);
    EXPECT_TRUE(mgmt.Connect(&sim, &protocol));  // the next connection works
}

TEST_F(DeviceManagerTest, ConnectTwiceDisconnectsTheFirstDevice) {
    CardSimulator second;
    ASSERT_TRUE(mgmt.Connect(&sim, &protocol));
    ASSERT_TRUE(mgmt.Connect(&second, &protocol));
    // The second Connect closes the first device, and all traffic then goes to the second.
    EXPECT_FALSE(sim.IsOpen());
    EXPECT_TRUE(second.IsOpen());
    sim.ClearTraffic();
    EXPECT_TRUE(Exchange(0x92));
    EXPECT_TRUE(sim.Traffic().empty());
    EXPECT_EQ(second.FramesFromHost(0x92).size(), 1u);
    mgmt.Disconnect();  // before `second` goes out of scope
}

TEST_F(DeviceManagerTest, ConnectsAndDisconnectsAnyNumberOfTimes) {
    for (int round = 0; round < 20; ++round) {
        ASSERT_TRUE(mgmt.Connect(&sim, &protocol)) << round;
        ASSERT_TRUE(Exchange(0x92)) << round;
        mgmt.Disconnect();
        EXPECT_FALSE(mgmt.IsConnected());
        EXPECT_FALSE(Exchange(0x92)) << round;
    }
    // Each of the 20 rounds opens the simulator once.
    EXPECT_EQ(sim.OpenCount(), 20);
}

TEST_F(DeviceManagerTest, DisconnectWakesTheReaderAndAWaitingSenderAtOnce) {
    ASSERT_TRUE(mgmt.Connect(&sim, &protocol));
    // Lets the receive loop start and block in its read, so Disconnect has to wake it.
    std::this_thread::sleep_for(30ms);  // the receive loop now blocks in a read without limit
    sim.DropReplies(10);
    LogCapture log;
    // With replies dropped, this sender could wait up to 3 × 5000 ms if Disconnect did not wake
    // it.
    auto sender = std::async(std::launch::async, [&] { return Exchange(0x92, nullptr, 3, 5000); });
    std::this_thread::sleep_for(50ms);
    EXPECT_LT(TimeMs([&] { mgmt.Disconnect(); }), 1000);
    ASSERT_EQ(sender.wait_for(1000ms), std::future_status::ready);
    EXPECT_FALSE(sender.get());
    // The sender fails with a device-gone line rather than timing out.
    EXPECT_EQ(log.Count("device gone. cmd=0x92"), 1);
    EXPECT_EQ(log.Count("WaitTimeout"), 0);
}

TEST_F(DeviceManagerTest, FailingReadsAreLoggedOncePausedAndStillDisconnectAtOnce) {
    k9test::ScriptedDevice device;
    device.responder = [&](const Frame& f) {
        device.Push(Sealed(MakeFrame({uint8_t(f[0] + 1), 0, 0, 0xFF})));
    };
    ASSERT_TRUE(mgmt.Connect(&device, &protocol));
    LogCapture log;
    const int readsBefore = device.Reads();
    device.SetFailReads(true);
    std::this_thread::sleep_for(500ms);
    const int failedReads = device.Reads() - readsBefore;
    // Over 500 ms, two to four failed reads are expected.
    EXPECT_GE(failedReads, 2);
    EXPECT_LE(failedReads, 4);  // one every 200 ms, not a spin
    EXPECT_EQ(log.Count(" CDeviceManager::RecvThreadProc() -- read return 0"), 1);
    // Disconnect must take under 150 ms even though reads are retried only every 200 ms.
    EXPECT_LT(TimeMs([&] { mgmt.Disconnect(); }), 150);
    device.SetFailReads(false);
    // Reconnecting after the reads work again must give a working link.
    ASSERT_TRUE(mgmt.Connect(&device, &protocol));
    EXPECT_TRUE(Exchange(0x92));
    mgmt.Disconnect();  // before `device` goes out of scope
}

TEST_F(DeviceManagerTest, ConcurrentSendersKeepEveryExchangeIntact) {
    sim.SetReplyLatency(0us);
    ASSERT_TRUE(mgmt.Connect(&sim, &protocol));
    LogCapture log;
    constexpr int kRounds = 150;
    std::atomic<int> failures{0};
    // Runs kRounds exchanges, counting a failure whenever an exchange fails or its reply is not
    // the one for its own request.
    auto run = [&](auto makeFrame, auto checkReply) {
        for (int i = 0; i < kRounds; ++i) {
            Frame frame = makeFrame(i);
            Frame reply{};
            if (!mgmt.SendAndReceive(frame.data(), reply.data(), 3, 1000) || !checkReply(reply)) ++failures;
        }
    };
    std::thread info([&] {
        run([](int) { return MakeFrame({0x92}); },
            [](const Frame& r) { return r[0] == 0x93 && r[4] == 0x10 && r[6] == 0x21; });
    });
    std::thread params([&] {
        run(
            [](int i) {
                // The value written to parameter 0 cycles from 0 to 9.
                return MakeFrame({0x94, 0, 0, 0, 1, 0x00, 0x10, uint8_t(i % 10)});
            },
            [](const Frame& r) { return r[0] == 0x95 && r[3] == 0xFF; });
    });
    std::thread session([&] {
        run(
            [](int) {
                return MakeFrame({0x90, 0, 0, 0, 1});
            },
            [](const Frame& r) { return r[0] == 0x91 && r[4] == 1 && r[5] == 19; });
    });
    // The knob turns cause unsolicited frames whose 0x9F acknowledgements are interleaved with the
    // three senders' exchanges.
    for (int i = 0; i < 50; ++i) {  // the card's knob meanwhile: 0x9F answers from the receive thread
        sim.TurnKnob(13, i);
        std::this_thread::sleep_for(1ms);
    }
    info.join();
    params.join();
    session.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(log.Count("WaitTimeout"), 0);
    // Every one of the 50 knob turns must be acknowledged.
    EXPECT_TRUE(WaitFor([&] { return sim.FramesFromHost(0x9F).size() == 50u; }));
    // The last write sets (150 - 1) % 10 = 9, which is where parameter 0 must end up.
    EXPECT_EQ(sim.GetParam(0), (kRounds - 1) % 10);
}

TEST_F(DeviceManagerTest, UnplugInTheMiddleOfAnExchangeFailsWithinItsBoundAndReconnects) {
    PnpLog pnp;
    sim.SetPnpReceiver(&pnp);
    ASSERT_TRUE(mgmt.Connect(&sim, &protocol));
    // The next frame written unplugs the card: the first attempt gets no reply, and the other two
    // fail to send.
    sim.UnplugAfterFrames(1);
    LogCapture log;
    const qint64 ms = TimeMs([&] { EXPECT_FALSE(Exchange(0x92, nullptr, 3, 200)); });
    EXPECT_LT(ms, 1000);
    // Two send failures are logged, one for each attempt after the unplug.
    EXPECT_EQ(log.Count("Send failed. cmd=0x92"), 2);
    ASSERT_TRUE(WaitFor([&] { return pnp.events.size() == 1; }));
    EXPECT_TRUE(pnp.events[0].first);
    // The removal event carries the simulator's device path; Replug later gives an arrival event.
    EXPECT_EQ(pnp.events[0].second, sim.GetDevicePath());
    mgmt.Disconnect();
    sim.Replug();
    ASSERT_TRUE(WaitFor([&] { return pnp.events.size() == 2; }));
    EXPECT_FALSE(pnp.events[1].first);
    ASSERT_TRUE(mgmt.Connect(&sim, &protocol));
    EXPECT_TRUE(Exchange(0x92));
    sim.SetPnpReceiver(nullptr);
}

TEST_F(DeviceManagerTest, UnplugDuringABulkSendEndsItWithResultZero) {
    class Sink : public QObject {
      public:
        // Each window message is recorded as its (WParam, LParam) pair.
        std::vector<std::pair<uintptr_t, intptr_t>> messages;
        void customEvent(QEvent* e) override {
            if (e->type() != k9::WindowMessageEvent::Type()) return;
            auto* m = static_cast<k9::WindowMessageEvent*>(e);
            messages.emplace_back(m->WParam(), m->LParam());
        }
    } sink;
    PnpLog pnp;
    pnp.onEvent = [&](bool removed) {
        if (removed) mgmt.Disconnect();  // as the application does on removal
    };
    sim.SetPnpReceiver(&pnp);
    protocol.SetBulkReceiver(&sink);
    ASSERT_TRUE(mgmt.Connect(&sim, &protocol));
    // The card unplugs after three of the six bulk frames.
    sim.UnplugAfterFrames(3);
    k9::FrameList frames(6, MakeFrame({0x04}));
    ASSERT_TRUE(protocol.StartBulkSend(frames));
    // A message with WParam 7 ends the bulk send; its LParam 0 is the result of a transfer cut
    // short.
    ASSERT_TRUE(WaitFor([&] { return !sink.messages.empty() && sink.messages.back().first == 7; }, 2500));
    EXPECT_EQ(sink.messages.back().second, 0);
    std::vector<intptr_t> progress;
    for (const auto& m : sink.messages) {
        if (m.first == 3) progress.push_back(m.second);
    }
    // 0, 16 and 33 are 0/6, 1/6 and 2/6 of the six frames as whole percentages (16.7 and 33.3
    // truncated).
    EXPECT_EQ(progress, (std::vector<intptr_t>{0, 16, 33}));
    protocol.SetBulkReceiver(nullptr);
    sim.SetPnpReceiver(nullptr);
}

TEST_F(DeviceManagerTest, MultiPacketEffectWriteIsNumberedAndMarksOnlyTheLastPacket) {
    ASSERT_TRUE(mgmt.Connect(&sim, &protocol));
    std::vector<k9::ParamValue> values;
    for (int id = 0; id < k9::kParamCount; ++id) {
        // Every effect parameter except the effect number gets the distinct value 100 + id.
        if (id != 4 && k9::ParamTable()[id].effect) values.push_back({id, 100 + id});
    }
    // Twenty values are needed to fill more than one packet.
    ASSERT_EQ(values.size(), 20u);
    const k9::FrameList packets = k9::BuildParamPackets(0x96, 4, k9::ParamValue{4, 0x41}, values);
    ASSERT_TRUE(protocol.SendFrames(packets));
    const auto sent = sim.FramesFromHost(0x96);
    ASSERT_EQ(sent.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(sent[i][2], i);
        // Byte 2 numbers the packets 0 and 1; byte 62 is set only in the last one.
        EXPECT_EQ(sent[i][62], i == 1 ? 1 : 0);
        EXPECT_EQ(sent[i][5], 4);  // parameter 4 leads every packet
    }
    // Parameter 4 plus 18 values fill the first packet (19 entries) and parameter 4 plus the other
    // 2 the second (3), giving 20 values in all.
    EXPECT_EQ(sent[0][4], 19);
    EXPECT_EQ(sent[1][4], 3);
    EXPECT_EQ(sim.GetParam(4), 0x41);
    for (const auto& v : values) EXPECT_EQ(sim.GetParam(v.id), v.value) << v.id;
}

TEST_F(DeviceManagerTest, IsNotIdleWhileASenderWaitsOrRightAfterTraffic) {
    ASSERT_TRUE(mgmt.Connect(&sim, &protocol));
    // Right after connect the greeting traffic still counts, so the manager is not idle.
    EXPECT_FALSE(mgmt.IsIdle());
    sim.DropReplies(1);
    auto sender = std::async(std::launch::async, [&] { return Exchange(0x92, nullptr, 1, 300); });
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(mgmt.IsIdle());
    EXPECT_FALSE(sender.get());
    // The failed exchange counts as recent traffic, so the manager is still not idle.
    EXPECT_FALSE(mgmt.IsIdle());
}

TEST_F(DeviceManagerTest, ARequestFromTheReceiveThreadFailsAtOnce) {
    // A protocol that (wrongly) asks the card something while handling an unsolicited frame.
    class AskingProtocol : public k9::CProtocol {
      public:
        CDeviceManager* mgmt = nullptr;
        std::atomic<int> answered{-1};
        int OnRecvData(const uint8_t*) override {
            Frame frame = MakeFrame({0x92});
            Frame reply{};
            // This runs on the receive thread, where SendAndReceive must fail at once and not wait
            // for a reply that only this thread could read.
            answered = mgmt->SendAndReceive(frame.data(), reply.data(), 3, 1000) ? 1 : 0;
            return 0;
        }
    } asking;
    asking.mgmt = &mgmt;
    ASSERT_TRUE(mgmt.Connect(&sim, &asking));
    LogCapture log;
    // A knob turn makes the card send an unsolicited frame, which reaches OnRecvData on the
    // receive thread.
    sim.TurnKnob(0, 1);
    ASSERT_TRUE(WaitFor([&] { return asking.answered.load() >= 0; }, 500));
    EXPECT_EQ(asking.answered.load(), 0);
    EXPECT_EQ(log.Count("called on the receive thread. cmd=0x92"), 1);
    mgmt.Disconnect();
}

// Frames from the card are outside input: garbled ones end as ignored frames or rejected replies,
// never as a crash, and the link keeps working.
TEST_F(DeviceManagerTest, GarbledFramesFromTheCardAreSurvived) {
    // A fixed seed makes the noise the same on every run.
    std::mt19937 random(7);
    k9test::ScriptedDevice device;
    device.responder = [&](const Frame& f) {
        // Acknowledgements get no reply.
        if (f[0] == 0x9F) return;
        Frame noise{};
        for (auto& b : noise) b = static_cast<uint8_t>(random());
        noise[0] = static_cast<uint8_t>(f[0] + 1);  // right code, anything else
        device.Push(noise);
        // A sealed, well-formed reply follows each noise frame, so the request can still be
        // answered.
        device.Push(Sealed(MakeFrame({uint8_t(f[0] + 1), 0, 0, 0xFF})));
    };
    ASSERT_TRUE(mgmt.Connect(&device, &protocol));
    for (int i = 0; i < 300; ++i) {
        Frame noise{};
        for (auto& b : noise) b = static_cast<uint8_t>(random());
        // A third of the stray frames claim the notify code, a third the level report code, and
        // the rest a random one.
        if (i % 3 == 0) noise[0] = 0x9E;
        if (i % 3 == 1) noise[0] = 0x1F;
        device.Push(noise);
    }
    // Despite the noise, each exchange must succeed within three attempts.
    for (int i = 0; i < 20; ++i) EXPECT_TRUE(Exchange(0x92, nullptr, 3, 300)) << i;
    // Processes the events queued on this thread before disconnecting.
    QCoreApplication::processEvents();
    mgmt.Disconnect();
}
