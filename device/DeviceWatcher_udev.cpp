// Device notifications on Linux: a libudev monitor on the hid subsystem.
#include <libudev.h>

#include "device/DeviceFactory.h"

namespace vt {

namespace {

class UdevWatcher final : public DeviceWatcher {
public:
    UdevWatcher(udev* context, udev_monitor* monitor) : m_udev(context), m_monitor(monitor) {}
    ~UdevWatcher() override
    {
        udev_monitor_unref(m_monitor);
        udev_unref(m_udev);
    }
    UdevWatcher(const UdevWatcher&) = delete;
    UdevWatcher& operator=(const UdevWatcher&) = delete;

    int FileDescriptor() const override { return udev_monitor_get_fd(m_monitor); }

    void Drain(std::vector<DeviceChange>& changes) override
    {
        changes.clear();
        // The monitor's socket does not block: null means nothing more waits.
        while (udev_device* device = udev_monitor_receive_device(m_monitor)) {
            Uevent event;
            event.subsystem = udev_device_get_subsystem(device);
            event.action = udev_device_get_action(device);
            event.hidId = udev_device_get_property_value(device, "HID_ID");
            event.devpath = udev_device_get_devpath(device);
            event.devnode = udev_device_get_devnode(device);
            DeviceChange change;
            if (ChangeFromUevent(event, change))
                changes.push_back(std::move(change));
            udev_device_unref(device);
        }
    }

private:
    udev* m_udev;
    udev_monitor* m_monitor;
};

}  // namespace

std::unique_ptr<DeviceWatcher> MakeSystemDeviceWatcher()
{
    udev* context = udev_new();
    if (context == nullptr)
        return nullptr;
    // "udev" events come after the rules have run, and udevd finishes the
    // hidraw node's own (earlier) event before it passes on its parent's
    // "bind": by then the node is in place with its permissions. Removals
    // come from the hidraw nodes, which name the node the link opened.
    udev_monitor* monitor = udev_monitor_new_from_netlink(context, "udev");
    if (monitor == nullptr || udev_monitor_filter_add_match_subsystem_devtype(monitor, "hid", nullptr) < 0 ||
        udev_monitor_filter_add_match_subsystem_devtype(monitor, "hidraw", nullptr) < 0 ||
        udev_monitor_enable_receiving(monitor) < 0) {
        if (monitor != nullptr)
            udev_monitor_unref(monitor);
        udev_unref(context);
        return nullptr;
    }
    return std::make_unique<UdevWatcher>(context, monitor);
}

}  // namespace vt
