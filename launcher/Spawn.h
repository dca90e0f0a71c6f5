// Starting a program without waiting for it: one implementation per platform.
#pragma once

#include <string>

namespace launcher {

#ifdef _WIN32
using NativeChar = wchar_t;
#else
using NativeChar = char;
#endif
using NativeString = std::basic_string<NativeChar>;

// Appended to the name the launcher is given: ".exe" on Windows, nothing elsewhere.
extern const NativeChar kExecutableSuffix[];

// Starts the program that commandLine names, with the launcher's environment
// and current folder, and returns at once. False when the system refused.
// The line is split as Windows splits it (elsewhere by SplitCommandLine).
bool StartProgram(NativeString commandLine);

}  // namespace launcher
