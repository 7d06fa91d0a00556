// Card connection at start, arrival and removal, with the simulated card.
#include "WorkSpaceFixture.h"

namespace k9::test {
namespace {

using CardConnectionTest = WorkSpaceTest;

// In OnDevicePnp, true is a removal and false an arrival. A removal of another path and an arrival
// of the open path change nothing. The upper-cased path still matches the open card, so the path
// comparison ignores case. Each real change raises one EventDeviceChanged.
TEST_F(CardConnectionTest, RemovalAndArrivalOfTheCard) {
    ASSERT_TRUE(Connect());
    const QString path = m_builder->GetCurrentPath();
    ASSERT_FALSE(path.isEmpty());

    m_connection->OnDevicePnp(true, QStringLiteral("/sys/devices/other/0003:2B53:0085.0009/hidraw/hidraw9"));
    EXPECT_TRUE(m_ws->IsReady());  // not the open card

    m_connection->OnDevicePnp(false, path);
    EXPECT_TRUE(m_sim->FramesFromHost(CMD_SESSION).empty());  // already open: ignored

    m_sim->UnplugNow();
    m_connection->OnDevicePnp(true, path.toUpper());
    EXPECT_FALSE(m_builder->GetDeviceMgmt()->IsConnected());
    EXPECT_FALSE(m_ws->IsSynchronised());
    ASSERT_TRUE(WaitFor([&] { return Events(EventDeviceChanged::kId) == 1; }));

    m_sim->Replug();
    m_connection->OnDevicePnp(false, path);
    EXPECT_TRUE(m_ws->IsReady());
    ASSERT_TRUE(WaitFor([&] { return Events(EventDeviceChanged::kId) == 2; }));
}

// A path with other ids, or with no ids, neither opens the card nor raises an event.
TEST_F(CardConnectionTest, ArrivalsOfOtherDevicesAreIgnored) {
    m_sim->UnplugNow();
    EXPECT_FALSE(Connect());
    m_sim->Replug();
    m_connection->OnDevicePnp(false, QStringLiteral("/sys/devices/usb/0003:046D:C52B.0003/hidraw/hidraw2"));
    m_connection->OnDevicePnp(false, QStringLiteral("no ids at all"));
    EXPECT_FALSE(m_builder->GetDeviceMgmt()->IsConnected());
    QCoreApplication::processEvents();
    EXPECT_EQ(Events(EventDeviceChanged::kId), 0);
}

TEST_F(CardConnectionTest, FailedArrivalStillTellsTheWorkSpace) {
    m_sim->UnplugNow();
    EXPECT_FALSE(Connect());
    // The card's ids, but a path the simulator does not serve: the connection fails.
    m_connection->OnDevicePnp(false, QStringLiteral("/sys/devices/usb/0003:2B53:0085.0007/hidraw/hidraw7"));
    // Even though the open fails, the work space is marked unsynchronised and one change event is
    // raised.
    EXPECT_FALSE(m_ws->IsSynchronised());
    EXPECT_TRUE(WaitFor([&] { return Events(EventDeviceChanged::kId) == 1; }));
}

}  // namespace
}  // namespace k9::test
