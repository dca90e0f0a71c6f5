// The record view's device notices on Windows: the form's window is
// registered for HID notifications and answers WM_DEVICECHANGE, or polls the
// simulated timer's watcher, which has no descriptor to wait on here.
#include "view/CVT4410View.h"

#include <wx/panel.h>

#include "view/ViewDeviceHook_win.h"

void CVT4410View::DeviceHookDeleter::operator()(vt::ViewDeviceHook* hook) const { delete hook; }

void CVT4410View::WatchDevices()
{
    if (m_deviceHook || m_form == nullptr)
        return;
    m_deviceHook.reset(new vt::ViewDeviceHook(m_form->GetHWND(), m_watcher,
                                              [this](const vt::DeviceChange& change) { OnDeviceChange(change); }));
}

void CVT4410View::StopWatchingDevices() { m_deviceHook.reset(); }
