#include <windows.h>

#include <string>

#include "device/HidLink.h"

namespace vt {

void WriteDiagnosticLine(const char* line)
{
    // The line carries the system's whole message, however long; should it
    // not convert, its bytes go out as they are.
    try {
        std::wstring wide;
        const int n = MultiByteToWideChar(CP_UTF8, 0, line, -1, nullptr, 0);
        if (n > 0) {
            wide.resize(std::size_t(n));
            if (MultiByteToWideChar(CP_UTF8, 0, line, -1, wide.data(), n) == n) {
                OutputDebugStringW(wide.c_str());
                return;
            }
        }
    } catch (...) {
    }
    OutputDebugStringA(line);
}

// Windows opens a HID device to every user.
const char* TimerAccessAdvice() { return ""; }

}  // namespace vt
