#pragma once
// Where the device builder finds and creates its devices: the hidraw nodes of the machine
// (platform/HidrawDeviceSource) or the simulated card (sim/CardSimulatorSource).

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

#include "core/device/ICommunicateDevice.h"

namespace k9 {

class IDeviceSource {
  public:
    virtual ~IDeviceSource() = default;
    // Counts the present devices with the given ids. When `paths` is given it is cleared and
    // receives the first kMaxFoundDevices matching paths; the count returned may be larger.
    virtual int EnumDevices(QStringList* paths, uint16_t vendorId, uint16_t productId) = 0;
    // A closed device for `path` (never null); opening it may fail.
    virtual std::unique_ptr<ICommunicateDevice> CreateDevice(const QString& path) = 0;
    // Nodes of the card that the last EnumDevices saw but this user may not open (a card present
    // without its access rule); empty when there were none or the source cannot tell.
    virtual QStringList DeniedNodes() const { return {}; }
};

}  // namespace k9
