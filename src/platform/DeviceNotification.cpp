/*
 * Watches udev for hidraw nodes appearing and disappearing. Start opens a netlink monitor filtered
 * to hidraw and hangs a QSocketNotifier on its descriptor; each wake-up drains the queued events
 * and passes add and remove actions, with the sys path, to the receiver. Stop tears it all down.
 */
#include "platform/DeviceNotification.h"

#include <libudev.h>

#include <QSocketNotifier>
#include <cstring>

#include "core/base/Log.h"
#include "core/device/IDevicePnpNotificationReceiver.h"

namespace k9 {

CDeviceNotification::CDeviceNotification(QObject* parent) : QObject(parent) {}

CDeviceNotification::~CDeviceNotification() { Stop(); }

bool CDeviceNotification::Start() {
    // Stopping first makes a second Start release the previous monitor; on failure Stop also frees
    // a half-made udev context.
    Stop();
    m_udev = udev_new();
    if (m_udev) m_monitor = udev_monitor_new_from_netlink(m_udev, "udev");
    if (!m_monitor || udev_monitor_filter_add_match_subsystem_devtype(m_monitor, "hidraw", nullptr) < 0 ||
        udev_monitor_enable_receiving(m_monitor) < 0) {
        K9_FAIL("cannot monitor hidraw devices");
        Stop();
        return false;
    }
    m_notifier = std::make_unique<QSocketNotifier>(udev_monitor_get_fd(m_monitor), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &CDeviceNotification::OnMonitorReadable);
    return true;
}

void CDeviceNotification::Stop() {
    // The notifier goes first, so it never watches a descriptor that udev_monitor_unref has
    // closed.
    m_notifier.reset();
    if (m_monitor) udev_monitor_unref(m_monitor);
    if (m_udev) udev_unref(m_udev);
    m_monitor = nullptr;
    m_udev = nullptr;
}

void CDeviceNotification::OnMonitorReadable() {
    // The monitor socket is non-blocking: drain every queued event.
    while (m_monitor) {
        struct udev_device* device = udev_monitor_receive_device(m_monitor);
        if (!device) break;
        const char* action = udev_device_get_action(device);
        // The path is copied before the device is released, since the string belongs to it;
        // actions other than add and remove, such as change, are dropped.
        const QString path = QString::fromLocal8Bit(udev_device_get_syspath(device));
        udev_device_unref(device);
        if (!action) continue;
        const bool added = std::strcmp(action, "add") == 0;
        const bool removed = std::strcmp(action, "remove") == 0;
        // The receiver may stop or restart the monitor; nothing of it is touched afterwards.
        if ((added || removed) && m_receiver) m_receiver->OnDevicePnp(removed, path);
    }
}

}  // namespace k9
