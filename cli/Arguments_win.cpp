#include <windows.h>
#include <shellapi.h>

#include "cli/Arguments.h"
#include "data/Utf16_win.h"

// main's argv is in the system's code page, which cannot name every file;
// the wide command line can.
std::vector<std::string> Utf8Arguments(int, char**)
{
    std::vector<std::string> result;
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr)
        return result;
    for (int i = 1; i < count; ++i)
        result.push_back(vt::Narrow(wide[i]));
    LocalFree(wide);
    return result;
}
