// Telling a kernel too old for input-report requests from a failed request.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "device/KernelSupport.h"

namespace vt {
namespace {

TEST(KernelSupport, ReleasesBefore511AreTooOldComparedAsNumbers)
{
    const struct {
        const char* release;
        bool tooOld;
    } cases[] = {
        {"5.10.0-23-amd64", true},   // Debian 11
        {"5.4.0-150-generic", true}, // Ubuntu 20.04
        {"4.19.0-27-amd64", true},
        {"3.10.0-1160.el7.x86_64", true},
        {"5.10", true},
        {"5.9.16", true},
        {"5.11.0", false},
        {"5.11", false},
        {"5.11.0-49-generic", false},
        {"5.15.0-105-generic", false},
        {"5.100.0", false},  // compared as numbers, not as text
        {"6.1.0-18-amd64", false},
        {"6.0", false},
        {"10.0.1", false},
        {"6.18.44-fc-v2633", false},
        // Nothing to go by: no claim about the kernel.
        {"", false},
        {"5", false},
        {"5.", false},
        {"5-10", false},
        {".10", false},
        {"v5.10", false},
        {"4.1234567", false},  // more digits than any release has
        {nullptr, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KernelTooOldForInputReports(c.release), c.tooOld) << (c.release ? c.release : "null");
}

TEST(KernelSupport, OnlyTheOldKernelsRefusalIsSaidAsSuch)
{
    const std::string oldKernel =
        "The timer needs Linux 5.11 or later, not 5.10.0-23-amd64.";
    const struct {
        int error;
        const char* release;
        bool unsupported;
    } cases[] = {
        {EINVAL, "5.10.0-23-amd64", true},
        {ENOTTY, "5.10.0-23-amd64", true},
        {EIO, "5.10.0-23-amd64", false},  // the device failed, not the kernel
        {ENODEV, "5.10.0-23-amd64", false},
        {EPIPE, "5.10.0-23-amd64", false},
        {EINVAL, "6.1.0-18-amd64", false},  // a new kernel refusing this device
        {ENOTTY, "6.1.0-18-amd64", false},
        {EINVAL, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.error) + " on " + c.release);
        HidFailure failure;
        failure.SetText("stale");
        DescribeRequestFailure(c.error, c.release, failure);
        EXPECT_EQ(failure.code, static_cast<unsigned long>(c.error));
        EXPECT_EQ(failure.unsupported, c.unsupported);
        EXPECT_EQ(failure.text, c.unsupported ? oldKernel : std::string(std::strerror(c.error)));
    }
}

TEST(KernelSupport, ALongReleaseIsCutAndTheSentenceKept)
{
    // uname's release is at most 64 characters; anything longer is cut.
    const std::string release = "4.19.0-" + std::string(200, 'x');
    HidFailure failure;
    DescribeRequestFailure(EINVAL, release.c_str(), failure);
    EXPECT_TRUE(failure.unsupported);
    EXPECT_EQ(failure.text, "The timer needs Linux 5.11 or later, not " + release.substr(0, 64) + ".");
}

}  // namespace
}  // namespace vt
