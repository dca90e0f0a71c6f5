// The device watcher's notices on POSIX: its descriptor is watched by the
// window's event loop.
#include <vector>

#include <wx/evtloop.h>
#include <wx/evtloopsrc.h>

#include "app/DownloadController.h"

namespace vt {

namespace {

// Hands the watcher's news to the controller when its descriptor is readable.
class DeviceChangeHandler : public wxEventLoopSourceHandler {
public:
    DeviceChangeHandler(DownloadController& controller, DeviceWatcher& watcher)
        : m_controller(controller), m_watcher(watcher)
    {
    }

    void OnReadWaiting() override
    {
        std::vector<DeviceChange> changes;
        m_watcher.Drain(changes);
        for (const DeviceChange& change : changes)
            m_controller.OnDeviceChange(change);
    }
    void OnWriteWaiting() override {}
    void OnExceptionWaiting() override {}

private:
    DownloadController& m_controller;
    DeviceWatcher& m_watcher;
};

}  // namespace

void DownloadController::WatchDevices()
{
    DeviceWatcher* watcher = m_device.watcher.get();
    if (m_deviceNotify != nullptr || watcher == nullptr || watcher->FileDescriptor() < 0)
        return;
    m_deviceHandler = std::make_unique<DeviceChangeHandler>(*this, *watcher);
    m_deviceNotify = wxEventLoopBase::AddSourceForFD(watcher->FileDescriptor(), m_deviceHandler.get(),
                                                   wxEVENT_SOURCE_INPUT);
}

void DownloadController::StopWatchingDevices()
{
    delete m_deviceNotify;
    m_deviceNotify = nullptr;
    m_deviceHandler.reset();
}

}  // namespace vt
