#include <windows.h>
#include <shellapi.h>

#include "cli/Arguments.h"

// main's argv is in the system's code page, which cannot name every file;
// the wide command line can.
std::vector<std::string> Utf8Arguments(int, char**)
{
    std::vector<std::string> result;
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr)
        return result;
    for (int i = 1; i < count; ++i) {
        const int size = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
        std::string arg(size > 0 ? std::size_t(size - 1) : 0, '\0');
        if (size > 1)
            WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, arg.data(), size, nullptr, nullptr);
        result.push_back(std::move(arg));
    }
    LocalFree(wide);
    return result;
}
