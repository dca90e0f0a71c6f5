// The record view's link to the timer: a system that cannot read the timer,
// and two timers plugged in at once.
#include <cerrno>

#include "GuiTest.h"

#include "device/HidLink.h"
#include "device/SimulatedTimer.h"

namespace guitest {
namespace {

class TimerLinkTest : public WindowTest {
protected:
    // Not cut in the status bar of the window at its least width.
    void ExpectWholeInStatusBar(const wxString& text)
    {
        wxStatusBar* bar = Frame().GetStatusBar();
        wxRect field;
        ASSERT_TRUE(bar->GetFieldRect(0, field));
        EXPECT_LT(bar->GetTextExtent(text).x, field.width) << text;
    }
};

TEST_F(TimerLinkTest, AKernelTooOldIsNamedInTheStatusBarAndOnStandardError)
{
    const std::string message =
        "The timer needs Linux 5.11 or later, not 5.10.0-23-amd64.";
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
    ExpectWholeInStatusBar(StatusText());
    EXPECT_FALSE(Download().IsConnected());
    EXPECT_TRUE(Doc().Records().Empty());

    // On a kernel that answers, the timer plugged in again is read as ever.
    timer.Unplug();
    timer.SetKernelRelease("");
    timer.PlugIn();
    ASSERT_TRUE(PumpUntil([&] { return timer.Remaining() == 0 && Doc().Records().Count() == 1; }));
    EXPECT_TRUE(Download().IsConnected());
    // "Connected!", then the run counted once the timer pauses.
    EXPECT_TRUE(PumpUntil([&] { return StatusText() == "1 run: 0 already saved, 1 new"; })) << StatusText();
}

TEST_F(TimerLinkTest, ATimerThisUserMayNotOpenIsNamedInTheStatusBar)
{
    vt::SimulatedTimer& timer = UseSimulator();
    timer.SetStream({0x00, 0x51, 0x03, 0x42, 0x00});  // one run's header
    timer.RefuseOpen(EACCES);
    timer.PlugIn();
    const wxString reason = wxString::FromUTF8(vt::DescribeOpenRefusal(EACCES));
    ASSERT_TRUE(PumpUntil([&] { return StatusText() == reason; })) << StatusText();
    EXPECT_FALSE(Download().IsConnected());
    ExpectWholeInStatusBar(reason);

    // Access given (the rule installed), the timer plugged in again is read.
    timer.Unplug();
    timer.RefuseOpen(0);
    timer.PlugIn();
    ASSERT_TRUE(PumpUntil([&] { return Doc().Records().Count() == 1; }));
    EXPECT_TRUE(Download().IsConnected());
}

TEST_F(TimerLinkTest, UnpluggingTheTimerNotInUseKeepsTheLink)
{
    vt::SimulatedTimer& timer = UseSimulator();
    vt::DownloadSession& link = Download().Session();
    timer.PlugIn();
    ASSERT_TRUE(PumpUntil([&] { return link.IsConnected(); }));
    const std::string first = link.OpenPath();
    // A second timer's arrival: the one being read stays the one read.
    const std::size_t second = timer.AddDevice(vt::kTimerVendorId, vt::kTimerProductId);
    Pump(std::chrono::milliseconds(200));
    EXPECT_EQ(link.OpenPath(), first);

    timer.RemoveDevice(second);  // not in use
    Pump(std::chrono::milliseconds(200));
    EXPECT_TRUE(link.IsConnected());
    EXPECT_EQ(StatusText(), "Connected!");

    timer.Unplug();  // the one in use
    ASSERT_TRUE(PumpUntil([&] { return !link.IsConnected(); }));
    EXPECT_EQ(StatusText(), "Disconnected!");
}

}  // namespace
}  // namespace guitest
