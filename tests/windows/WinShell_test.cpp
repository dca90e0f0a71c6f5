// The windowed program's Windows half that needs no toolkit: the single
// instance across processes, the device notices on a window,
// and the resources built into the program. The test program carries
// VT4410.rc, so its own resources and manifest are the program's.
#include <gtest/gtest.h>

#include <windows.h>

#include <dbt.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <cwctype>
#include <string>
#include <vector>

#include "app/CommandLine_win.h"
#include "app/SingleInstanceGuard_win.h"
#include "app/WindowHook_win.h"
#include "device/DeviceWatcher.h"
#include "device/SimulatedTimer.h"
#include "app/DeviceHook_win.h"

namespace vt {
namespace {

// What a window's own procedure answers to everything it does not know, so
// that a message the hooks pass on can be told from one they answer.
constexpr LRESULT kOwnAnswer = 77;

std::vector<UINT>& OwnMessages()
{
    static std::vector<UINT> messages;
    return messages;
}

LRESULT CALLBACK OwnProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DEVICECHANGE || message >= WM_USER) {
        OwnMessages().push_back(message);
        return kOwnAnswer;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

// A hidden top-level window, as the program's frame is while it sits in the
// notification area.
class TestWindow {
public:
    TestWindow()
    {
        static const ATOM windowClass = [] {
            WNDCLASSW wc{};
            wc.lpfnWndProc = OwnProcedure;
            wc.hInstance = ::GetModuleHandleW(nullptr);
            wc.lpszClassName = L"VT4410TestWindow";
            return ::RegisterClassW(&wc);
        }();
        m_window = ::CreateWindowExW(0, MAKEINTATOM(windowClass), L"VT4410 test", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100,
                                     nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
        OwnMessages().clear();
    }
    ~TestWindow()
    {
        if (m_window != nullptr)
            ::DestroyWindow(m_window);
    }
    HWND Get() const { return m_window; }
    void Destroy()
    {
        ::DestroyWindow(m_window);
        m_window = nullptr;
    }

private:
    HWND m_window = nullptr;
};

// Dispatches this thread's messages until `done` holds or `ms` have passed;
// `handle`, when given, is what `done` waits for besides messages.
template <class Done>
bool PumpUntil(Done done, DWORD ms, HANDLE handle = nullptr)
{
    const ULONGLONG deadline = ::GetTickCount64() + ms;
    for (;;) {
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        if (done())
            return true;
        const ULONGLONG now = ::GetTickCount64();
        if (now >= deadline)
            return false;
        ::MsgWaitForMultipleObjects(handle != nullptr ? 1 : 0, &handle, FALSE, DWORD(deadline - now), QS_ALLINPUT);
    }
}

void Pump(DWORD ms)
{
    PumpUntil([] { return false; }, ms);
}

// For failure messages: ASCII as it is, anything else as '?'.
std::string Ascii(const std::wstring& text)
{
    std::string out;
    for (wchar_t c : text)
        out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

// A name no other test run uses.
std::string UniqueInstanceName()
{
    static int serial = 0;
    char name[64];
    std::snprintf(name, sizeof name, " {VT4410-TEST-%lu-%d}", ::GetCurrentProcessId(), ++serial);
    return name;
}

std::wstring BesideThisProgram(const wchar_t* file)
{
    wchar_t path[MAX_PATH];
    const DWORD n = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, n);
    return folder.substr(0, folder.find_last_of(L"\\/") + 1) + file;
}

// Starts instance_probe for `name` as another process and returns its exit
// code once it has ended (-1 when it could not be started).
long RunLaterStart(const std::string& name)
{
    std::wstring commandLine = L"\"" + BesideThisProgram(L"instance_probe.exe") + L"\" \"" +
                               std::wstring(name.begin(), name.end()) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &process))
        return -1;
    // Keep dispatching while it runs: a broadcast sent rather than posted
    // would wait for us.
    PumpUntil([&] { return ::WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0; }, 30000, process.hProcess);
    DWORD code = 0;
    ::GetExitCodeProcess(process.hProcess, &code);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return long(code);
}

TEST(SingleInstance, TheFirstStartRegistersTheMessageAndHoldsTheMutex)
{
    const std::string name = UniqueInstanceName();
    SingleInstanceGuard first(name);
    EXPECT_FALSE(first.OtherInstanceExists());
    EXPECT_NE(first.CreateError(), kErrorAlreadyExists);
    EXPECT_TRUE(first.HoldsMutex());
    // A registered message: the range the system hands out, the same for
    // every program that registers the name.
    EXPECT_GE(first.ActivateMessage(), 0xC000u);
    const std::wstring wide(name.begin(), name.end());
    EXPECT_EQ(first.ActivateMessage(), ::RegisterWindowMessageW(wide.c_str()));

    // Another guard in this process sees the mutex as well.
    SingleInstanceGuard second(name);
    EXPECT_TRUE(second.OtherInstanceExists());
    EXPECT_EQ(second.ActivateMessage(), first.ActivateMessage());
}

TEST(SingleInstance, ALaterStartWakesTheRunningWindowAndEnds)
{
    const std::string name = UniqueInstanceName();
    TestWindow frame;
    ASSERT_NE(frame.Get(), nullptr);
    int activations = 0;
    {
        SingleInstanceGuard first(name);
        first.ListenOn(frame.Get(), [&] {
            ++activations;
            ::ShowWindow(frame.Get(), SW_RESTORE);  // what the frame's own restore does
        });

        EXPECT_EQ(RunLaterStart(name), 0) << "the later start must see the running one and broadcast";
        EXPECT_TRUE(PumpUntil([&] { return activations > 0; }, 10000));
        EXPECT_EQ(activations, 1);
        EXPECT_TRUE(::IsWindowVisible(frame.Get()));
        EXPECT_EQ(::GetForegroundWindow(), frame.Get());

        // The answer is 0, and the frame's own procedure never sees it.
        EXPECT_EQ(::SendMessageW(frame.Get(), first.ActivateMessage(), 0, 0), 0);
        EXPECT_EQ(activations, 2);
        EXPECT_TRUE(OwnMessages().empty());

        // The broadcast skips the program that sends it.
        EXPECT_TRUE(first.BroadcastActivation());
        Pump(300);
        EXPECT_EQ(activations, 2);
    }
    // The mutex went with the first instance: the next start is a first one.
    EXPECT_EQ(RunLaterStart(name), 1);
    Pump(300);
    EXPECT_EQ(activations, 2);
}

TEST(SingleInstance, ANameThatIsNotUtf8RegistersNothing)
{
    SingleInstanceGuard guard(" {\xFF}");
    EXPECT_EQ(guard.ActivateMessage(), 0u);
    EXPECT_FALSE(guard.HoldsMutex());
    EXPECT_FALSE(guard.OtherInstanceExists());
    EXPECT_FALSE(guard.BroadcastActivation());
}

TEST(CommandLine, TheTailIsWhatFollowsTheProgramsName)
{
    const struct {
        const wchar_t* line;
        const wchar_t* tail;
    } cases[] = {
        {L"VT4410.exe -tray", L"-tray"},
        {L"\"C:\\Program Files\\Velotrak\\VT4410.exe\" -tray", L"-tray"},
        {L"VT4410.exe \t  -tray", L"-tray"},
        {L"VT4410.exe -tray ", L"-tray "},  // not the switch then
        {L"VT4410.exe -TRAY", L"-TRAY"},
        {L"VT4410.exe -tray C:\\Runs\\a.VTD", L"-tray C:\\Runs\\a.VTD"},
        {L"\"VT4410.exe\"-tray", L"-tray"},
        {L"VT4410.exe", L""},
        {L"VT4410.exe   ", L""},
        {L"\"C:\\no closing quote -tray", L""},
        {L"", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CommandLineTail(c.line), c.tail) << Ascii(c.line);
    EXPECT_EQ(CommandLineTail(nullptr), L"");
}

TEST(WindowHook, AnswersWhatItTakesAndPassesTheRestOn)
{
    TestWindow window;
    std::vector<std::uint32_t> seen;
    {
        WindowHook hook(window.Get(), [&](std::uint32_t message, std::uintptr_t, std::intptr_t, std::intptr_t& result) {
            seen.push_back(message);
            if (message != WM_USER + 1)
                return false;
            result = 5;
            return true;
        });
        ASSERT_TRUE(hook.Installed());
        EXPECT_EQ(::SendMessageW(window.Get(), WM_USER + 1, 0, 0), 5);
        EXPECT_EQ(::SendMessageW(window.Get(), WM_USER + 2, 0, 0), kOwnAnswer);
        EXPECT_EQ(OwnMessages(), std::vector<UINT>{WM_USER + 2});
    }
    // Unhooked: everything reaches the window's own procedure again.
    seen.clear();
    EXPECT_EQ(::SendMessageW(window.Get(), WM_USER + 1, 0, 0), kOwnAnswer);
    EXPECT_TRUE(seen.empty());

    EXPECT_FALSE(WindowHook(nullptr, {}).Installed());
}

TEST(WindowHook, AHookOutlivesItsWindow)
{
    TestWindow window;
    WindowHook hook(window.Get(), [](std::uint32_t, std::uintptr_t, std::intptr_t, std::intptr_t&) { return false; });
    ASSERT_TRUE(hook.Installed());
    window.Destroy();
    EXPECT_FALSE(hook.Installed());
}

// A WM_DEVICECHANGE's data for a device interface of this name.
std::vector<std::uint64_t> InterfaceData(const std::wstring& name)
{
    const std::size_t bytes = offsetof(DEV_BROADCAST_DEVICEINTERFACE_W, dbcc_name) + (name.size() + 1) * sizeof(wchar_t);
    std::vector<std::uint64_t> storage((bytes + 7) / 8, 0);
    auto* data = reinterpret_cast<DEV_BROADCAST_DEVICEINTERFACE_W*>(storage.data());
    data->dbcc_size = DWORD(bytes);
    data->dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    std::memcpy(data->dbcc_name, name.c_str(), (name.size() + 1) * sizeof(wchar_t));
    return storage;
}

TEST(DeviceHook, DeviceChangeMessagesReachTheHandlerAndAreAnsweredTrue)
{
    TestWindow view;
    std::vector<DeviceAction> actions;
    {
        // The link has the timer open, as the enumeration spells it.
        const std::string open = "\\\\?\\hid#vid_258a&pid_0003#7&1";
        DeviceHook hook(view.Get(), nullptr,
                            [&](const DeviceChange& change) { actions.push_back(ActionFor(change, open)); });
        EXPECT_NE(hook.Registration(), nullptr);
        EXPECT_FALSE(hook.Polling());

        const struct {
            WPARAM event;
            const wchar_t* name;  // null: the event carries no data
            DeviceAction action;
        } cases[] = {
            {DBT_DEVICEARRIVAL, L"\\\\?\\HID#VID_258A&PID_0003#7&1#{4d1e55b2-f16f-11cf-88cb-001111000030}",
             DeviceAction::Connect},
            {DBT_DEVICEARRIVAL, L"\\\\?\\HID#VID_046D&PID_C077#7&2#{4d1e55b2-f16f-11cf-88cb-001111000030}",
             DeviceAction::None},
            {DBT_DEVICEQUERYREMOVE, L"\\\\?\\HID#VID_258A&PID_0003#7&1", DeviceAction::None},
            {DBT_DEVICEREMOVECOMPLETE, L"\\\\?\\HID#VID_258A&PID_0003#7&1", DeviceAction::Disconnect},
            {DBT_DEVNODES_CHANGED, nullptr, DeviceAction::None},
        };
        for (const auto& c : cases) {
            actions.clear();
            auto data = c.name != nullptr ? InterfaceData(c.name) : std::vector<std::uint64_t>{};
            const LPARAM lParam = data.empty() ? 0 : reinterpret_cast<LPARAM>(data.data());
            EXPECT_EQ(::SendMessageW(view.Get(), WM_DEVICECHANGE, c.event, lParam), TRUE) << c.event;
            EXPECT_EQ(actions, std::vector<DeviceAction>{c.action}) << c.event;
        }
        EXPECT_TRUE(OwnMessages().empty());
    }
    // Ended: the messages are the window's own again.
    actions.clear();
    auto data = InterfaceData(L"\\\\?\\HID#VID_258A&PID_0003#7&1");
    EXPECT_EQ(::SendMessageW(view.Get(), WM_DEVICECHANGE, DBT_DEVICEARRIVAL, reinterpret_cast<LPARAM>(data.data())),
              kOwnAnswer);
    EXPECT_TRUE(actions.empty());
}

TEST(DeviceHook, TheSimulatedTimersChangesArePolledOnTheWindow)
{
    TestWindow view;
    SimulatedTimer sim;
    const auto watcher = sim.MakeWatcher();
    std::vector<DeviceAction> actions;
    auto record = [&](const DeviceChange& change) { actions.push_back(ActionFor(change, SimulatedTimer::kTimerPath)); };
    {
        DeviceHook hook(view.Get(), watcher.get(), record);
        EXPECT_EQ(hook.Registration(), nullptr);  // the system's notices are not followed then
        EXPECT_TRUE(hook.Polling());

        sim.Unplug();
        ASSERT_TRUE(PumpUntil([&] { return !actions.empty(); }, 5000));
        sim.PlugIn();
        ASSERT_TRUE(PumpUntil([&] { return actions.size() >= 2; }, 5000));
        EXPECT_EQ(actions, (std::vector<DeviceAction>{DeviceAction::Disconnect, DeviceAction::Connect}));

        // A real device's notice is not the simulated timer's business.
        auto data = InterfaceData(L"\\\\?\\HID#VID_258A&PID_0003#7&1");
        EXPECT_EQ(::SendMessageW(view.Get(), WM_DEVICECHANGE, DBT_DEVICEARRIVAL, reinterpret_cast<LPARAM>(data.data())),
                  kOwnAnswer);
        EXPECT_EQ(actions.size(), 2u);
    }
    // Ended: the window timer is gone with it.
    sim.Unplug();
    Pump(5 * DeviceHook::kWatchPeriodMs);
    EXPECT_EQ(actions.size(), 2u);
}

TEST(DeviceHook, TheWindowMayGoFirst)
{
    TestWindow view;
    SimulatedTimer sim;
    const auto watcher = sim.MakeWatcher();
    DeviceHook polled(view.Get(), watcher.get(), [](const DeviceChange&) { ADD_FAILURE() << "polled after its window"; });
    TestWindow other;
    DeviceHook registered(other.Get(), nullptr, {});
    ASSERT_NE(registered.Registration(), nullptr);
    view.Destroy();
    other.Destroy();
    sim.Unplug();
    Pump(3 * DeviceHook::kWatchPeriodMs);
    std::vector<DeviceChange> changes;
    watcher->Drain(changes);
    EXPECT_EQ(changes.size(), 1u);  // still waiting: nothing polled for a window that is gone
}

// The program's resources, read back through the system.
TEST(ProgramResources, IconVersionAndManifest)
{
    const HMODULE self = ::GetModuleHandleW(nullptr);

    // Icon 128 in the four sizes the window, the taskbar and Explorer use.
    const HRSRC group = ::FindResourceW(self, MAKEINTRESOURCEW(128), MAKEINTRESOURCEW(14));  // RT_GROUP_ICON
    ASSERT_NE(group, nullptr);
    const auto* dir = static_cast<const BYTE*>(::LockResource(::LoadResource(self, group)));
    ASSERT_NE(dir, nullptr);
    WORD count = 0;
    std::memcpy(&count, dir + 4, sizeof count);
    std::vector<int> sizes;
    for (WORD i = 0; i < count; ++i)
        sizes.push_back(dir[6 + 14 * i] == 0 ? 256 : dir[6 + 14 * i]);  // 0 stands for 256
    EXPECT_EQ(sizes, (std::vector<int>{16, 32, 48, 256}));
    for (int size : {16, 32, 48}) {
        const HANDLE icon = ::LoadImageW(self, MAKEINTRESOURCEW(128), IMAGE_ICON, size, size, 0);
        EXPECT_NE(icon, nullptr) << size;
        if (icon != nullptr)
            ::DestroyIcon(static_cast<HICON>(icon));
    }

    // Version 1.0, as Explorer's properties read it.
    wchar_t path[MAX_PATH];
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    DWORD ignored = 0;
    std::vector<BYTE> info(::GetFileVersionInfoSizeW(path, &ignored));
    ASSERT_FALSE(info.empty());
    ASSERT_TRUE(::GetFileVersionInfoW(path, 0, DWORD(info.size()), info.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(::VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u);
    wchar_t* text = nullptr;
    ASSERT_TRUE(::VerQueryValueW(info.data(), L"\\StringFileInfo\\040904B0\\ProductVersion",
                                 reinterpret_cast<void**>(&text), &length));
    EXPECT_STREQ(text, L"1.0");
    ASSERT_TRUE(::VerQueryValueW(info.data(), L"\\StringFileInfo\\040904B0\\CompanyName",
                                 reinterpret_cast<void**>(&text), &length));
    EXPECT_STREQ(text, L"Quorvane Vuvuvoruzo Co. Ltd.");

    // The manifest took effect: common controls 6, from the side-by-side
    // store rather than the system folder's version 5, and DPI awareness.
    // (Its asInvoker level shows only where elevation exists.)
    const HMODULE comctl = ::LoadLibraryW(L"comctl32.dll");
    ASSERT_NE(comctl, nullptr);
    const DWORD n = ::GetModuleFileNameW(comctl, path, MAX_PATH);
    std::wstring loaded(path, n);
    for (wchar_t& c : loaded)
        c = wchar_t(::towlower(c));
    EXPECT_NE(loaded.find(L"microsoft.windows.common-controls_6595b64144ccf1df_6.0."), std::wstring::npos)
        << Ascii(loaded);
    EXPECT_TRUE(::IsProcessDPIAware());
}

}  // namespace
}  // namespace vt
