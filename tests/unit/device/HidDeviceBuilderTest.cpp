// The device builder over an injected device source: finding, connecting and reconnecting the card
// as the application does on arrival and removal.
#include <gtest/gtest.h>

#include "DeviceTestSupport.h"
#include "core/device/HidDeviceBuilder.h"
#include "core/device/ICommDeviceMgmt.h"
#include "core/device/IDevicePnpNotificationReceiver.h"
#include "core/device/IDeviceSource.h"
#include "core/device/NvAudioProtocol.h"
#include "core/device/VidPid.h"
#include "sim/CardSimulator.h"
#include "sim/CardSimulatorSource.h"

using k9::CardSimulator;
using k9::CardSimulatorSource;
using k9::CHidDeviceBuilder;
using k9test::WaitFor;

namespace {

// Reports `count` matching devices that never open.
class CountingSource : public k9::IDeviceSource {
  public:
    explicit CountingSource(int count) : m_count(count) {}
    // Records the ids it was asked for, lists at most ten paths, and still returns the full count.
    int EnumDevices(QStringList* paths, uint16_t vid, uint16_t pid) override {
        lastVid = vid;
        lastPid = pid;
        if (paths) {
            paths->clear();
            for (int i = 0; i < m_count && i < 10; ++i) paths->append(QStringLiteral("dev%1").arg(i));
        }
        return m_count;
    }
    std::unique_ptr<k9::ICommunicateDevice> CreateDevice(const QString& path) override {
        auto sim = std::make_unique<CardSimulator>(path);
        // Each created device is already unplugged, so every connection attempt through this
        // source fails.
        sim->UnplugNow();  // cannot be opened
        return sim;
    }
    uint16_t lastVid = 0;
    uint16_t lastPid = 0;

  private:
    int m_count;
};

// The application's reaction to arrival and removal, reduced to the device link.
class Application : public k9::IDevicePnpNotificationReceiver {
  public:
    explicit Application(CHidDeviceBuilder& builder) : m_builder(builder) {}
    // A removal disconnects only when a link is up and the removed path equals the current one,
    // ignoring case; an arrival connects only when no link is up and the path parses to the card's
    // vendor and product ids.
    void OnDevicePnp(bool removed, const QString& path) override {
        k9::ICommDeviceMgmt* mgmt = m_builder.GetDeviceMgmt();
        if (removed) {
            if (mgmt->IsConnected() && path.compare(m_builder.GetCurrentPath(), Qt::CaseInsensitive) == 0) {
                mgmt->Disconnect();
                ++removals;
            }
            return;
        }
        uint16_t vid = 0;
        uint16_t pid = 0;
        if (mgmt->IsConnected() || !k9::ParseVidPid(path, &vid, &pid) || vid != k9::kK9VendorId ||
            pid != k9::kK9ProductId) {
            return;
        }
        // Only successful connections are counted, so a test can wait for an exact number of
        // arrivals.
        arrivals += m_builder.ConnectPath(path) ? 1 : 0;
    }
    int removals = 0;
    int arrivals = 0;

  private:
    CHidDeviceBuilder& m_builder;
};

}  // namespace

TEST(HidDeviceBuilderTest, KeepsTenPathsAndReturnsTheFullCount) {
    auto source = std::make_unique<CountingSource>(12);
    CountingSource* raw = source.get();
    CHidDeviceBuilder builder(std::move(source));
    EXPECT_EQ(builder.FindDevices(), 12);
    // FindDevices reports the full count of 12, while only the ten listed paths are kept.
    EXPECT_EQ(builder.GetFoundCount(), 10);
    EXPECT_EQ(raw->lastVid, 0x2B53);
    EXPECT_EQ(raw->lastPid, 0x0085);
}

TEST(HidDeviceBuilderTest, NeedsAProtocolAndAFoundDeviceToConnect) {
    k9::CNvAudioProtocol protocol;
    CHidDeviceBuilder builder(std::make_unique<CountingSource>(0));
    // A null protocol is refused and no manager is created.
    EXPECT_FALSE(builder.CreateDeviceMgmt(nullptr));
    EXPECT_EQ(builder.GetDeviceMgmt(), nullptr);
    ASSERT_TRUE(builder.CreateDeviceMgmt(&protocol));
    EXPECT_EQ(builder.FindDevices(), 0);
    // With no device found there is nothing to connect, and the current path stays empty.
    EXPECT_FALSE(builder.ConnectFirst());
    EXPECT_TRUE(builder.GetCurrentPath().isEmpty());
}

TEST(HidDeviceBuilderTest, AFailedConnectionDeletesTheTransportAndEmptiesThePath) {
    k9::CNvAudioProtocol protocol;
    CHidDeviceBuilder builder(std::make_unique<CountingSource>(2));
    ASSERT_TRUE(builder.CreateDeviceMgmt(&protocol));
    ASSERT_EQ(builder.FindDevices(), 2);
    // Both listed devices fail to open, so no transport, path or connection remains afterwards.
    EXPECT_FALSE(builder.ConnectFirst());
    EXPECT_EQ(builder.GetCurrentDevice(), nullptr);
    EXPECT_TRUE(builder.GetCurrentPath().isEmpty());
    EXPECT_FALSE(builder.GetDeviceMgmt()->IsConnected());
    EXPECT_EQ(builder.GetDeviceMgmt()->GetDevice(), nullptr);
}

TEST(HidDeviceBuilderTest, FindsAndConnectsTheSimulatedCard) {
    auto sim = std::make_shared<CardSimulator>();
    k9::CNvAudioProtocol protocol;
    CHidDeviceBuilder builder(std::make_unique<CardSimulatorSource>(sim));
    ASSERT_TRUE(builder.CreateDeviceMgmt(&protocol));
    ASSERT_EQ(builder.FindDevices(), 1);
    ASSERT_TRUE(builder.ConnectFirst());
    EXPECT_EQ(builder.GetCurrentPath(), sim->GetDevicePath());
    k9::ICommDeviceMgmt* mgmt = builder.GetDeviceMgmt();
    EXPECT_TRUE(mgmt->IsConnected());
    uint16_t vid = 0;
    uint16_t pid = 0;
    ASSERT_TRUE(k9::ParseVidPid(mgmt->GetDevice()->GetDevicePath(), &vid, &pid));
    EXPECT_EQ(vid, 0x2B53);
    EXPECT_EQ(pid, 0x0085);
    k9::Frame info{};
    EXPECT_TRUE(protocol.QueryDeviceInfo(info.data()));
    // Connecting again replaces the transport; the card keeps its state and is opened anew.
    ASSERT_TRUE(builder.ConnectPath(sim->GetDevicePath()));
    EXPECT_EQ(sim->OpenCount(), 2);
    EXPECT_TRUE(protocol.QueryDeviceInfo(info.data()));
    // A path the source has no card for fails, and the previous link is left disconnected.
    EXPECT_FALSE(
        builder.ConnectPath(QStringLiteral("/sys/devices/other/0003:2B53:0085.0009/hidraw/hidraw9")));
    EXPECT_FALSE(mgmt->IsConnected());
}

TEST(HidDeviceBuilderTest, UnplugAndReplugReachTheReceiverAndReconnect) {
    auto sim = std::make_shared<CardSimulator>();
    k9::CNvAudioProtocol protocol;
    CHidDeviceBuilder builder(std::make_unique<CardSimulatorSource>(sim));
    ASSERT_TRUE(builder.CreateDeviceMgmt(&protocol));
    Application app(builder);
    sim->SetPnpReceiver(&app);
    ASSERT_EQ(builder.FindDevices(), 1);
    ASSERT_TRUE(builder.ConnectFirst());
    for (int round = 1; round <= 3; ++round) {
        sim->UnplugNow();
        // Notifications are delivered later, so the test polls until the removal count reaches the
        // round number.
        ASSERT_TRUE(WaitFor([&] { return app.removals == round; })) << round;
        EXPECT_FALSE(builder.GetDeviceMgmt()->IsConnected());
        // While unplugged the source lists no devices.
        EXPECT_EQ(builder.FindDevices(), 0);
        sim->Replug();
        ASSERT_TRUE(WaitFor([&] { return app.arrivals == round; })) << round;
        k9::Frame info{};
        EXPECT_TRUE(protocol.QueryDeviceInfo(info.data())) << round;
    }
    // The receiver is detached before app, which was declared after the simulator, is destroyed
    // first, so the simulator never calls a receiver that no longer exists.
    sim->SetPnpReceiver(nullptr);
}
