#pragma once
// Receives arrivals and removals of HID interfaces (and of the simulated card). Called on the UI
// thread only.

#include <QString>

namespace k9 {

class IDevicePnpNotificationReceiver {
  public:
    virtual ~IDevicePnpNotificationReceiver() = default;
    // `devicePath` is the interface's path in the form GetDevicePath() returns for it.
    virtual void OnDevicePnp(bool removed, const QString& devicePath) = 0;
};

}  // namespace k9
