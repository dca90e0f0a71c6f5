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

// Follows a device change from a raw system event to a decision about the link. ChangeFromUevent
// turns a uevent into a DeviceChange, IsTimerDeviceName judges its name, and ActionFor weighs the
// change against the path the link has open to give Connect, Disconnect or None. Table tests feed
// these functions literal input; later ones let a SimulatedTimer raise the changes. A watcher has
// to exist before a change to report it, and Drain replaces what the vector held.
TEST(DeviceWatcher, TheTimerIsKnownByItsHidIdOrItsInterfaceName)
{
    // The first field of a HID id takes no part in the match: 0005:258A:3 passes just as
    // 0003:0000258A:00000003 does. A missing, extra, empty or non-hex field makes the whole name
    // fail instead of matching in part.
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
    // The writer and the matcher have to agree, because the simulated timer's changes carry names
    // in this form.
    EXPECT_TRUE(IsTimerDeviceName(HidIdName(kTimerVendorId, kTimerProductId)));
    EXPECT_EQ(HidIdName(0x1234, 0x00AB), "0003:00001234:000000AB");
}

TEST(DeviceWatcher, TimerArrivalsConnectAndOnlyTheOpenDevicesRemovalDisconnects)
{
    const std::string timer = "0003:0000258A:00000003", other = "0003:0000258A:00000004";
    const std::string open = "/dev/hidraw3";
    // These two differ only in letter case, so the path comparison must ignore case. The name
    // search does not, which is why the notice has VID_258A in capitals.
    const std::string winOpen = R"(\\?\hid#vid_258a&pid_0003#7&1#{4d1e55b2-f16f-11cf-88cb-001111000030})";
    const std::string winNotice = R"(\\?\HID#VID_258A&PID_0003#7&1#{4D1E55B2-F16F-11CF-88CB-001111000030})";
    const struct {
        const char* what;
        // Only a completed removal may disconnect: the rows with 0x8001 and 0x8003 give None even
        // for the open path, so the link stays up while the device is still there.
        std::uint32_t event;
        std::uint32_t deviceType;
        std::string name;
        std::string path;
        // What the link has open at that moment; empty stands for no open link.
        std::string openPath;
        DeviceAction action;
    } cases[] = {
        {"a timer arrives", kDeviceArrival, kDeviceTypeInterface, timer, "", "", DeviceAction::Connect},
        {"a second timer arrives", kDeviceArrival, kDeviceTypeInterface, timer, "/dev/hidraw4", open,
         DeviceAction::Connect},
        {"another device arrives", kDeviceArrival, kDeviceTypeInterface, other, "", "", DeviceAction::None},
        {"the open timer goes", kDeviceRemoveComplete, kDeviceTypeInterface, timer, open, open,
         DeviceAction::Disconnect},
        {"the other timer goes", kDeviceRemoveComplete, kDeviceTypeInterface, timer, "/dev/hidraw4", open,
         DeviceAction::None},
        {"a timer goes, none open", kDeviceRemoveComplete, kDeviceTypeInterface, timer, open, "", DeviceAction::None},
        {"a removal naming no device", kDeviceRemoveComplete, kDeviceTypeInterface, timer, "", open,
         DeviceAction::None},
        {"the open interface, in capitals", kDeviceRemoveComplete, kDeviceTypeInterface, winNotice, winNotice,
         winOpen, DeviceAction::Disconnect},
        {"another interface of the same timer model", kDeviceRemoveComplete, kDeviceTypeInterface, winNotice,
         R"(\\?\HID#VID_258A&PID_0003#7&2#{4D1E55B2-F16F-11CF-88CB-001111000030})", winOpen, DeviceAction::None},
        {"query remove", 0x8001, kDeviceTypeInterface, timer, open, open, DeviceAction::None},
        {"remove pending", 0x8003, kDeviceTypeInterface, timer, open, open, DeviceAction::None},
        {"a volume", kDeviceArrival, 2, timer, "", "", DeviceAction::None},
        {"a volume going", kDeviceRemoveComplete, 2, timer, open, open, DeviceAction::None},
    };
    for (const auto& c : cases) {
        DeviceChange change;
        change.eventType = c.event;
        change.deviceType = c.deviceType;
        change.name = c.name;
        change.path = c.path;
        // An arrival is judged by its name, even while another timer is open. A removal goes by
        // its path: /dev/hidraw4 going while /dev/hidraw3 is open gives None, although both carry
        // the timer's name.
        EXPECT_EQ(ActionFor(change, c.openPath), c.action) << c.what;
    }
}

TEST(DeviceWatcher, OnlyAHidBindAndAHidrawRemoveAreDeviceChanges)
{
    // A hidraw removal comes without a HID id, so its name is cut from the parent directory:
    // 0003:258A:0003.0005 loses what follows the dot and gives 0003:258A:0003.
    const char* const hidrawPath =
        "/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.1/0003:258A:0003.0005/hidraw/hidraw3";
    const struct {
        const char* what;
        Uevent event;
        bool counts;
        std::uint32_t type;
        std::string name;
        // Empty for a bind, which brings no node; that is enough, since an arrival is decided by
        // name.
        std::string path;
    } cases[] = {
        {"hid bind", {"hid", "bind", "0003:0000258A:00000003", "/devices/x/0003:258A:0003.0005", nullptr}, true,
         kDeviceArrival, "0003:0000258A:00000003", ""},
        {"hidraw remove", {"hidraw", "remove", nullptr, hidrawPath, "/dev/hidraw3"}, true, kDeviceRemoveComplete,
         "0003:258A:0003", "/dev/hidraw3"},
        {"hidraw remove, odd path", {"hidraw", "remove", nullptr, "/devices/hidraw3", "/dev/hidraw3"}, true,
         kDeviceRemoveComplete, "", "/dev/hidraw3"},
        // The node, not its hid parent, names what went.
        {"hid remove", {"hid", "remove", "0003:0000258A:00000003", "/devices/x/0003:258A:0003.0005", nullptr}, false,
         0, "", ""},
        {"hid add", {"hid", "add", "0003:0000258A:00000003", nullptr, nullptr}, false, 0, "", ""},  // no node yet
        {"hid unbind", {"hid", "unbind", "0003:0000258A:00000003", nullptr, nullptr}, false, 0, "", ""},
        {"hid change", {"hid", "change", "0003:0000258A:00000003", nullptr, nullptr}, false, 0, "", ""},
        {"hidraw add", {"hidraw", "add", nullptr, hidrawPath, "/dev/hidraw3"}, false, 0, "", ""},
        {"no action", {"hid", nullptr, "0003:0000258A:00000003", nullptr, nullptr}, false, 0, "", ""},
        {"no subsystem", {nullptr, "bind", "0003:0000258A:00000003", nullptr, nullptr}, false, 0, "", ""},
    };
    for (const auto& c : cases) {
        DeviceChange change;
        EXPECT_EQ(ChangeFromUevent(c.event, change), c.counts) << c.what;
        // The fields are compared only for events that count; for the others the returned false is
        // the whole result.
        if (c.counts) {
            EXPECT_EQ(change.eventType, c.type) << c.what;
            EXPECT_EQ(change.deviceType, kDeviceTypeInterface) << c.what;
            EXPECT_EQ(change.name, c.name) << c.what;
            EXPECT_EQ(change.path, c.path) << c.what;
        }
    }
    DeviceChange nameless;
    // A bind without an id still counts as a change. It is ActionFor that turns it down, because
    // an empty name is not a timer's.
    ASSERT_TRUE(ChangeFromUevent({"hid", "bind", nullptr, nullptr, nullptr}, nameless));
    EXPECT_EQ(ActionFor(nameless, ""), DeviceAction::None);

    // The removal's name is a timer's as the arrival's was.
    DeviceChange removal;
    // The directory gives short fields, 258A and 0003, where the bind's id has 0000258A and
    // 00000003. Comparing by number lets both pass.
    ASSERT_TRUE(ChangeFromUevent({"hidraw", "remove", nullptr, hidrawPath, "/dev/hidraw3"}, removal));
    EXPECT_TRUE(IsTimerDeviceName(removal.name));
}

// Whether the descriptor can be read now, or -1 where there is none.
int Readable(const DeviceWatcher& watcher)
{
#ifdef _WIN32
    return watcher.FileDescriptor() < 0 ? -1 : 0;
#else
    pollfd p{watcher.FileDescriptor(), POLLIN, 0};
    // The zero timeout makes poll return at once, and polling takes nothing from the descriptor,
    // so a check does not disturb the next Drain.
    return ::poll(&p, 1, 0) == 1 && (p.revents & POLLIN) ? 1 : 0;
#endif
}

TEST(DeviceWatcher, TheSimulatedTimerRaisesItsChanges)
{
    SimulatedTimer sim;
    sim.Unplug();  // before the watcher: nobody hears it
    const auto watcher = sim.MakeWatcher();
    // Starts with one stale element, so an empty vector afterwards shows that Drain clears it even
    // when there is nothing to report.
    std::vector<DeviceChange> changes{DeviceChange{}};
    watcher->Drain(changes);
    EXPECT_TRUE(changes.empty());
    const bool hasDescriptor = Readable(*watcher) >= 0;
    if (hasDescriptor) {
        EXPECT_EQ(Readable(*watcher), 0);
    }

    sim.PlugIn();
    // Shares the timer's product id but not its vendor id, so both of its changes must come to
    // None.
    const std::size_t other = sim.AddDevice(0x1234, 0x0003);
    sim.RemoveDevice(other);
    sim.Unplug();
    if (hasDescriptor) {
        EXPECT_EQ(Readable(*watcher), 1);
    }

    watcher->Drain(changes);
    // All four changes were queued without a Drain between them and must come out complete and in
    // order. The fixed indexes below rely on this count.
    ASSERT_EQ(changes.size(), 4u);
    const DeviceAction expected[] = {DeviceAction::Connect, DeviceAction::None, DeviceAction::None,
                                     DeviceAction::Disconnect};
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(ActionFor(changes[i], SimulatedTimer::kTimerPath), expected[i]) << i;
    EXPECT_EQ(changes[2].path, sim.DevicePath(other));
    EXPECT_EQ(changes[3].path, SimulatedTimer::kTimerPath);
    EXPECT_EQ(changes[1].eventType, kDeviceArrival);
    EXPECT_EQ(changes[2].eventType, kDeviceRemoveComplete);
    if (hasDescriptor) {
        // Drain must also quiet the descriptor, or a loop polling it would keep waking with
        // nothing to fetch.
        EXPECT_EQ(Readable(*watcher), 0);
    }
    watcher->Drain(changes);
    EXPECT_TRUE(changes.empty());
}

TEST(DeviceWatcher, UnpluggingTheOtherOfTwoTimersKeepsTheLink)
{
    SimulatedTimer sim;
    const std::size_t second = sim.AddDevice(kTimerVendorId, kTimerProductId);
    HidLink link(&sim);
    ASSERT_TRUE(link.Open());
    ASSERT_EQ(link.OpenPath(), sim.DevicePath(second));  // the first enumerated
    const auto watcher = sim.MakeWatcher();
    std::vector<DeviceChange> changes;

    sim.Unplug();  // the timer not in use
    watcher->Drain(changes);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].name, HidIdName(kTimerVendorId, kTimerProductId)) << "the same name as the open one's";
    EXPECT_EQ(ActionFor(changes[0], link.OpenPath()), DeviceAction::None);

    sim.RemoveDevice(second);  // the one in use
    watcher->Drain(changes);
    ASSERT_EQ(changes.size(), 1u);
    // OpenPath still answers after the device has gone, because nothing has closed the link yet.
    // Were it already empty, this removal would give None and the link would never be told to
    // close.
    EXPECT_EQ(ActionFor(changes[0], link.OpenPath()), DeviceAction::Disconnect);
}

#ifdef __linux__
TEST(DeviceWatcher, TheUdevMonitorCanBeDrainedWhenNothingHappened)
{
    const auto watcher = MakeSystemDeviceWatcher();
    // A null watcher means that there is no monitor to test, which is not a failure.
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
