// Arrival and removal of HID devices, for the view's device-change handler.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vt {

inline constexpr std::uint32_t kDeviceArrival = 0x8000;         // DBT_DEVICEARRIVAL
inline constexpr std::uint32_t kDeviceRemoveComplete = 0x8004;  // DBT_DEVICEREMOVECOMPLETE
inline constexpr std::uint32_t kDeviceTypeInterface = 5;        // DBT_DEVTYP_DEVICEINTERFACE

struct DeviceChange {
    std::uint32_t eventType = 0;
    std::uint32_t deviceType = kDeviceTypeInterface;
    // The device-interface name on Windows; on Linux the HID id
    // ("0003:0000258A:00000003") of the device.
    std::string name;
    // The device as the HID backend enumerates and the link opens it, which
    // tells two timers apart: the interface name on Windows, the hidraw node
    // ("/dev/hidraw3") of a removal on Linux; empty where the notice has none.
    // (Its initializer lets a notice be written as {event, type, name}.)
    std::string path = {};
};

// Whether a device name is the timer's: "VID_258A" and "PID_0003" in an
// interface name (case-sensitive), or a HID id with that vendor and product.
bool IsTimerDeviceName(const std::string& name);

// The HID id the system gives a USB HID device: "0003:0000258A:00000003".
std::string HidIdName(std::uint16_t vendorId, std::uint16_t productId);

// What a udev event offers; null where it lacks a field.
struct Uevent {
    const char* subsystem = nullptr;
    const char* action = nullptr;
    const char* hidId = nullptr;    // HID_ID of a hid device
    const char* devpath = nullptr;  // DEVPATH
    const char* devnode = nullptr;  // "/dev/hidraw3"
};

// A udev event as a device change. A hid device's "bind" (the driver is
// attached and the hidraw node exists) is an arrival named by its HID id; a
// hidraw node's "remove" is a removal of that node (its path), named by the
// HID id in its parent's sysfs name. False for every other event.
bool ChangeFromUevent(const Uevent& event, DeviceChange& change);

enum class DeviceAction { None, Connect, Disconnect };

// What the view does for a device change while the link has `openPath` open
// (empty while closed): connect when a timer arrives; disconnect when the
// open device goes, and only then, as a second timer may come and go.
DeviceAction ActionFor(const DeviceChange& change, const std::string& openPath);

// Whether two device paths name the same device. Case does not count:
// Windows spells one interface in capitals in its notices and in small
// letters in its enumeration, and Linux nodes never differ by case alone.
bool SameDevicePath(const std::string& a, const std::string& b);

// A source of device changes whose descriptor the window's event loop
// watches; when it is readable, Drain hands over what happened since the
// last call (replacing the contents of `changes`).
class DeviceWatcher {
public:
    virtual ~DeviceWatcher() = default;
    virtual int FileDescriptor() const = 0;  // -1 when there is none to watch
    virtual void Drain(std::vector<DeviceChange>& changes) = 0;
};

}  // namespace vt
