// Which device changes concern the timer, and the watchers that report them.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <poll.h>
#endif

#include "device/DeviceFactory.h"
#include "device/DeviceWatcher.h"
#include "device/HidLink.h"
#include "device/SimulatedTimer.h"

namespace vt {
namespace {

TEST(DeviceWatcher, TimerNames)
{
    const struct {
        const char* name;
        bool timer;
    } cases[] = {
        // HID ids, compared by number
        {"0003:0000258A:00000003", true},
        {"0003:0000258a:00000003", true},
        {"0005:258A:3", true},
        {"0003:0000258A:00000004", false},
        {"0003:00001234:00000003", false},
        {"0003:0000258A", false},
        {"0003:0000258A:00000003:0", false},
        {"0003:0000X58A:00000003", false},
        {"0003::00000003", false},
        // Windows interface names, searched case-sensitively
        {R"(\\?\hid#VID_258A&PID_0003#7&2f3b1a2c&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030})", true},
        {R"(\\?\hid#vid_258a&pid_0003#7&2f3b1a2c&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030})", false},
        {R"(\\?\hid#VID_258A&PID_0004#7&2f3b1a2c&0&0000)", false},
        {R"(\\?\hid#VID_1234&PID_0003#7&2f3b1a2c&0&0000)", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsTimerDeviceName(c.name), c.timer) << c.name;
    EXPECT_TRUE(IsTimerDeviceName(HidIdName(kTimerVendorId, kTimerProductId)));
    EXPECT_EQ(HidIdName(0x1234, 0x00AB), "0003:00001234:000000AB");
}

TEST(DeviceWatcher, OnlyArrivalAndRemovalOfTheTimerCount)
{
    const std::string timer = "0003:0000258A:00000003", other = "0003:0000258A:00000004";
    const struct {
        std::uint32_t event;
        std::uint32_t deviceType;
        std::string name;
        DeviceAction action;
    } cases[] = {
        {kDeviceArrival, kDeviceTypeInterface, timer, DeviceAction::Connect},
        {kDeviceRemoveComplete, kDeviceTypeInterface, timer, DeviceAction::Disconnect},
        {kDeviceArrival, kDeviceTypeInterface, other, DeviceAction::None},
        {kDeviceRemoveComplete, kDeviceTypeInterface, other, DeviceAction::None},
        {0x8001, kDeviceTypeInterface, timer, DeviceAction::None},  // query remove
        {0x8003, kDeviceTypeInterface, timer, DeviceAction::None},  // remove pending
        {kDeviceArrival, 2, timer, DeviceAction::None},             // a volume
    };
    for (const auto& c : cases) {
        DeviceChange change;
        change.eventType = c.event;
        change.deviceType = c.deviceType;
        change.name = c.name;
        EXPECT_EQ(ActionFor(change), c.action) << std::hex << c.event << " " << c.deviceType << " " << c.name;
    }
}

TEST(DeviceWatcher, UdevActions)
{
    const struct {
        const char* action;
        bool counts;
        std::uint32_t event;
    } cases[] = {
        {"bind", true, kDeviceArrival},
        {"remove", true, kDeviceRemoveComplete},
        {"add", false, 0},  // no hidraw node yet
        {"unbind", false, 0},
        {"change", false, 0},
        {nullptr, false, 0},
    };
    for (const auto& c : cases) {
        DeviceChange change;
        EXPECT_EQ(ChangeFromUevent(c.action, "0003:0000258A:00000003", change), c.counts)
            << (c.action ? c.action : "null");
        if (c.counts) {
            EXPECT_EQ(change.eventType, c.event);
            EXPECT_EQ(change.deviceType, kDeviceTypeInterface);
            EXPECT_EQ(change.name, "0003:0000258A:00000003");
        }
    }
    DeviceChange nameless;
    ASSERT_TRUE(ChangeFromUevent("bind", nullptr, nameless));
    EXPECT_EQ(ActionFor(nameless), DeviceAction::None);
}

// Whether the descriptor can be read now, or -1 where there is none.
int Readable(const DeviceWatcher& watcher)
{
#ifdef _WIN32
    return watcher.FileDescriptor() < 0 ? -1 : 0;
#else
    pollfd p{watcher.FileDescriptor(), POLLIN, 0};
    return ::poll(&p, 1, 0) == 1 && (p.revents & POLLIN) ? 1 : 0;
#endif
}

TEST(DeviceWatcher, TheSimulatedTimerRaisesItsChanges)
{
    SimulatedTimer sim;
    sim.Unplug();  // before the watcher: nobody hears it
    const auto watcher = sim.MakeWatcher();
    std::vector<DeviceChange> changes{DeviceChange{}};
    watcher->Drain(changes);
    EXPECT_TRUE(changes.empty());
    const bool hasDescriptor = Readable(*watcher) >= 0;
    if (hasDescriptor) {
        EXPECT_EQ(Readable(*watcher), 0);
    }

    sim.PlugIn();
    const std::size_t other = sim.AddDevice(0x1234, 0x0003);
    sim.RemoveDevice(other);
    sim.Unplug();
    if (hasDescriptor) {
        EXPECT_EQ(Readable(*watcher), 1);
    }

    watcher->Drain(changes);
    ASSERT_EQ(changes.size(), 4u);
    const DeviceAction expected[] = {DeviceAction::Connect, DeviceAction::None, DeviceAction::None,
                                     DeviceAction::Disconnect};
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(ActionFor(changes[i]), expected[i]) << i;
    EXPECT_EQ(changes[1].eventType, kDeviceArrival);
    EXPECT_EQ(changes[2].eventType, kDeviceRemoveComplete);
    if (hasDescriptor) {
        EXPECT_EQ(Readable(*watcher), 0);
    }
    watcher->Drain(changes);
    EXPECT_TRUE(changes.empty());
}

#ifdef __linux__
TEST(DeviceWatcher, TheUdevMonitorCanBeDrainedWhenNothingHappened)
{
    const auto watcher = MakeSystemDeviceWatcher();
    if (!watcher)
        GTEST_SKIP() << "no udev monitor on this system";
    EXPECT_GE(watcher->FileDescriptor(), 0);
    std::vector<DeviceChange> changes;
    watcher->Drain(changes);  // must not block
    EXPECT_TRUE(changes.empty());
}
#endif

}  // namespace
}  // namespace vt
