#pragma once
// The device source of the machine's hidraw nodes (CHidBase::EnumDevices and CHidBase).

#include "core/device/IDeviceSource.h"

namespace k9 {

class CHidrawDeviceSource : public IDeviceSource {
  public:
    int EnumDevices(QStringList* paths, uint16_t vendorId, uint16_t productId) override;
    std::unique_ptr<ICommunicateDevice> CreateDevice(const QString& path) override;
    QStringList DeniedNodes() const override { return m_denied; }

  private:
    QStringList m_denied;
};

}  // namespace k9
