// The system's devices on Windows. The window registers itself for device
// notifications (DeviceNotify_win.h), so there is no watcher to hand out.
#include "device/DeviceFactory.h"
#include "device/HidBackend_win.h"

namespace vt {

std::unique_ptr<HidBackend> MakeSystemHidBackend() { return MakeWindowsHidBackend(); }

std::unique_ptr<DeviceWatcher> MakeSystemDeviceWatcher() { return nullptr; }

}  // namespace vt
