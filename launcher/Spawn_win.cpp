#include "Spawn.h"

#include <windows.h>

namespace launcher {

const NativeChar kExecutableSuffix[] = L".exe";

#ifndef _WIN64
static_assert(sizeof(STARTUPINFOW) == 68);
#endif

bool StartProgram(NativeString commandLine)
{
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // No application name: the system takes the program from the command line
    // and searches for it. CreateProcessW may write into the command line,
    // hence the owned, writable copy.
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return false;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

}  // namespace launcher
