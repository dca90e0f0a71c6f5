/*
 * Device changes reach one handler by one of two routes, chosen at construction by whether a
 * watcher was given. The hook passes the window's messages to OnMessage, which answers true for
 * those of the chosen route and false for the rest. Teardown stops the source first and drops the
 * hook last.
 */
#include "app/DeviceHook_win.h"

#include <windows.h>

#include <utility>
#include <vector>

#include "device/DeviceNotify_win.h"

namespace vt {

DeviceHook::DeviceHook(void* window, DeviceWatcher* watcher, Handler handler)
    : m_watcher(watcher), m_handler(std::move(handler))
{
    m_hook = std::make_unique<WindowHook>(
        window, [this](std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam, std::intptr_t& result) {
            return OnMessage(message, wParam, lParam, result);
        });
    // Without the hook OnMessage would get nothing, so neither source is started.
    if (!m_hook->Installed())
        return;
    if (m_watcher == nullptr)
        m_deviceNotify = RegisterHidNotifications(window);
    else
        m_polling = ::SetTimer(static_cast<HWND>(window), kWatchTimerId, kWatchPeriodMs, nullptr) != 0;
}

DeviceHook::~DeviceHook()
{
    if (m_deviceNotify != nullptr) {
        UnregisterHidNotifications(m_deviceNotify);
        m_deviceNotify = nullptr;
    }
    // KillTimer needs the window, which is asked of the hook, so this precedes the reset.
    if (m_polling && m_hook->Window() != nullptr)
        ::KillTimer(static_cast<HWND>(m_hook->Window()), kWatchTimerId);
    m_hook.reset();
}

bool DeviceHook::OnMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam,
                               std::intptr_t& result)
{
    if (message == WM_DEVICECHANGE && m_watcher == nullptr) {
        const DeviceChange change = DeviceChangeFromMessage(wParam, lParam);
        if (m_handler)
            m_handler(change);
        // TRUE for every event: a query to remove a device is never refused.
        result = TRUE;
        return true;
    }
    // m_polling is set only when a watcher was given, so m_watcher is not null here.
    if (message == WM_TIMER && wParam == kWatchTimerId && m_polling) {
        std::vector<DeviceChange> changes;
        m_watcher->Drain(changes);
        for (const DeviceChange& change : changes)
            if (m_handler)
                m_handler(change);
        result = 0;
        return true;
    }
    return false;
}

}  // namespace vt
