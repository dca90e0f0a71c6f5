// The simulated timer's pace and the factory that hands it (or the real
// device) to the program.
#include <gtest/gtest.h>

#include <cstdlib>

#include "TestSupport.h"
#include "device/DeviceFactory.h"
#include "device/HidLink.h"
#include "device/SimulatedTimer.h"

namespace vt {
namespace {

using namespace vt::test;
using namespace std::chrono_literals;

// The simulator's clock in the pace test. It stands still unless the test moves it, so pauses are
// checked to the millisecond without real waiting.
std::chrono::steady_clock::time_point g_now{};
std::chrono::steady_clock::time_point FakeNow() { return g_now; }

// A null value removes the variable. On Windows _putenv_s also removes it when given "", so unset
// and empty are one case there; the pace table expects the same result for both.
void SetEnv(const char* name, const char* value)
{
#ifdef _WIN32
    _putenv_s(name, value ? value : "");
#else
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
#endif
}

// Makes a single Read, so it returns what the link gives at once, not the whole stream. An empty
// result is a good read with nothing due.
std::vector<std::uint8_t> ReadAll(HidLink& link)
{
    std::vector<std::uint8_t> out(4096);
    std::size_t n = 0;
    EXPECT_TRUE(link.Read(out.data(), out.size(), n));
    out.resize(n);
    return out;
}

TEST(SimulatedTimer, APacedTimerPausesAfterEachRecord)
{
    const auto first = Units({{0x00, 0x51, 0x03, 0x42, 0}, {0x01, 0x10, 0x20, 0x30, 0x10}});
    const auto second = Units({{0x09, 0x51, 0x03, 0x42, 0}});
    const auto third = Units({{0x00, 0x51, 0x03, 0x42, 0}, {0x05, 0x10, 0x20, 0x30, 0x10}});
    std::vector<std::uint8_t> stream = first;
    stream.insert(stream.end(), second.begin(), second.end());
    stream.insert(stream.end(), third.begin(), third.end());

    SimulatedTimer sim;
    sim.SetClock(&FakeNow);
    sim.SetPace(100ms);
    sim.SetStream(stream);
    HidLink link(&sim);
    ASSERT_TRUE(link.Open());

    EXPECT_EQ(ReadAll(link), first);
    // One millisecond short of the pace nothing comes; at exactly 100 ms the second record does.
    // The wait then starts afresh, so another read at the same time is empty.
    g_now += 99ms;
    EXPECT_TRUE(ReadAll(link).empty());
    g_now += 1ms;
    EXPECT_EQ(ReadAll(link), second);
    EXPECT_TRUE(ReadAll(link).empty());
    g_now += 100ms;
    EXPECT_EQ(ReadAll(link), third);
    EXPECT_EQ(sim.Remaining(), 0u);

    // Without a pace everything comes in one read.
    sim.SetPace(0ms);
    sim.Rewind();
    EXPECT_EQ(ReadAll(link), stream);
}

TEST(SimulatedTimer, ThePaceVariableTakesMillisecondsUpToAMinuteAndRefusesTheRest)
{
    // A value that is not a pace is refused, never read as another one.
    const struct {
        // strtol would accept " 5" and the front of "12x"; here the whole text has to be a number
        // in range, and the overlong one must not wrap into it.
        const char* value;
        bool ok;
        long ms;
    } cases[] = {{nullptr, true, 0},          {"", true, 0},       {"250", true, 250},
                 {"60000", true, 60000},      {"60001", false, 0}, {"abc", false, 0},
                 {"12x", false, 0},           {"-5", false, 0},    {" 5", false, 0},
                 {"99999999999999999999999", false, 0}};
    for (const auto& c : cases) {
        SetEnv("VT4410_SIM_PACE_MS", c.value);
        // Starts at -1, a value no case expects, so the test sees that a refusal sets the pace to
        // 0 instead of leaving it alone.
        std::chrono::milliseconds pace{-1};
        std::string error;
        EXPECT_EQ(PaceFromEnvironment(pace, error), c.ok) << (c.value ? c.value : "unset");
        EXPECT_EQ(pace.count(), c.ms) << (c.value ? c.value : "unset");
        EXPECT_EQ(error.find("VT4410_SIM_PACE_MS") != std::string::npos, !c.ok) << error;
    }
    // The environment belongs to the whole process; a value left behind would reach tests that run
    // later.
    SetEnv("VT4410_SIM_PACE_MS", nullptr);

    // The latency follows the same rules, up to a second.
    const struct {
        const char* value;
        bool ok;
        long ms;
    } latencies[] = {{nullptr, true, 0}, {"1", true, 1}, {"1000", true, 1000}, {"1001", false, 0}, {"1ms", false, 0}};
    for (const auto& c : latencies) {
        SetEnv("VT4410_SIM_LATENCY_MS", c.value);
        std::chrono::milliseconds latency{-1};
        std::string error;
        EXPECT_EQ(LatencyFromEnvironment(latency, error), c.ok) << (c.value ? c.value : "unset");
        EXPECT_EQ(latency.count(), c.ms) << (c.value ? c.value : "unset");
        EXPECT_EQ(error.find("VT4410_SIM_LATENCY_MS") != std::string::npos, !c.ok) << error;
    }
    SetEnv("VT4410_SIM_LATENCY_MS", nullptr);
}

TEST(SimulatedTimer, EveryRequestTakesTheLatency)
{
    // Three requests at 20 ms each cannot answer sooner than 60 ms.
    SimulatedTimer sim;
    sim.SetStream(Units({{0x00, 0x51, 0x03, 0x42, 0}}));
    sim.SetLatency(std::chrono::milliseconds(20));
    HidLink link(&sim);
    ASSERT_TRUE(link.Open());
    std::uint8_t buffer[64];
    std::size_t n = 0;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(link.Read(buffer, sizeof buffer, n));  // the unit, then an empty report
    ASSERT_TRUE(link.Read(buffer, sizeof buffer, n));
    // The first read goes on past the unit until an empty report, the second meets an empty one at
    // once: 2 + 1 = 3 requests. Only a lower bound on the time is tested, so a slow machine cannot
    // fail it.
    EXPECT_EQ(sim.Requests(), 3u);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(60));
}

TEST(DeviceFactory, SimGivesThePluggedInTimerReplayingTheFile)
{
    TempDir dir;
    const std::vector<std::uint8_t> stream = Units({{0x00, 0x51, 0x03, 0x42, 0}});
    WriteBytes(dir / "timer.bin", stream);

    DeviceSetup setup;
    std::string error;
    ASSERT_TRUE(MakeDeviceSetup(("sim:" + (dir / "timer.bin")).c_str(), setup, error)) << error;
    ASSERT_NE(setup.simulator, nullptr);
    // simulator points at the object that backend owns, so it is good only while the backend
    // lives. The link uses that object too and is declared after setup, so it is destroyed first.
    EXPECT_EQ(setup.simulator, setup.backend.get());
    ASSERT_NE(setup.watcher, nullptr);
    HidLink link(setup.backend.get());
    ASSERT_TRUE(link.Open());
    EXPECT_EQ(ReadAll(link), stream);

    setup.simulator->Unplug();
    std::vector<DeviceChange> changes;
    setup.watcher->Drain(changes);
    ASSERT_EQ(changes.size(), 1u);
    // The link has not been closed, so OpenPath still names the timer. The change concerns that
    // path, which makes the action a disconnect.
    EXPECT_EQ(ActionFor(changes[0], link.OpenPath()), DeviceAction::Disconnect);
}

TEST(DeviceFactory, UnknownDevicesAreRefusedWithAReason)
{
    TempDir dir;
    const struct {
        std::string device;
        // A piece the message has to contain: the name that was refused or, for a bare "sim:", the
        // form that is expected.
        std::string inError;
    } cases[] = {
        {"sim:", "sim:FILE"},
        {"sim:" + (dir / "missing.bin"), "missing.bin"},
        {"usb:1", "usb:1"},
    };
    for (const auto& c : cases) {
        DeviceSetup setup;
        std::string error;
        EXPECT_FALSE(MakeDeviceSetup(c.device.c_str(), setup, error)) << c.device;
        EXPECT_NE(error.find(c.inError), std::string::npos) << error;
        EXPECT_EQ(setup.backend, nullptr);
    }
}

#ifdef __linux__
TEST(DeviceFactory, TheRealBackendFindsNoTimerWhereThereIsNone)
{
    DeviceSetup setup;
    std::string error;
    ASSERT_TRUE(MakeDeviceSetup(nullptr, setup, error)) << error;
    EXPECT_EQ(setup.simulator, nullptr);
    ASSERT_NE(setup.backend, nullptr);
    // With HID devices present Open could find one, so the checks below are made only when the
    // list is empty.
    if (!setup.backend->Enumerate().empty())
        GTEST_SKIP() << "this machine has HID devices";
    HidLink link(setup.backend.get());
    EXPECT_FALSE(link.Open());
    EXPECT_FALSE(link.IsOpen());
    EXPECT_EQ(setup.backend->Open("/dev/hidraw-none"), nullptr);
}
#endif

}  // namespace
}  // namespace vt
