#include <windows.h>

#include "device/HidLink.h"

namespace vt {

void WriteDiagnosticLine(const char* line)
{
    // A fixed buffer: a failing read must not allocate. The line is short
    // (the system's text is cut to 255 bytes).
    wchar_t wide[512];
    const int n = MultiByteToWideChar(CP_UTF8, 0, line, -1, wide, int(sizeof wide / sizeof wide[0]));
    if (n > 0)
        OutputDebugStringW(wide);
    else
        OutputDebugStringA(line);
}

}  // namespace vt
