// The window on the real HID path: hidapi over hidraw and the udev monitor,
// with timers made through the kernel's uhid driver, in the virtual machine
// of scripts/vm-test.sh (udevd running, Xvfb for the display).
#include "GuiTest.h"

#include <wx/uiaction.h>

#include <filesystem>

#include "UhidTimer.h"
#include "data/SavedRuns.h"
#include "device/DeviceFactory.h"

namespace guitest {
namespace {

using vmtest::UhidTimer;


class RealWindowTest : public WindowTest {
protected:
    void SetUp() override
    {
        if (::access("/dev/uhid", W_OK) != 0)
            GTEST_SKIP() << "no /dev/uhid here: these tests run in the machine of scripts/vm-test.sh";
        WindowTest::SetUp();
    }
    void TearDown() override
    {
        Download().SetStartHook(nullptr);
        WindowTest::TearDown();
    }

    std::string Sample() const { return (std::filesystem::path(VT_SOURCE_DIR) / "samples" / "timer.bin").string(); }
    // The stream's length: five runs.
    std::size_t SampleBytes() const { return std::size_t(std::filesystem::file_size(Sample())); }

    std::unique_ptr<UhidTimer> PlugIn(std::vector<std::string> options = {})
    {
        return std::make_unique<UhidTimer>(UHID_TIMER_PATH, Sample(), std::move(options), m_dir.Path());
    }

    // The real backend and the system's watcher, as the program starts with
    // no VT4410_DEVICE, then the start of a new document: the watch, then
    // the search.
    void StartReal()
    {
        vt::DeviceSetup setup;
        std::string error;
        ASSERT_TRUE(vt::MakeDeviceSetup(nullptr, setup, error)) << error;
        ASSERT_NE(setup.watcher, nullptr) << "udev's monitor";
        App().UseDevice(std::move(setup));
        Doc().Modify(false);
        ASSERT_TRUE(App().NewDocument());
    }

    bool FiveRuns()
    {
        return PumpUntil([&] { return Doc().Records().Count() == 5 && StatusText() == vt::DownloadCountText(5, 0); },
                         std::chrono::seconds(20));
    }

    // A picture of the window for the machine's results.
    void Picture(const std::string& name)
    {
        const char* results = std::getenv("VT_VM_RESULTS");
        if (results == nullptr)
            return;
        Frame().Raise();
        Frame().Refresh();
        Frame().Update();
        Pump(std::chrono::milliseconds(500));
        // What the display shows, as a person would see it.
        const std::string file = (std::filesystem::path(results) / (name + ".png")).string();
        EXPECT_EQ(vmtest::Run("import -window root -crop " + std::to_string(Frame().GetSize().x) + "x" +
                              std::to_string(Frame().GetSize().y) + "+0+0 " + file),
                  0);
    }
};

// Manual procedure: start the program with no timer and plug the timer in
// while it starts, just after it began to follow the system's notices and
// before it looked for the timer: the search finds it and the notice names
// it too. It is one plug-in: one connection, and all five runs.
TEST_F(RealWindowTest, ATimerPluggedInWhileTheWindowStartsIsOneConnectionWithEveryRun)
{
    // Whether the timer sends its stream again when opened again is not
    // known: right either way.
    for (bool restarts : {false, true}) {
        std::unique_ptr<UhidTimer> timer;
        Download().SetStartHook(
            [&] { timer = PlugIn(restarts ? std::vector<std::string>{"--restart-on-open"} : std::vector<std::string>{}); });
        StartReal();
        Download().SetStartHook(nullptr);
        ASSERT_TRUE(timer && timer->Started());
        // The first connection reads the whole stream before the window's
        // loop hears of the plug-in.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!timer->Sent(SampleBytes()) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(timer->Sent(SampleBytes())) << timer->Log();
        EXPECT_TRUE(FiveRuns()) << restarts << ": " << Doc().Records().Count() << " runs; " << StatusText();
        Pump(std::chrono::milliseconds(500));
        EXPECT_EQ(Doc().Records().Count(), 5u) << restarts;
        EXPECT_EQ(timer->Opens(), 1) << restarts << ": " << timer->Log();
        EXPECT_TRUE(Download().IsConnected());
        Picture(restarts ? "start-plug-in-restarting" : "start-plug-in");
        timer.reset();
        EXPECT_TRUE(PumpUntil([&] { return !Download().IsConnected(); }));
    }
}

TEST_F(RealWindowTest, ATimerPresentAtStartOrPluggedInLaterShowsAllItsRuns)
{
    for (int delayMs : {-1, 0, 30, 200, 1000}) {
        std::unique_ptr<UhidTimer> timer;
        if (delayMs < 0)
            timer = PlugIn();  // there before the window looks
        StartReal();
        if (delayMs >= 0) {
            Pump(std::chrono::milliseconds(delayMs));
            timer = PlugIn();
        }
        ASSERT_TRUE(timer->Started());
        EXPECT_TRUE(FiveRuns()) << "after " << delayMs << " ms: " << Doc().Records().Count() << "; " << StatusText();
        EXPECT_EQ(timer->Opens(), 1) << "after " << delayMs << " ms: " << timer->Log();
        if (delayMs == 1000)
            Picture("plugged-in-later");
        timer.reset();
        EXPECT_TRUE(PumpUntil([&] { return !Download().IsConnected() && StatusText() == "Disconnected!"; }))
            << StatusText();
    }
}

// Manual procedure: pull the timer out during a download; the runs so far
// stay, the status says "Disconnected!", and the timer plugged in again is
// read again.
TEST_F(RealWindowTest, ATimerPulledOutMidDownloadKeepsItsRunsAndIsReadAgain)
{
    StartReal();
    auto timer = PlugIn({"--unplug-after", "400"});
    ASSERT_TRUE(timer->Started());
    ASSERT_TRUE(PumpUntil([&] { return Doc().Records().Count() == 4 && !Download().IsConnected(); },
                          std::chrono::seconds(20)))
        << Doc().Records().Count() << "; " << timer->Log();
    EXPECT_TRUE(PumpUntil([&] { return StatusText() == "Disconnected!"; })) << StatusText();
    const std::size_t kept = Doc().Records().Count();
    EXPECT_EQ(Doc().Records().At(3).entries.size(), (400u - 370u) / 5 - 1) << "the fourth run as far as it came";
    Picture("pulled-out");
    timer.reset();

    auto again = PlugIn();
    ASSERT_TRUE(again->Started());
    EXPECT_TRUE(PumpUntil([&] { return Doc().Records().Count() == kept + 5; }, std::chrono::seconds(20)))
        << Doc().Records().Count();
    EXPECT_TRUE(Download().IsConnected());
}

// Two timers: one is read; pulling out the other changes nothing.
TEST_F(RealWindowTest, OfTwoTimersOneIsReadAndTheOtherGoesUnnoticed)
{
    StartReal();
    auto first = PlugIn();
    ASSERT_TRUE(FiveRuns());
    auto second = PlugIn();
    Pump(std::chrono::milliseconds(500));
    EXPECT_EQ(Doc().Records().Count(), 5u) << "the second timer is not read over the first";
    EXPECT_EQ(first->Opens() + second->Opens(), 1) << first->Log() << second->Log();
    UhidTimer& read = first->Opens() == 1 ? *first : *second;
    std::unique_ptr<UhidTimer>& other = first->Opens() == 1 ? second : first;
    other.reset();
    Pump(std::chrono::milliseconds(500));
    EXPECT_TRUE(Download().IsConnected()) << StatusText();
    EXPECT_NE(StatusText(), "Disconnected!");
    EXPECT_EQ(read.Opens(), 1);
}

// A timer that takes a second per request: the window answers its keys
// meanwhile.
TEST_F(RealWindowTest, ATimerThatTakesASecondPerRequestLeavesTheWindowFree)
{
    StartReal();
    auto timer = PlugIn({"--latency", "1000"});
    ASSERT_TRUE(PumpUntil([&] { return Download().IsConnected(); }, std::chrono::seconds(20)));
    Frame().Raise();
    Form().recordBox->SetFocus();
    Pump(std::chrono::milliseconds(100));
    bool seen = false;
    auto onKey = [&](wxKeyEvent& event) {
        seen = true;
        event.Skip();
    };
    Frame().Bind(wxEVT_CHAR_HOOK, onKey);
    wxUIActionSimulator keys;
    for (int i = 0; i < 5; ++i) {
        seen = false;
        const auto pressed = std::chrono::steady_clock::now();
        keys.Char(WXK_SHIFT);
        ASSERT_TRUE(PumpUntil([&] { return seen; }, std::chrono::seconds(2))) << "key " << i;
        EXPECT_LT(std::chrono::steady_clock::now() - pressed, std::chrono::milliseconds(200)) << "key " << i;
        Pump(std::chrono::milliseconds(300));
    }
    Frame().Unbind(wxEVT_CHAR_HOOK, onKey);
    Picture("slow-timer");
}

}  // namespace
}  // namespace guitest
