#pragma once
// Finds the card through a device source, creates the device manager, and creates and connects
// the transport for a chosen path. Owns the manager and the current transport. UI thread only.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

#include "core/device/DeviceCommands.h"

namespace k9 {

class ICommDeviceMgmt;
class ICommProtocol;
class ICommunicateDevice;
class IDeviceSource;

class CHidDeviceBuilder {
  public:
    // `source` finds and creates the devices (hidraw nodes or the simulated card).
    explicit CHidDeviceBuilder(std::unique_ptr<IDeviceSource> source);
    // Disconnects and deletes the device manager first, then the transport.
    ~CHidDeviceBuilder();
    CHidDeviceBuilder(const CHidDeviceBuilder&) = delete;
    CHidDeviceBuilder& operator=(const CHidDeviceBuilder&) = delete;

    // Creates the device manager for `protocol` (not owned). False for a null protocol.
    bool CreateDeviceMgmt(ICommProtocol* protocol);
    ICommDeviceMgmt* GetDeviceMgmt() const { return m_mgmt.get(); }
    // Enumerates the card (kK9VendorId, kK9ProductId); keeps at most 10 paths and returns the full
    // count.
    int FindDevices();
    int GetFoundCount() const { return static_cast<int>(m_found.size()); }
    QStringList GetFoundPaths() const { return m_found; }
    // Connects the first found path / the given path: the current transport is disconnected and
    // deleted, a new one created and connected through the manager. On failure the transport is
    // deleted and the current path emptied.
    bool ConnectFirst();
    bool ConnectPath(const QString& path);
    QString GetCurrentPath() const { return m_currentPath; }
    ICommunicateDevice* GetCurrentDevice() const { return m_device.get(); }
    IDeviceSource* GetSource() const { return m_source.get(); }

  private:
    void DropCurrent();

    std::unique_ptr<IDeviceSource> m_source;
    std::unique_ptr<ICommDeviceMgmt> m_mgmt;
    std::unique_ptr<ICommunicateDevice> m_device;
    ICommProtocol* m_protocol = nullptr;
    QStringList m_found;
    QString m_currentPath;
    uint32_t m_identity = 0;  // product id × 65536 + vendor id
};

}  // namespace k9
