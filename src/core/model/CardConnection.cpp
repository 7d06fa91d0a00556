/*
 * Opens the card at start and turns HID arrival and removal notices into changes of the link and
 * the workspace, all through the builder's device manager. A removal acts only when its path
 * matches the open path. An arrival acts only when no link is open and the path carries the card's
 * vendor and product ids. Both the start-up connect and an arrival greet the card through
 * CWorkSpace::GreetCard, whose callback either reads the state or reports the change.
 */
#include "core/model/CardConnection.h"

#include <QThread>

#include "core/base/Log.h"
#include "core/device/HidDeviceBuilder.h"
#include "core/device/ICommDeviceMgmt.h"
#include "core/device/VidPid.h"
#include "core/model/WorkSpace.h"

namespace k9 {

CCardConnection::CCardConnection(CHidDeviceBuilder& builder, CWorkSpace& workspace)
    : m_builder(builder), m_workspace(workspace) {}

bool CCardConnection::ConnectAtStart() {
    if (m_builder.GetDeviceMgmt() == nullptr) return false;
    // An interface that has just appeared is sometimes missed by the first enumeration.
    if (m_builder.FindDevices() == 0 && m_builder.FindDevices() == 0) {
        K9_TRACE("no card found");
        return false;
    }
    if (!m_builder.ConnectFirst()) {
        K9_FAIL("cannot open the card");
        return false;
    }
    // The greeting's callback is the full state read, and its result is what this method returns.
    return m_workspace.GreetCard([&ws = m_workspace] { return ws.ReadDeviceState(); });
}

void CCardConnection::OnDevicePnp(bool removed, const QString& devicePath) {
    ICommDeviceMgmt* mgmt = m_builder.GetDeviceMgmt();
    if (mgmt == nullptr) return;
    if (removed) {
        // A transport whose device has gone may already report itself closed, so the open path
        // decides, not IsConnected().
        const QString current = m_builder.GetCurrentPath();
        if (current.isEmpty() || devicePath.compare(current, Qt::CaseInsensitive) != 0) return;
        mgmt->Disconnect();
        // The pause falls between Disconnect and the workspace's notice, and it blocks the calling
        // thread.
        if (m_removalPauseMs > 0) QThread::msleep(static_cast<unsigned long>(m_removalPauseMs));
        m_workspace.OnDeviceChanged(true);
        return;
    }
    if (mgmt->IsConnected()) return;
    uint16_t vendor = 0, product = 0;
    if (!ParseVidPid(devicePath, &vendor, &product) || vendor != kK9VendorId || product != kK9ProductId)
        return;
    auto tellWorkSpace = [&ws = m_workspace] {
        ws.OnDeviceChanged(false);
        return true;
    };
    // On failure the workspace still hears of the change at once, since no greeting will run the
    // callback.
    if (!m_builder.ConnectPath(devicePath)) {
        K9_FAIL("cannot open the arrived card");
        tellWorkSpace();
        return;
    }
    m_workspace.GreetCard(tellWorkSpace);
}

}  // namespace k9
