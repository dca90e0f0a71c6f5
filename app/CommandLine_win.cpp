#include "app/CommandLine_win.h"

#include <windows.h>

#include "data/Utf16_win.h"

namespace vt {

std::wstring CommandLineTail(const wchar_t* commandLine)
{
    if (commandLine == nullptr)
        return {};
    const wchar_t* p = commandLine;
    // Blanks here are every character up to and including the space, as
    // the runtime counts them.
    if (*p == L'"') {
        ++p;
        while (*p != L'\0' && *p != L'"')
            ++p;
        if (*p == L'"')
            ++p;
    } else {
        while (*p > L' ')
            ++p;
    }
    while (*p != L'\0' && *p <= L' ')
        ++p;
    return p;
}

std::string ProcessCommandLineTail()
{
    const std::wstring tail = CommandLineTail(::GetCommandLineW());
    return Narrow(tail.data(), tail.size());
}

}  // namespace vt
