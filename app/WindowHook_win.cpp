// A comctl32 subclass rather than a replaced window procedure: it chains
// with whatever the toolkit installed and can be removed in any order.
#include "app/WindowHook_win.h"

#include <windows.h>

#include <commctrl.h>

#include <utility>

namespace vt {

struct WindowHook::Thunk {
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                      DWORD_PTR data)
    {
        auto* hook = reinterpret_cast<WindowHook*>(data);
        if (message == WM_NCDESTROY) {
            // The last message the window gets: nothing is left to unhook.
            ::RemoveWindowSubclass(window, &Procedure, id);
            hook->m_window = nullptr;
            return ::DefSubclassProc(window, message, wParam, lParam);
        }
        std::intptr_t result = 0;
        if (hook->m_filter && hook->m_filter(message, wParam, lParam, result))
            return result;
        return ::DefSubclassProc(window, message, wParam, lParam);
    }
};

WindowHook::WindowHook(void* window, Filter filter) : m_filter(std::move(filter))
{
    const auto hwnd = static_cast<HWND>(window);
    if (hwnd != nullptr && ::SetWindowSubclass(hwnd, &Thunk::Procedure, reinterpret_cast<UINT_PTR>(this),
                                               reinterpret_cast<DWORD_PTR>(this)))
        m_window = window;
}

WindowHook::~WindowHook()
{
    if (m_window != nullptr)
        ::RemoveWindowSubclass(static_cast<HWND>(m_window), &Thunk::Procedure, reinterpret_cast<UINT_PTR>(this));
}

}  // namespace vt
