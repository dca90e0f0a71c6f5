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
    return "The udev rule 70-vt4410.rules opens it to the user at the desk: install it, then plug the timer in again.";
}

}  // namespace vt
