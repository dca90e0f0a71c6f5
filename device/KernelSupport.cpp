#include "device/KernelSupport.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vt {

namespace {

// Digits at `text`, moved past; false when there are none or too many to be
// a version number.
bool ReadNumber(const char*& text, unsigned& value)
{
    value = 0;
    const char* start = text;
    for (; *text >= '0' && *text <= '9'; ++text) {
        if (text - start >= 6)
            return false;
        value = value * 10 + unsigned(*text - '0');
    }
    return text != start;
}

}  // namespace

bool KernelTooOldForInputReports(const char* release)
{
    if (release == nullptr)
        return false;
    unsigned major, minor;
    if (!ReadNumber(release, major) || *release++ != '.' || !ReadNumber(release, minor))
        return false;
    return major < kInputReportKernelMajor || (major == kInputReportKernelMajor && minor < kInputReportKernelMinor);
}

void DescribeRequestFailure(int error, const char* release, HidFailure& failure)
{
    failure.code = static_cast<unsigned long>(error);
    failure.unsupported = (error == ENOTTY || error == EINVAL) && KernelTooOldForInputReports(release);
    if (!failure.unsupported) {
        failure.SetText(std::strerror(error));
        return;
    }
    // Short enough for the window's status bar at its least width.
    char text[160];
    std::snprintf(text, sizeof text, "The timer needs Linux %u.%u or later, not %.64s.", kInputReportKernelMajor,
                  kInputReportKernelMinor, release);
    failure.SetText(text);
}

}  // namespace vt
