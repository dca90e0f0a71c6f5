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
};

// Whether a device name is the timer's: "VID_258A" and "PID_0003" in an
// interface name (case-sensitive), or a HID id with that vendor and product.
bool IsTimerDeviceName(const std::string& name);

// The HID id the system gives a USB HID device: "0003:0000258A:00000003".
std::string HidIdName(std::uint16_t vendorId, std::uint16_t productId);

// A udev event of the hid subsystem as a device change: "bind" (the driver
// is attached and the hidraw node exists) is an arrival, "remove" a removal.
// False for every other action.
bool ChangeFromUevent(const char* action, const char* hidId, DeviceChange& change);

enum class DeviceAction { None, Connect, Disconnect };

// What the view does for a device change.
DeviceAction ActionFor(const DeviceChange& change);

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
