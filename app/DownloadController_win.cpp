// The device notices on Windows: the main window is registered for HID
// notifications and answers WM_DEVICECHANGE, or polls the simulated timer's
// watcher, which has no descriptor to wait on here.
#include "app/DownloadController.h"

#include "app/DeviceHook_win.h"
#include "app/MainFrame.h"

namespace vt {

void DownloadController::WatchDevices()
{
    if (m_deviceHook || m_frame == nullptr)
        return;
    m_deviceHook = std::make_unique<DeviceHook>(m_frame->GetHWND(), m_device.watcher.get(),
                                                [this](const DeviceChange& change) { OnDeviceChange(change); });
}

void DownloadController::StopWatchingDevices() { m_deviceHook.reset(); }

}  // namespace vt
