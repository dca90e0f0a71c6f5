/*
 * Writes diagnostics to standard error and words the advice for gaining timer access.
 */
#include <cstdio>

#include "device/HidLink.h"

namespace vt {

void WriteDiagnosticLine(const char* line)
{
    std::fputs(line, stderr);
    std::fflush(stderr);
}

const char* TimerAccessAdvice()
{
    return "install the udev rule 70-vt4410.rules";
}

}  // namespace vt
