// The record view's link to the timer: a system that cannot read the timer.
#include "GuiTest.h"

#include "device/HidLink.h"
#include "device/SimulatedTimer.h"

namespace guitest {
namespace {

class TimerLinkTest : public WindowTest {};

TEST_F(TimerLinkTest, AKernelTooOldIsNamedInTheStatusBarAndOnStandardError)
{
    const std::string message =
        "Cannot read the timer: the Linux kernel 5.10.0-23-amd64 is too old; the timer needs Linux 5.11 or later.";
    vt::SimulatedTimer& timer = UseSimulator();
    timer.SetStream({0x00, 0x51, 0x03, 0x42, 0x00});  // one run's header
    timer.SetKernelRelease("5.10.0-23-amd64");
#ifndef __WXMSW__
    ::testing::internal::CaptureStderr();
#endif
    timer.PlugIn();
    const bool said = PumpUntil([&] { return StatusText() == wxString::FromUTF8(message); });
#ifndef __WXMSW__
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(message + "\r\n"), std::string::npos) << err;
    EXPECT_EQ(err.find(message), err.rfind(message)) << "said once: " << err;
    EXPECT_EQ(err.find("(0x"), std::string::npos) << "no generic read error: " << err;
#endif
    ASSERT_TRUE(said) << StatusText();
    EXPECT_FALSE(vt::HidLink::Instance().IsOpen());
    EXPECT_FALSE(View().IsPolling());
    EXPECT_TRUE(Doc().records.Empty());

    // On a kernel that answers, the timer plugged in again is read as ever.
    timer.Unplug();
    timer.SetKernelRelease("");
    timer.PlugIn();
    ASSERT_TRUE(PumpUntil([&] { return timer.Remaining() == 0 && Doc().records.Count() == 1; }));
    EXPECT_EQ(StatusText(), "Connected!");
}

}  // namespace
}  // namespace guitest
