// Device-interface notifications for a window on Windows, and the reading
// of the WM_DEVICECHANGE messages they arrive in. Handles are passed as
// void* and the message parameters as integers, so that a window class
// can use these without pulling <windows.h> into its header.
#pragma once

#include <cstdint>

#include "device/DeviceWatcher.h"

namespace vt {

// Registers `window` (an HWND) for arrival and removal of HID device
// interfaces. Returns the registration (an HDEVNOTIFY), null on failure.
void* RegisterHidNotifications(void* window);

// Ends a registration; false for null or when the system refuses.
bool UnregisterHidNotifications(void* registration);

// A WM_DEVICECHANGE's wParam and lParam as a DeviceChange: the event type,
// the device type of the event data (0 when the event carries none), and
// for a device interface its name in UTF-8, as its name and its path.
DeviceChange DeviceChangeFromMessage(std::uintptr_t wParam, std::intptr_t lParam);

}  // namespace vt
