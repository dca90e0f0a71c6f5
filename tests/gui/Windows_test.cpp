// What only the Windows window does: the system's device notices on the
// record view's own window, and the end of the session asking what a real
// close asks.
#include "GuiTest.h"

#include <windows.h>
#include <dbt.h>

#include <cstring>
#include <vector>

#include "device/HidLink.h"
#include "device/SimulatedTimer.h"

namespace guitest {
namespace {

using vt::EntryKind;
using vt::test::Header;
using vt::test::Record;
using vt::test::Time;

// A WM_DEVICECHANGE as the system sends it for a device interface.
LRESULT SendDeviceChange(HWND window, WPARAM event, const std::wstring& name)
{
    const std::size_t size = offsetof(DEV_BROADCAST_DEVICEINTERFACE_W, dbcc_name) + (name.size() + 1) * sizeof(wchar_t);
    std::vector<unsigned char> bytes(size);
    auto* data = reinterpret_cast<DEV_BROADCAST_DEVICEINTERFACE_W*>(bytes.data());
    data->dbcc_size = DWORD(size);
    data->dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    std::memcpy(data->dbcc_name, name.c_str(), (name.size() + 1) * sizeof(wchar_t));
    return ::SendMessageW(window, WM_DEVICECHANGE, event, reinterpret_cast<LPARAM>(data));
}

const wchar_t kTimerInterface[] =
    L"\\\\?\\HID#VID_258A&PID_0003#7&1a2b3c4d&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}";
const wchar_t kOtherInterface[] =
    L"\\\\?\\HID#VID_046D&PID_C077#7&2b3c4d5e&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}";

using WindowsTest = WindowTest;

TEST_F(WindowsTest, DeviceNoticesReachTheMainWindow)
{
    // The system's notices, not a watcher's: a simulated timer behind the
    // link, and no watcher, so the main window registers with the system.
    auto simulator = std::make_unique<vt::SimulatedTimer>();
    simulator->Unplug();
    vt::SimulatedTimer& timer = *simulator;
    vt::DeviceSetup setup;
    setup.simulator = simulator.get();
    setup.backend = std::move(simulator);
    App().UseDevice(std::move(setup));
    ASSERT_EQ(App().DeviceWatcher(), nullptr);
    const HWND view = Frame().GetHWND();
    Frame().Hide();

    timer.PlugIn();
    EXPECT_EQ(SendDeviceChange(view, DBT_DEVICEARRIVAL, kOtherInterface), TRUE);
    EXPECT_FALSE(Download().IsConnected() || Download().IsOpening()) << "another device is none of ours";

    EXPECT_EQ(SendDeviceChange(view, DBT_DEVICEARRIVAL, kTimerInterface), TRUE);
    ASSERT_TRUE(PumpUntil([&] { return Download().IsConnected(); }));
    EXPECT_EQ(StatusText(), "Connected!");
    EXPECT_TRUE(Frame().IsShown()) << "plugging in brings the window back";

    // A query to remove the device is never refused.
    EXPECT_EQ(::SendMessageW(view, WM_DEVICECHANGE, DBT_DEVICEQUERYREMOVE, 0), TRUE);
    EXPECT_TRUE(Download().IsConnected());

    // A removal closes the link only when it names the device in use.
    EXPECT_EQ(SendDeviceChange(view, DBT_DEVICEREMOVECOMPLETE, kTimerInterface), TRUE);
    EXPECT_TRUE(Download().IsConnected()) << "another timer was pulled out";
    timer.Unplug();
    const std::string open = Download().Session().OpenPath();
    EXPECT_EQ(SendDeviceChange(view, DBT_DEVICEREMOVECOMPLETE, std::wstring(open.begin(), open.end())), TRUE);
    EXPECT_FALSE(Download().IsConnected());
    EXPECT_EQ(StatusText(), "Disconnected!");
}

TEST_F(WindowsTest, SessionEndAsksWhatARealCloseAsks)
{
    // Manual procedure: with a run not saved, sign out of Windows; the
    // program offers to save it, and Cancel keeps the session going.
    // (That the program then really ends is a matter of processes; the
    // Windows process tests see to it.)
    ShowRecords(vt::test::List({Record(Header(0x00, 0x51, 0x03, 0x42), {Time(EntryKind::LapTime, 1, 0, 1, 18, 90)})}));
    Doc().Modify(true);
    const HWND frame = Frame().GetHWND();
    LRESULT answer = TRUE;
    wxTEST_DIALOG(answer = ::SendMessageW(frame, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF),
                  ExpectMessage("Save changes to Untitled?", "Velotrak", wxCANCEL));
    EXPECT_EQ(answer, FALSE) << "the user kept the window: the session may not end";
    EXPECT_TRUE(Frame().IsShown()) << "a refused end neither hides nor closes";
    EXPECT_FALSE(Frame().IsBeingDeleted());
    EXPECT_EQ(Doc().Records().Count(), 1u);
    EXPECT_TRUE(Doc().IsModified());
}

}  // namespace
}  // namespace guitest
