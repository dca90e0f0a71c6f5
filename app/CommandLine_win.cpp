#include "app/CommandLine_win.h"

#include <windows.h>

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
    if (tail.empty())
        return {};
    const int size = static_cast<int>(tail.size());
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, tail.data(), size, nullptr, 0, nullptr, nullptr);
    if (n <= 0)
        return {};
    std::string out(static_cast<std::size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, tail.data(), size, out.data(), n, nullptr, nullptr);
    return out;
}

}  // namespace vt
