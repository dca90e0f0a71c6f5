#include <cstdio>

#include "device/HidLink.h"

namespace vt {

void WriteDiagnosticLine(const char* line)
{
    std::fputs(line, stderr);
    std::fflush(stderr);
}

}  // namespace vt
