// Sees a window's messages before the window's own procedure does, so that
// code outside the window's class can answer a raw message (a registered
// message, WM_DEVICECHANGE). The window is passed as void* (an HWND) to keep
// <windows.h> out of the headers of the window classes.
#pragma once

#include <cstdint>
#include <functional>

namespace vt {

class WindowHook {
public:
    // True when the message is answered, with `result` as its result; false
    // hands it on to the window's own procedure.
    using Filter =
        std::function<bool(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam, std::intptr_t& result)>;

    // Hooks `window` from the thread that owns it. Installed() is false when
    // the system refuses (a null or foreign window).
    WindowHook(void* window, Filter filter);
    // Unhooks, unless the window is gone already.
    ~WindowHook();
    WindowHook(const WindowHook&) = delete;
    WindowHook& operator=(const WindowHook&) = delete;

    bool Installed() const { return m_window != nullptr; }
    void* Window() const { return m_window; }

private:
    struct Thunk;  // the system's subclass procedure
    friend struct Thunk;

    void* m_window = nullptr;
    Filter m_filter;
};

}  // namespace vt
