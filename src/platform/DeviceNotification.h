#pragma once
// Arrival and removal of hidraw nodes: a libudev monitor on the "hidraw" subsystem read through a
// QSocketNotifier, forwarded to the one registered IDevicePnpNotificationReceiver with the node's
// udev sys path. Create, register and destroy on the UI thread; notifications arrive there.

#include <QObject>
#include <memory>

struct udev;
struct udev_monitor;
class QSocketNotifier;

namespace k9 {

class IDevicePnpNotificationReceiver;

class CDeviceNotification : public QObject {
    Q_OBJECT
  public:
    explicit CDeviceNotification(QObject* parent = nullptr);
    ~CDeviceNotification() override;

    // Sets the receiver (not owned; null drops it). Notifications stop while none is set.
    void SetReceiver(IDevicePnpNotificationReceiver* receiver) { m_receiver = receiver; }
    IDevicePnpNotificationReceiver* Receiver() const { return m_receiver; }
    // Starts monitoring; false (logged) when udev cannot be reached. Calling it again restarts.
    bool Start();
    void Stop();
    bool IsRunning() const { return m_monitor != nullptr; }

  private:
    void OnMonitorReadable();

    IDevicePnpNotificationReceiver* m_receiver = nullptr;
    struct udev* m_udev = nullptr;
    struct udev_monitor* m_monitor = nullptr;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

}  // namespace k9
