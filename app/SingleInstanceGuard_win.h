// The single instance on Windows, free of the toolkit: a named mutex and a
// registered window message under one instance name. A later start finds the
// mutex, broadcasts the message and ends; the running instance's top-level
// window answers it by coming to the front.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/WindowHook_win.h"

namespace vt {

inline constexpr std::uint32_t kErrorAlreadyExists = 183;  // ERROR_ALREADY_EXISTS

class SingleInstanceGuard {
public:
    // Registers the message and creates the mutex (default security, not
    // owned) under `instanceName` (UTF-8), and keeps the error code that the
    // creation left. A name that is not valid UTF-8 registers nothing.
    explicit SingleInstanceGuard(const std::string& instanceName);
    // Closes the mutex: a start after this one ends is a first instance again.
    ~SingleInstanceGuard();
    SingleInstanceGuard(const SingleInstanceGuard&) = delete;
    SingleInstanceGuard& operator=(const SingleInstanceGuard&) = delete;

    bool OtherInstanceExists() const { return m_dwCreateError == kErrorAlreadyExists; }
    std::uint32_t ActivateMessage() const { return m_nActivateMsg; }
    std::uint32_t CreateError() const { return m_dwCreateError; }
    bool HoldsMutex() const { return m_hInstanceMutex != nullptr; }

    // Posts the activation message, both parameters 0, to every
    // application's top-level windows except this program's. False when
    // there is no message or the system did not send it.
    bool BroadcastActivation() const;

    // From now on `window` (the HWND of the main top-level window) answers
    // the activation message: `activate` runs (the toolkit's restore and
    // raise), then the window is made the foreground and the active window,
    // and the message's result is 0. A later call replaces the earlier one.
    void ListenOn(void* window, std::function<void()> activate);

private:
    std::uint32_t m_nActivateMsg = 0;   // 0 when registration failed
    std::uint32_t m_dwCreateError = 0;  // the last error right after the mutex was created
    void* m_hInstanceMutex = nullptr;   // a HANDLE, null when creation failed
    std::unique_ptr<WindowHook> m_hook;
};

}  // namespace vt
