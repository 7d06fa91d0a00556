// The hidraw transport, driven through a SOCK_SEQPACKET socketpair standing in for the node: each
// datagram is one report, as on a hidraw descriptor of a device without report ids.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <future>
#include <thread>

#include "DeviceTestSupport.h"
#include "core/device/DeviceManager.h"
#include "core/device/NvAudioProtocol.h"
#include "platform/HidBase.h"

using namespace std::chrono_literals;
using k9::CHidBase;
using k9::Frame;
using k9test::LogCapture;
using k9test::MakeFrame;
using k9test::Sealed;
using k9test::TimeMs;

namespace {

// The node side of the pair is handed to CHidBase; the test plays the card on the other side.
class HidBaseTest : public ::testing::Test {
  protected:
    void SetUp() override {
        int fds[2];
        // SOCK_SEQPACKET keeps message boundaries, so one send on either end arrives as one whole
        // report on the other.
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds), 0);
        m_node = fds[0];
        m_card = fds[1];
    }
    // Also called by hand from a test to replace the pair; resetting is not needed because SetUp
    // overwrites both descriptors next.
    void TearDown() override {
        if (m_card >= 0) ::close(m_card);
        if (m_node >= 0) ::close(m_node);  // only when no CHidBase took it
    }
    // A transport over the node end with the given report lengths (report-ID byte included).
    std::unique_ptr<CHidBase> MakeHid(int input = 65, int output = 65) {
        auto hid = std::make_unique<CHidBase>(m_node, QStringLiteral("/dev/hidraw-test"), input, output);
        // The transport now owns the node descriptor; marking it -1 keeps TearDown from closing it
        // a second time.
        m_node = -1;
        return hid;
    }
    void CardSends(const void* data, size_t size) { ASSERT_EQ(::send(m_card, data, size, 0), ssize_t(size)); }
    std::vector<uint8_t> CardReceives() {
        uint8_t buffer[512];
        // MSG_DONTWAIT makes this return an empty vector at once when nothing is pending, which is
        // how the tests check that no extra report was sent.
        const ssize_t n = ::recv(m_card, buffer, sizeof buffer, MSG_DONTWAIT);
        return n > 0 ? std::vector<uint8_t>(buffer, buffer + n) : std::vector<uint8_t>{};
    }

    int m_node = -1;
    int m_card = -1;
};

}  // namespace

TEST_F(HidBaseTest, OpensWithTheGivenLengthsAndClosesAgain) {
    auto hid = MakeHid(65, 41);
    // Lengths read -1 until the device is opened.
    EXPECT_EQ(hid->GetInputLength(), -1);
    ASSERT_TRUE(hid->OpenDevice());
    EXPECT_TRUE(hid->IsOpen());
    // The lengths passed in count the report-ID byte; the transport reports them without it, so 65
    // becomes 64 and 41 becomes 40.
    EXPECT_EQ(hid->GetInputLength(), 64);
    EXPECT_EQ(hid->GetOutputLength(), 40);
    LogCapture log;
    EXPECT_FALSE(hid->OpenDevice());
    EXPECT_EQ(log.Count("One device is already opened."), 1);
    hid->CloseDevice();
    EXPECT_FALSE(hid->IsOpen());
    EXPECT_EQ(hid->GetOutputLength(), -1);
}

TEST_F(HidBaseTest, ReportLengthsOutsideOneTo128AreRefused) {
    // Each case puts one length just above 128 or at 0 while the other stays valid.
    const std::pair<int, int> cases[] = {{129, 65}, {65, 129}, {0, 65}, {65, 0}};
    for (const auto& [input, output] : cases) {
        {
            LogCapture log;
            auto hid = MakeHid(input, output);
            EXPECT_FALSE(hid->OpenDevice()) << input << "/" << output;
            EXPECT_FALSE(hid->IsOpen());
            EXPECT_EQ(log.Count("invalide device report byte length."), 1);
            EXPECT_EQ(log.Count("CHidBase::OpenDevice"), 1);
        }
        // MakeHid consumed the node descriptor, so each case needs a fresh socket pair.
        TearDown();  // a fresh pair for the next case
        SetUp();
    }
}

TEST_F(HidBaseTest, WriteSendsExactlyOneOutputReportWithReportIdZero) {
    auto hid = MakeHid(65, 65);
    ASSERT_TRUE(hid->OpenDevice());
    const Frame frame = Sealed(MakeFrame({0x92}));
    ASSERT_TRUE(hid->Write(frame.data(), 64));
    const auto report = CardReceives();
    ASSERT_EQ(report.size(), 65u);
    // The card side sees the report-ID byte 0 first, then the 64 data bytes.
    EXPECT_EQ(report[0], 0);
    EXPECT_TRUE(std::equal(frame.begin(), frame.end(), report.begin() + 1));
    EXPECT_TRUE(CardReceives().empty());

    ASSERT_TRUE(hid->Write(frame.data(), 3));  // shorter data is zero-padded to the report
    const auto padded = CardReceives();
    // Even a 3-byte write yields a full 65-byte report.
    ASSERT_EQ(padded.size(), 65u);
    EXPECT_EQ(padded[1], 0x92);
    EXPECT_EQ(padded[64], 0);
}

TEST_F(HidBaseTest, WriteRefusesBadArgumentsAndAClosedDevice) {
    auto hid = MakeHid(65, 41);
    LogCapture log;
    uint8_t data[64] = {0x92};
    EXPECT_FALSE(hid->Write(data, 40));  // lengths are 0 before opening
    ASSERT_TRUE(hid->OpenDevice());
    EXPECT_TRUE(hid->Write(data, 40));   // output report length − 1
    EXPECT_FALSE(hid->Write(data, 41));  // one byte more
    EXPECT_FALSE(hid->Write(data, 0));
    EXPECT_FALSE(hid->Write(nullptr, 10));
    // The four refusals are the write before opening, the one-byte-too-long write, the zero-length
    // write and the null buffer.
    EXPECT_EQ(log.Count("invalide parameter."), 4);
    hid->CloseDevice();
    log.Clear();
    // A transport built from a path alone is not open, so Read refuses before it looks at its
    // arguments.
    CHidBase closed(QStringLiteral("/dev/null-hid"));
    EXPECT_FALSE(closed.Read(nullptr, 0));
    EXPECT_EQ(log.Count("Please OpenDevice before Read."), 1);
}

TEST_F(HidBaseTest, ReadReturnsThePayloadOfOneReport) {
    auto hid = MakeHid(65, 65);
    ASSERT_TRUE(hid->OpenDevice());
    const Frame reply = Sealed(MakeFrame({0x93, 0, 0, 0xFF, 0x10}));
    CardSends(reply.data(), 64);
    const uint8_t* data = nullptr;
    ASSERT_TRUE(hid->Read(&data, 1000));
    EXPECT_TRUE(std::equal(reply.begin(), reply.end(), data));
    // Data arrives without a report-ID byte, so the 64 bytes sent map straight onto the returned
    // buffer.
    EXPECT_EQ(data[64], 0);  // beyond the report: zero, readable up to 128 bytes
}

TEST_F(HidBaseTest, ReadWithTimeoutZeroAndNothingPendingFailsAtOnce) {
    auto hid = MakeHid();
    ASSERT_TRUE(hid->OpenDevice());
    const uint8_t* data = nullptr;
    // A zero timeout means poll without waiting; a 100 ms timeout must wait close to its full
    // length, with room for scheduling delays.
    EXPECT_LT(TimeMs([&] { EXPECT_FALSE(hid->Read(&data, 0)); }), 50);
    const qint64 ms = TimeMs([&] { EXPECT_FALSE(hid->Read(&data, 100)); });
    EXPECT_GE(ms, 95);
    EXPECT_LT(ms, 300);
}

TEST_F(HidBaseTest, CancelReadWakesAReaderWaitingWithoutLimit) {
    auto hid = MakeHid();
    ASSERT_TRUE(hid->OpenDevice());
    auto reader = std::async(std::launch::async, [&] {
        const uint8_t* data = nullptr;
        // A timeout of -1 waits until data arrives or the read is cancelled.
        return hid->Read(&data, -1);
    });
    std::this_thread::sleep_for(50ms);
    // Still blocked after 50 ms, which shows the read is really waiting before it is cancelled.
    ASSERT_EQ(reader.wait_for(0ms), std::future_status::timeout);
    hid->CancelRead();
    ASSERT_EQ(reader.wait_for(1000ms), std::future_status::ready);
    EXPECT_FALSE(reader.get());
    // The wake-up is used up: the next read waits for data again.
    const Frame reply = Sealed(MakeFrame({0x93}));
    CardSends(reply.data(), 64);
    const uint8_t* data = nullptr;
    EXPECT_TRUE(hid->Read(&data, 500));
}

TEST_F(HidBaseTest, MalformedReportsFailAndTheNextGoodOneIsRead) {
    auto hid = MakeHid(65, 65);
    ASSERT_TRUE(hid->OpenDevice());
    uint8_t junk[100] = {0x93};
    LogCapture log;
    const uint8_t* data = nullptr;
    CardSends(junk, 10);  // short
    // Reports of the wrong size fail the read and are logged with their length, but do not close
    // the device.
    EXPECT_FALSE(hid->Read(&data, 500));
    CardSends(junk, 100);  // oversized
    EXPECT_FALSE(hid->Read(&data, 500));
    EXPECT_EQ(log.Count("malformed report: 10 bytes, expected 64"), 1);
    EXPECT_EQ(log.Count("malformed report: 100 bytes, expected 64"), 1);
    const Frame good = Sealed(MakeFrame({0x95, 0, 0, 0xFF}));
    CardSends(good.data(), 64);
    ASSERT_TRUE(hid->Read(&data, 500));
    EXPECT_EQ(data[0], 0x95);
}

TEST_F(HidBaseTest, ARemovedNodeFailsReadsAndWritesAndIsLoggedOnce) {
    std::signal(SIGPIPE, SIG_IGN);  // a socket peer that is gone raises it; a hidraw node does not
    auto hid = MakeHid();
    ASSERT_TRUE(hid->OpenDevice());
    ::close(m_card);
    m_card = -1;
    LogCapture log;
    const uint8_t* data = nullptr;
    // Three failed reads on the closed peer produce only one log line.
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(hid->Read(&data, 100));
    EXPECT_EQ(log.Count("CHidBase::Read"), 1);
    uint8_t frame[64] = {0x92};
    EXPECT_FALSE(hid->Write(frame, 64));
    EXPECT_EQ(log.Count("error code"), 1);
}

// The whole stack over the pair: the test thread answers on the card side like firmware would.
TEST_F(HidBaseTest, DeviceManagerRunsOverTheTransport) {
    auto hid = MakeHid(65, 65);
    std::atomic<bool> stop{false};
    // The thread uses a copy of the descriptor, so it never reads the fixture member, which the
    // test thread changes later.
    const int card = m_card;
    std::thread firmware([&] {
        while (!stop) {
            uint8_t report[256];
            const ssize_t n = ::recv(card, report, sizeof report, 0);
            if (n <= 0) break;
            // Ignores anything that is not a full 65-byte report with report-ID 0.
            if (n != 65 || report[0] != 0) continue;
            // The reply echoes the command byte plus one and sets byte 3 to 0xFF; the 0x92 reply
            // also carries 0x10 in byte 4, which the check on info[4] expects.
            Frame reply = MakeFrame({uint8_t(report[1] + 1), 0, 0, 0xFF});
            if (report[1] == 0x92) reply[4] = 0x10;
            reply = Sealed(reply);
            ::send(card, reply.data(), 64, 0);
        }
    });
    {
        k9::CNvAudioProtocol protocol;
        k9::CDeviceManager mgmt;
        ASSERT_TRUE(mgmt.Connect(hid.get(), &protocol));
        Frame info{};
        ASSERT_TRUE(protocol.QueryDeviceInfo(info.data()));
        EXPECT_EQ(info[4], 0x10);
        std::this_thread::sleep_for(20ms);
        // Disconnect is timed to show the receive thread does not sit out a long wait before the
        // device closes.
        EXPECT_LT(TimeMs([&] { mgmt.Disconnect(); }), 1000);  // the blocked poll() is woken at once
        EXPECT_FALSE(hid->IsOpen());
    }
    // The flag alone cannot end a recv that is blocked; shutting down the card end makes recv
    // return 0, so the loop breaks and the join returns.
    stop = true;
    ::shutdown(m_card, SHUT_RDWR);
    firmware.join();
}

TEST(HidBaseOpenTest, NodesThatAreNotHidrawAreRefusedWithOneLine) {
    struct Case {
        const char* path;
        const char* logText;
    };
    // Three separate refusal paths: a sysfs path with no matching node, a node that cannot be
    // opened, and a node that opens but fails the report-descriptor size query.
    const Case cases[] = {
        {"/sys/devices/none/0003:2B53:0085.0001/hidraw/hidraw99", "no device node for"},
        {"/dev/k9-no-such-node", "cannot open /dev/k9-no-such-node"},
        {"/dev/null", "HIDIOCGRDESCSIZE failed."},  // opens, but has no report descriptor
    };
    for (const auto& c : cases) {
        LogCapture log;
        CHidBase hid{QString::fromLatin1(c.path)};
        EXPECT_FALSE(hid.OpenDevice()) << c.path;
        EXPECT_FALSE(hid.IsOpen()) << c.path;
        EXPECT_EQ(hid.GetOutputLength(), -1) << c.path;
        EXPECT_EQ(log.Count(c.logText), 1) << c.path;
    }
}

TEST(HidBaseOpenTest, EnumerationOfIdsNoDeviceHasFindsNothing) {
    QStringList paths{QStringLiteral("stale")};
    // The vendor and product ids match no device, so the list is cleared of its old entry and the
    // count is 0.
    EXPECT_EQ(CHidBase::EnumDevices(&paths, 0xFFFF, 0xFFFE), 0);
    EXPECT_TRUE(paths.isEmpty());
    // A null list is accepted and only the count is returned.
    EXPECT_EQ(CHidBase::EnumDevices(nullptr, 0xFFFF, 0xFFFE), 0);
}
