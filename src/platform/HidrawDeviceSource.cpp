/*
 * Adapts CHidBase to IDeviceSource. Enumeration hands m_denied to CHidBase::EnumDevices, which
 * fills it for DeniedNodes to return, and every path gets its own new CHidBase.
 */
#include "platform/HidrawDeviceSource.h"

#include "platform/HidBase.h"

namespace k9 {

int CHidrawDeviceSource::EnumDevices(QStringList* paths, uint16_t vendorId, uint16_t productId) {
    return CHidBase::EnumDevices(paths, vendorId, productId, &m_denied);
}

std::unique_ptr<ICommunicateDevice> CHidrawDeviceSource::CreateDevice(const QString& path) {
    return std::make_unique<CHidBase>(path);
}

}  // namespace k9
