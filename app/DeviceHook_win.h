// The device notices on Windows, free of the toolkit, for the download
// controller. Following the real timer, the main window is registered for HID
// device-interface notifications and each WM_DEVICECHANGE it receives goes
// to the handler (and is answered TRUE). Following a watcher instead (the
// simulated timer), whose changes cannot be waited on here, a timer of the
// window drains it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "app/WindowHook_win.h"
#include "device/DeviceWatcher.h"

namespace vt {

class DeviceHook {
public:
    using Handler = std::function<void(const DeviceChange&)>;

    // The window timer that drains a watcher. The toolkit's own timers do
    // not live on this window, so the id is free.
    static constexpr std::uintptr_t kWatchTimerId = 0x5654;
    static constexpr unsigned kWatchPeriodMs = 50;

    // `window` is the main window's HWND; `watcher` null means the system's
    // notifications. Nothing is followed when the window cannot be hooked.
    DeviceHook(void* window, DeviceWatcher* watcher, Handler handler);
    // Ends the registration and the timer.
    ~DeviceHook();
    DeviceHook(const DeviceHook&) = delete;
    DeviceHook& operator=(const DeviceHook&) = delete;

    // The registration handle (an HDEVNOTIFY), null while not registered.
    void* Registration() const { return m_deviceNotify; }
    bool Polling() const { return m_polling; }

private:
    bool OnMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam, std::intptr_t& result);

    DeviceWatcher* m_watcher;
    Handler m_handler;
    void* m_deviceNotify = nullptr;
    bool m_polling = false;
    std::unique_ptr<WindowHook> m_hook;
};

}  // namespace vt
