/*
 * Builds the card link in steps. FindDevices fills the path list from the source, and
 * CreateDeviceMgmt makes the manager. ConnectPath then drops the current transport, creates a new
 * one for the path and hands it to the manager with the protocol. A connect can only succeed after
 * CreateDeviceMgmt has run.
 */
#include "core/device/HidDeviceBuilder.h"

#include "core/base/Log.h"
#include "core/device/DeviceManager.h"
#include "core/device/IDeviceSource.h"

namespace k9 {

CHidDeviceBuilder::CHidDeviceBuilder(std::unique_ptr<IDeviceSource> source) : m_source(std::move(source)) {}

CHidDeviceBuilder::~CHidDeviceBuilder() {
    // The manager goes first: its destructor disconnects, so the transport is closed before it is
    // deleted.
    m_mgmt.reset();
    m_device.reset();
}

bool CHidDeviceBuilder::CreateDeviceMgmt(ICommProtocol* protocol) {
    if (!protocol) return false;
    // A second call keeps the existing manager and only replaces the protocol used by later
    // connects.
    if (!m_mgmt) m_mgmt = std::make_unique<CDeviceManager>();
    m_protocol = protocol;
    return true;
}

int CHidDeviceBuilder::FindDevices() {
    m_found.clear();
    m_identity = (static_cast<uint32_t>(kK9ProductId) << 16) | kK9VendorId;
    if (!m_source) return 0;
    const int count = m_source->EnumDevices(&m_found, kK9VendorId, kK9ProductId);
    while (m_found.size() > kMaxFoundDevices) m_found.removeLast();
    return count;
}

void CHidDeviceBuilder::DropCurrent() {
    // The manager may still be using the transport; disconnect before deleting it.
    if (m_mgmt && m_device && m_mgmt->GetDevice() == m_device.get()) m_mgmt->Disconnect();
    m_device.reset();
    m_currentPath.clear();
}

bool CHidDeviceBuilder::ConnectFirst() {
    if (m_found.isEmpty()) {
        DropCurrent();
        return false;
    }
    return ConnectPath(m_found.first());
}

bool CHidDeviceBuilder::ConnectPath(const QString& path) {
    DropCurrent();
    if (!m_source || !m_mgmt || !m_protocol || path.isEmpty()) return false;
    m_device = m_source->CreateDevice(path);
    // The path is recorded before connecting and cleared again if the connect fails.
    m_currentPath = path;
    if (!m_device || !m_mgmt->Connect(m_device.get(), m_protocol)) {
        K9_FAIL("cannot connect %s", qUtf8Printable(path));
        m_device.reset();
        m_currentPath.clear();
        return false;
    }
    return true;
}

}  // namespace k9
