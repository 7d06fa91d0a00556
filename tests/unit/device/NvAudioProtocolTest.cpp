// The card's protocol: unsolicited frames, the greeting, the utility exchanges and the bulk-send
// worker's messages.
#include <gtest/gtest.h>

#include <QObject>
#include <vector>

#include "DeviceTestSupport.h"
#include "FakeDeviceMgmt.h"
#include "core/base/Events.h"
#include "core/base/NotifyCenter.h"
#include "core/base/WindowMessage.h"
#include "core/device/NvAudioProtocol.h"

using k9::CNvAudioProtocol;
using k9::Frame;
using k9::FrameList;
using k9test::FakeDeviceMgmt;
using k9test::LogCapture;
using k9test::MakeFrame;
using k9test::Sealed;
using k9test::WaitFor;

namespace {

// Collects the EventRecvData frames delivered on this (the UI) thread.
class RecvDataSink : public QObject {
  public:
    // Handlers are tied to this object, and frames reach them through the UI thread's event loop.
    // That is why the tests pump or wait for events before looking at frames.
    RecvDataSink() {
        k9::NotifyCenter::Instance().Subscribe<k9::EventRecvData>(
            this, [this](const k9::EventRecvData& e) { frames.push_back(e.data); });
    }
    std::vector<std::array<uint8_t, 64>> frames;
};

// Collects the window messages posted to it.
class MessageSink : public QObject {
  public:
    struct Message {
        unsigned message;
        uintptr_t wParam;
        intptr_t lParam;
    };
    std::vector<Message> messages;

  protected:
    // Only window-message events are kept, each stored as message, wParam and lParam in the order
    // they arrive.
    void customEvent(QEvent* event) override {
        if (event->type() != k9::WindowMessageEvent::Type()) return;
        auto* m = static_cast<k9::WindowMessageEvent*>(event);
        messages.push_back({m->Message(), m->WParam(), m->LParam()});
    }
};

// Builds an unsealed 0x9E frame whose byte 3 is the flag under test; the callers seal it with
// Sealed.
Frame ParamNotify(uint8_t flag) {
    return MakeFrame({0x9E, 0, 0, flag, 1, 0x00, 0x10, 0x07});  // one triple: parameter 0 = 7
}

}  // namespace

struct NotifyCase {
    const char* name;
    Frame frame;
    uint8_t status;
    bool delivered;
    const char* logText;
};

// Each case expects exactly one answer, with code 0x9F and byte 3 set to a status: 0xFF for a good
// frame, 0x03 for a wrong check byte and 0xA0 for a nonzero flag. Only the good frame reaches
// subscribers.
TEST(NvAudioProtocolTest, ParamNotifyIsAnsweredWithItsStatusAndDeliveredOnlyWhenGood) {
    // XOR with 0x55 spoils the byte that Sealed wrote at index 63 and leaves every other byte as
    // it was.
    Frame badCheck = Sealed(ParamNotify(0));
    badCheck[63] ^= 0x55;
    Frame badBoth = Sealed(ParamNotify(5));
    badBoth[63] ^= 0x55;
    const NotifyCase cases[] = {
        {"good", Sealed(ParamNotify(0)), 0xFF, true, nullptr},
        {"wrong check byte", badCheck, 0x03, false, "CheckReply error: reply crc 0x"},
        {"flag 5", Sealed(ParamNotify(5)), 0xA0, false, "CheckReply error: reply falg 0x05 != 0  cmd=0x9e"},
        {"both wrong: flag wins", badBoth, 0xA0, false, "CheckReply error: reply falg 0x05 != 0  cmd=0x9e"},
    };
    for (const auto& c : cases) {
        // Each case gets a fresh manager, protocol, sink and log capture, so answers and
        // deliveries from one case cannot be counted in the next.
        FakeDeviceMgmt mgmt;
        CNvAudioProtocol protocol;
        protocol.AttachDeviceMgmt(&mgmt);
        RecvDataSink sink;
        LogCapture log;
        EXPECT_EQ(protocol.OnRecvData(c.frame.data()), 0) << c.name;
        ASSERT_EQ(mgmt.NotReceive().size(), 1u) << c.name;
        Frame expected = c.frame;
        expected[0] = 0x9F;
        expected[3] = c.status;
        const Frame answer = mgmt.NotReceive()[0];
        // The answer is the received frame with code and status replaced (the manager seals it).
        EXPECT_TRUE(std::equal(answer.begin(), answer.begin() + 63, expected.begin())) << c.name;
        // The event loop runs before counting, so any delivery, wanted or not, has reached the
        // sink by then.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(sink.frames.size(), c.delivered ? 1u : 0u) << c.name;
        if (c.delivered) {
            EXPECT_EQ(sink.frames[0], c.frame) << c.name;  // the received frame, not the answer
        }
        // A rejected frame must log both its reason and the method name at least once.
        if (c.logText) {
            EXPECT_GE(log.Count(c.logText), 1) << c.name;
            EXPECT_GE(log.Count("CNvAudioProtocol::OnRecvData"), 1) << c.name;
        }
    }
}

// A 0x1F frame carries levels in bytes 4 and 5. The test expects it to be passed on even with its
// check byte flipped, and no answer to be sent.
TEST(NvAudioProtocolTest, LevelReportIsDeliveredEvenWithAWrongCheckByteAndNotAnswered) {
    FakeDeviceMgmt mgmt;
    CNvAudioProtocol protocol;
    protocol.AttachDeviceMgmt(&mgmt);
    RecvDataSink sink;
    Frame level = Sealed(MakeFrame({0x1F, 0, 0, 0, 40, 50}));
    level[63] ^= 0xFF;
    protocol.OnRecvData(level.data());
    // WaitFor is used here because the delivery arrives only through the event loop.
    EXPECT_TRUE(WaitFor([&] { return sink.frames.size() == 1; }));
    EXPECT_EQ(sink.frames[0][4], 40);
    EXPECT_EQ(sink.frames[0][5], 50);
    EXPECT_TRUE(mgmt.NotReceive().empty());
}

TEST(NvAudioProtocolTest, OtherCodesAreIgnored) {
    FakeDeviceMgmt mgmt;
    CNvAudioProtocol protocol;
    protocol.AttachDeviceMgmt(&mgmt);
    RecvDataSink sink;
    // 0x9F is the code the protocol itself answers with, yet a frame carrying it is ignored like
    // the other unhandled codes.
    for (uint8_t code : {0x00, 0x91, 0x93, 0x95, 0x9F, 0xB3}) {
        protocol.OnRecvData(Sealed(MakeFrame({code})).data());
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(sink.frames.empty());
    EXPECT_TRUE(mgmt.NotReceive().empty());
}

// Attaching sends one greeting: a 0x90 frame with byte 4 set to 1, using 3 attempts and 500 ms.
// The manager stays attached even though the fake refuses the greeting.
TEST(NvAudioProtocolTest, AttachGreetsTheCardAndDetachForgetsTheManager) {
    FakeDeviceMgmt mgmt;
    mgmt.answer = [](const Frame&) { return false; };  // the outcome of the greeting is ignored
    CNvAudioProtocol protocol;
    protocol.AttachDeviceMgmt(&mgmt);
    ASSERT_EQ(mgmt.Requests().size(), 1u);
    const auto greeting = mgmt.Requests()[0];
    EXPECT_EQ(greeting.frame, MakeFrame({0x90, 0, 0, 0, 1}));
    EXPECT_EQ(greeting.attempts, 3);
    EXPECT_EQ(greeting.timeoutMs, 500);
    EXPECT_EQ(protocol.GetDeviceMgmt(), &mgmt);
    protocol.DetachDeviceMgmt();
    EXPECT_EQ(protocol.GetDeviceMgmt(), nullptr);
}

TEST(NvAudioProtocolTest, GreetingLeftToTheConnectorIsSentByGreetOnly) {
    FakeDeviceMgmt mgmt;
    CNvAudioProtocol protocol;
    protocol.SetGreetOnAttach(false);
    // Greet reports false while no manager is attached; the final request count shows it sent
    // nothing.
    EXPECT_FALSE(protocol.Greet());  // no manager yet
    protocol.AttachDeviceMgmt(&mgmt);
    EXPECT_TRUE(mgmt.Requests().empty());
    // Greet returns the outcome of its exchange. It is true with the fake's default answer and
    // false once the answer fails, and both greetings are recorded.
    EXPECT_TRUE(protocol.Greet());
    mgmt.answer = [](const Frame&) { return false; };
    EXPECT_FALSE(protocol.Greet());
    const auto requests = mgmt.Requests();
    ASSERT_EQ(requests.size(), 2u);
    for (const auto& r : requests) {
        EXPECT_EQ(r.frame, MakeFrame({0x90, 0, 0, 0, 1}));
        EXPECT_EQ(r.attempts, 3);
        EXPECT_EQ(r.timeoutMs, 500);
    }
}

TEST(NvAudioProtocolTest, UtilityOperationsFailAtOnceWithoutAManager) {
    CNvAudioProtocol protocol;
    Frame reply{};
    EXPECT_FALSE(protocol.QueryDeviceInfo(reply.data()));
    EXPECT_FALSE(protocol.SendFrames({MakeFrame({0x94})}));
    // Attaching a null manager counts as having none.
    protocol.AttachDeviceMgmt(nullptr);
    EXPECT_FALSE(protocol.QueryDeviceInfo(reply.data()));
}

TEST(NvAudioProtocolTest, UtilityOperationsUseTheirAttemptsAndTimeouts) {
    FakeDeviceMgmt mgmt;
    CNvAudioProtocol protocol;
    protocol.AttachDeviceMgmt(&mgmt);
    Frame reply{};
    // The fake's reply lands in the caller's buffer, and its first byte is 0x93.
    EXPECT_TRUE(protocol.QueryDeviceInfo(reply.data()));
    EXPECT_EQ(reply[0], 0x93);
    EXPECT_TRUE(protocol.SendFrames({}));  // empty: success without traffic
    EXPECT_TRUE(protocol.SendFrames({MakeFrame({0x94}), MakeFrame({0x96})}));
    const auto requests = mgmt.Requests();
    // Request 0 is the greeting from attach. The device-info query uses 300 ms, each frame of
    // SendFrames uses 1500 ms, and all use 3 attempts.
    ASSERT_EQ(requests.size(), 4u);  // greeting, 0x92, 0x94, 0x96
    EXPECT_EQ(requests[1].frame[0], 0x92);
    EXPECT_EQ(requests[1].attempts, 3);
    EXPECT_EQ(requests[1].timeoutMs, 300);
    for (int i : {2, 3}) {
        EXPECT_EQ(requests[i].attempts, 3);
        EXPECT_EQ(requests[i].timeoutMs, 1500);
    }
}

TEST(NvAudioProtocolTest, SendFramesStopsAtTheFirstFailure) {
    FakeDeviceMgmt mgmt;
    CNvAudioProtocol protocol;
    protocol.AttachDeviceMgmt(&mgmt);
    // Byte 2 numbers the packets, so packet 1 fails and packet 2 is never sent. One greeting plus
    // packets 0 and 1 makes 3 requests.
    mgmt.answer = [](const Frame& f) { return f[2] != 1; };  // packet 1 is never acknowledged
    FrameList frames;
    for (uint8_t i = 0; i < 3; ++i) frames.push_back(MakeFrame({0x94, 0, i}));
    EXPECT_FALSE(protocol.SendFrames(frames));
    EXPECT_EQ(mgmt.Requests().size(), 1u + 2u);  // greeting, packets 0 and 1
}

struct BulkCase {
    const char* name;
    int frames;
    int failAt;  // -1: none
    std::vector<intptr_t> progress;
    intptr_t result;
};

// Progress comes as wParam 3, and the end comes as wParam 7 with lParam 1 or 0. The expected
// values match 100 × sent ÷ total, rounded down. Three frames give 0, 33, 66 and 100. A failure on
// the second frame stops after 33. An empty queue posts only 0 before its success.
TEST(NvAudioProtocolTest, BulkSendPostsProgressThenTheResult) {
    const BulkCase cases[] = {
        {"three frames", 3, -1, {0, 33, 66, 100}, 1},
        {"second of three fails", 3, 1, {0, 33}, 0},
        {"empty queue", 0, -1, {0}, 1},
    };
    for (const auto& c : cases) {
        FakeDeviceMgmt mgmt;
        CNvAudioProtocol protocol;
        protocol.AttachDeviceMgmt(&mgmt);
        // Only a 0x04 frame whose byte 2 equals failAt fails, so the greeting passes. failAt −1
        // never equals a byte, so that case has no failure.
        mgmt.answer = [&](const Frame& f) { return f[0] != 0x04 || f[2] != c.failAt; };
        MessageSink sink;
        protocol.SetBulkReceiver(&sink);
        FrameList frames;
        for (int i = 0; i < c.frames; ++i) frames.push_back(MakeFrame({0x04, 0, static_cast<uint8_t>(i)}));
        ASSERT_TRUE(protocol.StartBulkSend(frames)) << c.name;
        // Waiting until the newest message has wParam 7 lets every earlier progress message arrive
        // first.
        ASSERT_TRUE(WaitFor([&] { return !sink.messages.empty() && sink.messages.back().wParam == 7; }))
            << c.name;
        std::vector<intptr_t> progress;
        for (const auto& m : sink.messages) {
            EXPECT_EQ(m.message, 1125u) << c.name;
            if (m.wParam == 3) progress.push_back(m.lParam);
        }
        EXPECT_EQ(progress, c.progress) << c.name;
        EXPECT_EQ(sink.messages.back().lParam, c.result) << c.name;
        EXPECT_FALSE(protocol.IsBulkSendBusy()) << c.name;
        for (const auto& r : mgmt.Requests()) {
            if (r.frame[0] != 0x04) continue;
            EXPECT_EQ(r.attempts, 3);
            EXPECT_EQ(r.timeoutMs, 1500);
        }
        // The receiver is cleared before the sink goes out of scope at the end of the iteration,
        // so the protocol keeps no pointer to it.
        protocol.SetBulkReceiver(nullptr);
    }
}

TEST(NvAudioProtocolTest, BulkSendStartedWhileBusyIsIgnored) {
    FakeDeviceMgmt mgmt;
    CNvAudioProtocol protocol;
    protocol.AttachDeviceMgmt(&mgmt);
    std::mutex gate;
    gate.lock();
    // The answer is set after attaching, so the greeting is not held by the gate. Only the
    // worker's first 0x04 frame blocks, until the test unlocks.
    mgmt.answer = [&](const Frame&) {
        std::lock_guard<std::mutex> wait(gate);  // hold the worker on its first frame
        return true;
    };
    EXPECT_TRUE(protocol.StartBulkSend({MakeFrame({0x04}), MakeFrame({0x04})}));
    EXPECT_TRUE(protocol.IsBulkSendBusy());
    // A start while the worker runs returns false and drops its frame; the count of 0x06 requests
    // confirms this after the worker ends.
    EXPECT_FALSE(protocol.StartBulkSend({MakeFrame({0x06})}));
    gate.unlock();
    // Waits for the worker, so the busy flag and the request list are read only after it has
    // finished.
    protocol.WaitBulkSend();
    EXPECT_FALSE(protocol.IsBulkSendBusy());
    int sixes = 0;
    for (const auto& r : mgmt.Requests()) sixes += r.frame[0] == 0x06;
    EXPECT_EQ(sixes, 0);
    EXPECT_TRUE(protocol.StartBulkSend({MakeFrame({0x06})}));  // free again after the worker ended
    protocol.WaitBulkSend();
}
