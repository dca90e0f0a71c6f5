/*
 * Lets a later start find the running one through a mutex and call it forward with a window
 * message. Both are made from one name, so processes given that name share them.
 * BroadcastActivation posts the message and the hook set by ListenOn answers it. An empty name
 * leaves the error and the message at 0: no other instance is seen, and nothing is sent or heard.
 */
#include "app/SingleInstanceGuard_win.h"

#include <windows.h>

#include <utility>

#include "data/Utf16_win.h"

namespace vt {

SingleInstanceGuard::SingleInstanceGuard(const std::string& instanceName)
{
    std::wstring name;
    Widen(instanceName, name);
    if (name.empty())
        return;
    m_nActivateMsg = ::RegisterWindowMessageW(name.c_str());
    // An existing mutex also yields a handle, but leaves error 183, which marks this start as a
    // later one.
    m_hInstanceMutex = ::CreateMutexW(nullptr, FALSE, name.c_str());
    // Read at once: any later call may overwrite it.
    m_dwCreateError = ::GetLastError();
}

SingleInstanceGuard::~SingleInstanceGuard()
{
    m_hook.reset();
    if (m_hInstanceMutex != nullptr)
        ::CloseHandle(static_cast<HANDLE>(m_hInstanceMutex));
}

bool SingleInstanceGuard::BroadcastActivation() const
{
    if (m_nActivateMsg == 0)
        return false;
    // Only the program the user just started may hand the foreground on;
    // without this the running window would merely flash in the taskbar.
    ::AllowSetForegroundWindow(ASFW_ANY);
    DWORD recipients = BSM_APPLICATIONS;
    return ::BroadcastSystemMessageW(BSF_POSTMESSAGE | BSF_IGNORECURRENTTASK, &recipients, m_nActivateMsg, 0, 0) > 0;
}

void SingleInstanceGuard::ListenOn(void* window, std::function<void()> activate)
{
    // The old hook goes before the checks, so a null window just ends the listening.
    m_hook.reset();
    if (window == nullptr || m_nActivateMsg == 0)
        return;
    const std::uint32_t message = m_nActivateMsg;
    m_hook = std::make_unique<WindowHook>(
        window, [window, message, activate = std::move(activate)](std::uint32_t received, std::uintptr_t,
                                                                  std::intptr_t, std::intptr_t& result) {
            if (received != message)
                return false;
            if (activate)
                activate();
            const auto hwnd = static_cast<HWND>(window);
            ::SetForegroundWindow(hwnd);
            ::SetActiveWindow(hwnd);
            result = 0;
            return true;
        });
}

}  // namespace vt
