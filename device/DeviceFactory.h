// Chooses the device the program talks to: the real timer through the
// system's HID services, or the simulated one replaying a stream file.
#pragma once

#include <memory>
#include <string>

#include "device/DeviceWatcher.h"
#include "device/HidBackend.h"
#include "device/SimulatedTimer.h"

namespace vt {

struct DeviceSetup {
    // Shared with the reader threads, which may still be in a request when
    // the program lets the device go.
    std::shared_ptr<HidBackend> backend;
    std::unique_ptr<DeviceWatcher> watcher;  // null when notifications cannot be had
    SimulatedTimer* simulator = nullptr;     // set when the simulated timer is used
};

// null or empty device: the real backend and the system's watcher; "sim:FILE": the simulated
// timer, plugged in, replaying FILE (the raw stream, as `vtd stream` writes it), paced as
// VT4410_SIM_PACE_MS asks. False with `error` set for an unknown device or an unreadable FILE.
bool MakeDeviceSetup(const char* device, DeviceSetup& setup, std::string& error);

// The system's own backend and watcher, one definition per platform. The
// watcher is null where the window registers for notifications itself
// (Windows) or the system offers none.
std::unique_ptr<HidBackend> MakeSystemHidBackend();
std::unique_ptr<DeviceWatcher> MakeSystemDeviceWatcher();

}  // namespace vt
