// Input-report requests on Linux: hidraw answers them (HIDIOCGINPUT) from
// Linux 5.11 on; older kernels refuse the ioctl, so the timer cannot be read.
#pragma once

#include "device/HidBackend.h"

namespace vt {

inline constexpr unsigned kInputReportKernelMajor = 5;
inline constexpr unsigned kInputReportKernelMinor = 11;

// Whether a kernel release as uname gives it ("5.10.0-23-amd64") is older
// than 5.11. False for a release that does not start with "major.minor":
// a plain read error is better than a wrong claim about the kernel.
bool KernelTooOldForInputReports(const char* release);

// Describes a request that failed with errno `error` on the kernel of this
// release: an old kernel's refusal (ENOTTY or EINVAL) as one sentence for
// the user, marked unsupported; anything else by the system's text.
void DescribeRequestFailure(int error, const char* release, HidFailure& failure);

}  // namespace vt
