// The built program as a Windows process under wine on an X display: the
// single instance, "-tray" on the command line as typed, a file on the
// command line, the help box with the file beside the program, the settings
// in the registry, the simulated timer named through the wide environment,
// and the icon in the notification area.
// The program is ended as the session ends it (WM_QUERYENDSESSION, then
// WM_ENDSESSION), which is a real close of its window.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using vt::test::ReadBytes;
using vt::test::WaitFor;

const wchar_t kSettingsKey[] = L"Software\\Quorvane Vuvuvoruzo Co. Ltd.\\Velotrak\\Settings";
const wchar_t kMakerKey[] = L"Software\\Quorvane Vuvuvoruzo Co. Ltd.";
const wchar_t kUntitled[] = L"Untitled - Velotrak";

fs::path FullPath(const char* path)
{
    // The build's paths are the host's; the wine drive Z: holds them.
    wchar_t full[MAX_PATH];
    const std::wstring wide(path, path + std::strlen(path));
    const DWORD n = ::GetFullPathNameW(wide.c_str(), MAX_PATH, full, nullptr);
    return fs::path(std::wstring(full, n));
}

std::wstring Title(HWND window)
{
    wchar_t text[512];
    const int n = ::GetWindowTextW(window, text, 512);
    return std::wstring(text, std::size_t(n < 0 ? 0 : n));
}

// The top-level windows of a process, shown or not.
std::vector<HWND> WindowsOf(DWORD process)
{
    struct Search {
        DWORD process;
        std::vector<HWND> found;
    } search{process, {}};
    ::EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            DWORD owner = 0;
            ::GetWindowThreadProcessId(window, &owner);
            if (owner == s->process)
                s->found.push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The program's main window: its title ends in " - Velotrak".
HWND MainWindowOf(DWORD process)
{
    const std::wstring suffix = L" - Velotrak";
    for (HWND window : WindowsOf(process)) {
        const std::wstring title = Title(window);
        if (title.size() >= suffix.size() && title.compare(title.size() - suffix.size(), suffix.size(), suffix) == 0)
            return window;
    }
    return nullptr;
}

std::optional<std::wstring> ReadString(const wchar_t* value)
{
    wchar_t data[1024];
    DWORD size = sizeof data;
    if (::RegGetValueW(HKEY_CURRENT_USER, kSettingsKey, value, RRF_RT_REG_SZ, nullptr, data, &size) != ERROR_SUCCESS)
        return std::nullopt;
    return std::wstring(data);
}

std::optional<DWORD> ReadNumber(const wchar_t* value)
{
    DWORD data = 0;
    DWORD size = sizeof data;
    if (::RegGetValueW(HKEY_CURRENT_USER, kSettingsKey, value, RRF_RT_REG_DWORD, nullptr, &data, &size) !=
        ERROR_SUCCESS)
        return std::nullopt;
    return data;
}

void WriteSettings(const std::wstring& defaultPath, DWORD continueSave)
{
    HKEY key = nullptr;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ::RegSetValueExW(key, L"Default Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(defaultPath.c_str()),
                     DWORD((defaultPath.size() + 1) * sizeof(wchar_t)));
    ::RegSetValueExW(key, L"Continue Save", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&continueSave),
                     sizeof continueSave);
    ::RegCloseKey(key);
}

fs::path DocumentsFolder()
{
    wchar_t path[MAX_PATH];
    if (FAILED(::SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, path)))
        return {};
    return fs::path(path);
}

// Moves the pointer there and clicks, as a person would.
void Click(POINT at, bool right, int times = 1)
{
    ::SetCursorPos(at.x, at.y);
    std::this_thread::sleep_for(200ms);
    for (int i = 0; i < times; ++i) {
        INPUT press[2]{};
        press[0].type = press[1].type = INPUT_MOUSE;
        press[0].mi.dwFlags = right ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_LEFTDOWN;
        press[1].mi.dwFlags = right ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_LEFTUP;
        ::SendInput(2, press, sizeof(INPUT));
        std::this_thread::sleep_for(60ms);
    }
}

std::wstring Environment(const wchar_t* name)
{
    wchar_t value[1024];
    const DWORD n = ::GetEnvironmentVariableW(name, value, 1024);
    return n > 0 && n < 1024 ? std::wstring(value, n) : std::wstring();
}

// The runs the window's Record box holds: the most any of its children
// counts when asked as a combo box is (other controls answer 0).
LRESULT RecordCount(HWND parent)
{
    LRESULT most = 0;
    ::EnumChildWindows(
        parent,
        [](HWND child, LPARAM data) -> BOOL {
            auto* count = reinterpret_cast<LRESULT*>(data);
            *count = std::max(*count, ::SendMessageW(child, CB_GETCOUNT, 0, 0));
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&most));
    return most;
}

// A shown dialog box of the process (a message box or the save dialog).
HWND DialogOf(DWORD process)
{
    for (HWND window : WindowsOf(process)) {
        wchar_t name[16];
        ::GetClassNameW(window, name, 16);
        if (std::wcscmp(name, L"#32770") == 0 && ::IsWindowVisible(window))
            return window;
    }
    return nullptr;
}

void PressKeys(std::initializer_list<WORD> keys)
{
    std::vector<INPUT> input;
    for (WORD key : keys) {
        INPUT down{};
        down.type = INPUT_KEYBOARD;
        down.ki.wVk = key;
        input.push_back(down);
    }
    for (auto key = std::rbegin(keys); key != std::rend(keys); ++key) {
        INPUT up{};
        up.type = INPUT_KEYBOARD;
        up.ki.wVk = *key;
        up.ki.dwFlags = KEYEVENTF_KEYUP;
        input.push_back(up);
    }
    ::SendInput(UINT(input.size()), input.data(), sizeof(INPUT));
    std::this_thread::sleep_for(100ms);
}

// The program's icon in the taskbar `tray` of wine's virtual desktop: the
// only icon there, in the last slot on the right.
POINT TrayIcon(HWND tray)
{
    RECT bar{};
    ::GetWindowRect(tray, &bar);
    const int slot = ::GetSystemMetrics(SM_CXSMICON) + 4;
    return {bar.right - slot / 2, (bar.top + bar.bottom) / 2};
}

// Right-clicks the icon and chooses its menu's second and last item, Exit.
// False when no menu opened.
bool ChooseExitInTheIconsMenu(HWND tray)
{
    Click(TrayIcon(tray), true);
    HWND menu = nullptr;
    if (!WaitFor([&] { return (menu = ::FindWindowW(L"#32768", nullptr)) != nullptr && ::IsWindowVisible(menu); }))
        return false;
    RECT items{};
    ::GetWindowRect(menu, &items);
    Click({(items.left + items.right) / 2, items.top + (items.bottom - items.top) * 3 / 4}, false);
    return true;
}

// Starts the program with `tail` after its name, exactly as given.
PROCESS_INFORMATION StartProgram(const std::wstring& tail)
{
    const fs::path program = FullPath(VT4410_PATH);
    std::wstring commandLine = L"\"" + program.wstring() + L"\"";
    if (!tail.empty())
        commandLine += L" " + tail;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    EXPECT_TRUE(::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                                 CREATE_UNICODE_ENVIRONMENT, nullptr, nullptr, &startup, &process))
        << ::GetLastError();
    return process;
}

// Stops a program that is still running and lets go of it.
void EndProgram(PROCESS_INFORMATION& process)
{
    if (process.hProcess == nullptr)
        return;
    if (::WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT) {
        ::TerminateProcess(process.hProcess, 99);
        ::WaitForSingleObject(process.hProcess, 5000);
    }
    ::CloseHandle(process.hProcess);
    ::CloseHandle(process.hThread);
    process = {};
}

// The exit code, or nothing when it did not end in time.
std::optional<DWORD> WaitExit(const PROCESS_INFORMATION& process, DWORD timeoutMs = 15000)
{
    if (::WaitForSingleObject(process.hProcess, timeoutMs) != WAIT_OBJECT_0)
        return std::nullopt;
    DWORD code = 0;
    ::GetExitCodeProcess(process.hProcess, &code);
    return code;
}

class ProcessTest : public testing::Test {
protected:
    void SetUp() override
    {
        ::RegDeleteTreeW(HKEY_CURRENT_USER, kMakerKey);
        ::SetEnvironmentVariableW(L"VT4410_DEVICE", nullptr);
    }

    void TearDown() override
    {
        for (PROCESS_INFORMATION& p : m_started)
            EndProgram(p);
        ::SetEnvironmentVariableW(L"VT4410_DEVICE", nullptr);
        ::RegDeleteTreeW(HKEY_CURRENT_USER, kMakerKey);
    }

    const PROCESS_INFORMATION& Start(const std::wstring& tail)
    {
        m_started.push_back(StartProgram(tail));
        return m_started.back();
    }

    // Started and waiting for input: its start-up has run to the end.
    static HWND WaitReady(const PROCESS_INFORMATION& process)
    {
        EXPECT_EQ(::WaitForInputIdle(process.hProcess, 15000), 0u);
        HWND window = nullptr;
        EXPECT_TRUE(WaitFor([&] { return (window = MainWindowOf(process.dwProcessId)) != nullptr; }));
        return window;
    }

    // Ends the session for the program as Windows does: every top-level
    // window is asked, then told. False when the program refused.
    static bool EndSession(const PROCESS_INFORMATION& process)
    {
        const std::vector<HWND> windows = WindowsOf(process.dwProcessId);
        bool agreed = true;
        for (HWND window : windows) {
            DWORD_PTR answer = TRUE;
            if (::SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG, 10000,
                                      &answer) != 0 &&
                answer == FALSE)
                agreed = false;
        }
        for (HWND window : windows) {
            DWORD_PTR ignored = 0;
            if (::IsWindow(window))
                ::SendMessageTimeoutW(window, WM_ENDSESSION, agreed, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG, 10000,
                                      &ignored);
        }
        return agreed;
    }

    std::deque<PROCESS_INFORMATION> m_started;  // a later start leaves the earlier ones in place
};

TEST_F(ProcessTest, SecondStartBringsTheFirstToTheFront)
{
    const PROCESS_INFORMATION& first = Start(L"-tray");
    const HWND window = WaitReady(first);
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(::IsWindowVisible(window)) << "started hidden";

    const PROCESS_INFORMATION& second = Start(L"");
    EXPECT_EQ(WaitExit(second), 0u) << "the second start hands over and ends";
    EXPECT_EQ(MainWindowOf(second.dwProcessId), nullptr);
    EXPECT_EQ(ReadString(L"Default Path"), std::nullopt) << "a start that hands over writes no settings";
    EXPECT_EQ(ReadNumber(L"Continue Save"), std::nullopt);

    EXPECT_TRUE(WaitFor([&] { return ::IsWindowVisible(window) != 0 && !::IsIconic(window); }));
    // Shown first, then brought to the front: wine may answer in between.
    EXPECT_TRUE(WaitFor([&] { return ::GetForegroundWindow() == window; })) << ::GetForegroundWindow();
    EXPECT_TRUE(EndSession(first));
    EXPECT_EQ(WaitExit(first), 0u);
}

TEST_F(ProcessTest, OnlyExactlyTrayStartsHidden)
{
    struct Case {
        const wchar_t* tail;
        bool hidden;
    } cases[] = {
        {L"-tray", true},
        {L"-TRAY", false},
        {L"-tray ", false},
        {L"-tray extra", false},
    };
    for (const Case& c : cases) {
        const PROCESS_INFORMATION& process = Start(c.tail);
        const HWND window = WaitReady(process);
        ASSERT_NE(window, nullptr) << c.tail;
        if (c.hidden) {
            std::this_thread::sleep_for(500ms);
            EXPECT_FALSE(::IsWindowVisible(window)) << "[" << std::string(c.tail, c.tail + wcslen(c.tail)) << "]";
        } else {
            EXPECT_TRUE(WaitFor([&] { return ::IsWindowVisible(window) != 0; }))
                << "[" << std::string(c.tail, c.tail + wcslen(c.tail)) << "]";
        }
        EXPECT_TRUE(EndSession(process));
        EXPECT_EQ(WaitExit(process), 0u);
    }
}

TEST_F(ProcessTest, FileOnTheCommandLineOpens)
{
    const fs::path file = FullPath(VT_SOURCE_DIR "/samples/Track-2024-03-15.VTD");
    const PROCESS_INFORMATION& process = Start(L"\"" + file.wstring() + L"\"");
    const HWND window = WaitReady(process);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Title(window), L"Track-2024-03-15.VTD - Velotrak");
    EXPECT_TRUE(::IsWindowVisible(window));
    EXPECT_TRUE(EndSession(process));
    EXPECT_EQ(WaitExit(process), 0u);
}

TEST_F(ProcessTest, SettingsAreWrittenAtExitAndReadAtTheNextStart)
{
    // No stored folder: "Velotrak" in the user's Documents folder is made.
    const fs::path documents = DocumentsFolder();
    ASSERT_FALSE(documents.empty());
    std::error_code ec;
    fs::remove(documents / "Velotrak", ec);

    const PROCESS_INFORMATION& process = Start(L"");
    ASSERT_NE(WaitReady(process), nullptr);
    EXPECT_TRUE(fs::is_directory(documents / "Velotrak"));
    EXPECT_TRUE(EndSession(process));
    EXPECT_EQ(WaitExit(process), 0u);
    EXPECT_EQ(ReadString(L"Default Path"), (documents / "Velotrak").wstring());
    EXPECT_EQ(ReadNumber(L"Continue Save"), 1u);

    // A stored folder is used as it stands: not looked up, not created,
    // and written back at exit; Continue Save is 1 at every start.
    const fs::path stored = documents / "gone" / "Records";
    WriteSettings(stored.wstring(), 0);
    const PROCESS_INFORMATION& again = Start(L"");
    ASSERT_NE(WaitReady(again), nullptr);
    EXPECT_TRUE(EndSession(again));
    EXPECT_EQ(WaitExit(again), 0u);
    EXPECT_FALSE(fs::exists(stored.parent_path()));
    EXPECT_EQ(ReadString(L"Default Path"), stored.wstring());
    EXPECT_EQ(ReadNumber(L"Continue Save"), 1u);
}

TEST_F(ProcessTest, HelpShowsTheFileBesideTheProgram)
{
    // Manual procedure: choose "&Help" on the menu bar (Alt+H); the box
    // shows VT4410.hlp from the program's folder.
    fs::path help = FullPath(VT4410_PATH);
    help.replace_extension(".hlp");
    ASSERT_TRUE(fs::exists(help)) << "the build puts the help file beside the program";
    std::string text;
    {
        std::ifstream in(help, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::wstring expected(std::size_t(::MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0)), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), expected.data(), int(expected.size()));

    const PROCESS_INFORMATION& process = Start(L"");
    const HWND window = WaitReady(process);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(WaitFor([&] { return ::IsWindowVisible(window) != 0; }));
    ::SetForegroundWindow(window);
    PressKeys({VK_MENU, 'H'});

    HWND box = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        for (HWND candidate : WindowsOf(process.dwProcessId))
            if (Title(candidate) == L"Velotrak Help" && ::IsWindowVisible(candidate))
                box = candidate;
        return box != nullptr;
    })) << "the help box";
    const HWND edit = ::FindWindowExW(box, nullptr, L"Edit", nullptr);
    ASSERT_NE(edit, nullptr);
    std::wstring shown(std::size_t(::SendMessageW(edit, WM_GETTEXTLENGTH, 0, 0)) + 1, L'\0');
    shown.resize(std::size_t(::SendMessageW(edit, WM_GETTEXT, shown.size(), reinterpret_cast<LPARAM>(shown.data()))));
    EXPECT_EQ(shown, expected);
    ::SendMessageW(box, WM_CLOSE, 0, 0);
    EXPECT_TRUE(WaitFor([&] { return !::IsWindowVisible(box); }));
    EXPECT_TRUE(EndSession(process));
    EXPECT_EQ(WaitExit(process), 0u);
}

TEST_F(ProcessTest, SettingsAreWrittenBeforeTheSessionEndStopsTheProgram)
{
    // Once the session's end has been told, the system may stop the program
    // at any moment.
    const PROCESS_INFORMATION& process = Start(L"");
    ASSERT_NE(WaitReady(process), nullptr);
    EXPECT_TRUE(EndSession(process));
    ::TerminateProcess(process.hProcess, 99);
    WaitExit(process);
    EXPECT_EQ(ReadString(L"Default Path"), (DocumentsFolder() / "Velotrak").wstring());
    EXPECT_EQ(ReadNumber(L"Continue Save"), 1u);
}

TEST_F(ProcessTest, SimulatedTimerNamedThroughTheWideEnvironment)
{
    // A stream file whose name is not in the system's code page.
    const fs::path folder = fs::temp_directory_path() / L"vt4410-\u30bf\u30a4\u30de\u30fc";
    fs::create_directories(folder);
    const fs::path stream = folder / L"Z\u00e4hler.bin";
    fs::copy_file(FullPath(VT_SOURCE_DIR "/samples/timer.bin"), stream, fs::copy_options::overwrite_existing);
    ::SetEnvironmentVariableW(L"VT4410_DEVICE", (L"sim:" + stream.wstring()).c_str());
    ::SetEnvironmentVariableW(L"VT4410_SIM_PACE_MS", L"50");

    const PROCESS_INFORMATION& process = Start(L"");
    // The first run that arrives names the untitled document.
    HWND window = nullptr;
    EXPECT_TRUE(WaitFor([&] {
        window = MainWindowOf(process.dwProcessId);
        return window != nullptr && Title(window).rfind(L"MCH-0001-", 0) == 0 && ::IsWindowVisible(window);
    })) << (window != nullptr ? std::string(Title(window).begin(), Title(window).end()) : "no window");
    ::SetEnvironmentVariableW(L"VT4410_SIM_PACE_MS", nullptr);
    ::TerminateProcess(process.hProcess, 0);
    WaitExit(process);
    fs::remove_all(folder);
}

TEST_F(ProcessTest, TheIconBringsTheWindowBackAndEndsTheProgram)
{
    // Manual procedure: start with -tray, double-click the icon in the
    // notification area, then right-click it and choose Exit.
    const HWND tray = ::FindWindowW(L"Shell_TrayWnd", nullptr);
    if (tray == nullptr)
        GTEST_SKIP() << "no taskbar: wine shows the notification area only on its virtual desktop";

    const PROCESS_INFORMATION& process = Start(L"-tray");
    const HWND window = WaitReady(process);
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(::IsWindowVisible(window));

    Click(TrayIcon(tray), false, 2);
    EXPECT_TRUE(WaitFor([&] { return ::IsWindowVisible(window) != 0; })) << "double click";

    ASSERT_TRUE(ChooseExitInTheIconsMenu(tray)) << "the icon's menu";
    EXPECT_EQ(WaitExit(process), 0u);
    EXPECT_EQ(ReadNumber(L"Continue Save"), 1u) << "settings are written at the end";
}

// The window of another process that the keys go to: `top` is in front and
// holds the keyboard focus itself or in one of its controls.
bool TakesKeys(HWND top)
{
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (::GetForegroundWindow() != top || !::GetGUIThreadInfo(::GetWindowThreadProcessId(top, nullptr), &info))
        return false;
    return info.hwndFocus != nullptr && (info.hwndFocus == top || ::IsChild(top, info.hwndFocus));
}

// Whether a control of `top` shows `text` (asked by message, as the text of
// another process's edit box is not its window's caption).
bool ShowsText(HWND top, const std::wstring& text)
{
    struct Search {
        const std::wstring& text;
        bool found;
    } search{text, false};
    ::EnumChildWindows(
        top,
        [](HWND child, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            wchar_t shown[MAX_PATH]{};
            DWORD_PTR n = 0;
            if (::SendMessageTimeoutW(child, WM_GETTEXT, MAX_PATH, reinterpret_cast<LPARAM>(shown),
                                      SMTO_ABORTIFHUNG, 1000, &n) != 0 &&
                s->text.compare(0, std::wstring::npos, shown, n) == 0)
                s->found = true;
            return !s->found;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The end-to-end runs as a user makes them (tests/windows/window-checks.sh
// runs each on its own). Each starts the program afresh on the simulated
// timer, with no settings and no record folder, and leaves the settings its
// program wrote for the script to read back.
class EndToEnd : public testing::Test {
protected:
    void SetUp() override
    {
        ::RegDeleteTreeW(HKEY_CURRENT_USER, kMakerKey);
        std::error_code ec;
        fs::remove_all(m_folder, ec);
        ASSERT_FALSE(fs::exists(m_folder)) << "an earlier run's record folder";
    }

    void TearDown() override { EndProgram(m_process); }

    // Starts the program on samples/timer.bin and waits for its five runs, the
    // first of which names the document.
    void StartAndDownload()
    {
        ::SetEnvironmentVariableW(L"VT4410_DEVICE",
                                  (L"sim:" + FullPath(VT_SOURCE_DIR "/samples/timer.bin").wstring()).c_str());
        ::SetEnvironmentVariableW(L"VT4410_SIM_PACE_MS", L"100");
        m_process = StartProgram(L"");
        ::SetEnvironmentVariableW(L"VT4410_DEVICE", nullptr);
        ::SetEnvironmentVariableW(L"VT4410_SIM_PACE_MS", nullptr);
        ASSERT_NE(m_process.hProcess, nullptr);

        ASSERT_TRUE(WaitFor([&] {
            m_window = MainWindowOf(m_process.dwProcessId);
            return m_window != nullptr && RecordCount(m_window) == 5 && ::IsWindowVisible(m_window);
        })) << "the download did not arrive";
        const std::wstring title = Title(m_window);
        ASSERT_EQ(title.rfind(L"MCH-0001-", 0), 0u) << std::string(title.begin(), title.end());
        m_name = title.substr(0, title.find(L" - "));
    }

    // Ctrl+S opens the save dialog on the proposed name; Return takes it.
    void SaveWithCtrlS()
    {
        ASSERT_TRUE(WaitFor([&] {
            if (::GetForegroundWindow() != m_window)
                ::SetForegroundWindow(m_window);
            return TakesKeys(m_window);
        })) << "the window does not come to the front";
        PressKeys({VK_CONTROL, 'S'});
        HWND dialog = nullptr;
        ASSERT_TRUE(WaitFor([&] { return (dialog = DialogOf(m_process.dwProcessId)) != nullptr; })) << "no save dialog";
        // Its name box shows the name with or without the extension, as the
        // system is set to show known ones.
        ASSERT_TRUE(WaitFor([&] {
            return TakesKeys(dialog) && (ShowsText(dialog, m_name) || ShowsText(dialog, m_name + L".VTD"));
        })) << "the save dialog does not offer the document's name";
        PressKeys({VK_RETURN});
        ASSERT_TRUE(WaitFor([&] { return Title(m_window) == m_name + L".VTD - Velotrak"; })) << "not saved";
    }

    const fs::path m_folder = DocumentsFolder() / "Velotrak";  // where a document with no folder is saved
    PROCESS_INFORMATION m_process{};
    HWND m_window = nullptr;
    std::wstring m_name;  // the document's, from its first run
};

// VT_E2E_EXPECTED names the record file that the Linux program saved for the
// same stream. With VT_E2E_RECT, the window's place on screen is written to
// that file and the window is kept until the file is gone, so that the
// script can photograph it.
TEST_F(EndToEnd, DownloadAndSaveWithCtrlS)
{
    const std::wstring expected = Environment(L"VT_E2E_EXPECTED");
    if (expected.empty())
        GTEST_SKIP() << "needs VT_E2E_EXPECTED, the Linux program's file: scripts/cross-windows.sh runs it";
    ASSERT_NO_FATAL_FAILURE(StartAndDownload());
    ASSERT_NO_FATAL_FAILURE(SaveWithCtrlS());
    EXPECT_EQ(ReadBytes(m_folder / (m_name + L".VTD")), ReadBytes(fs::path(expected)))
        << "the bytes the Linux program saved";

    const std::wstring rectFile = Environment(L"VT_E2E_RECT");
    if (!rectFile.empty()) {
        RECT rect{};
        ::GetWindowRect(m_window, &rect);
        // Whole or not at all: the script reads it as soon as it is there.
        const fs::path written = fs::path(rectFile + L".part");
        std::ofstream(written) << rect.right - rect.left << "x" << rect.bottom - rect.top << "+" << rect.left << "+"
                               << rect.top << "\n";
        fs::rename(written, fs::path(rectFile));
        WaitFor([&] { return !fs::exists(fs::path(rectFile)); }, 30s);
    }
}

TEST_F(EndToEnd, ExitFromTheIcon)
{
    const HWND tray = ::FindWindowW(L"Shell_TrayWnd", nullptr);
    ASSERT_NE(tray, nullptr) << "wine's virtual desktop has a taskbar";
    // Saved first, so that the only question at the end is the timer's.
    ASSERT_NO_FATAL_FAILURE(StartAndDownload());
    ASSERT_NO_FATAL_FAILURE(SaveWithCtrlS());
    ASSERT_TRUE(ChooseExitInTheIconsMenu(tray)) << "the icon's menu";

    // The timer is still connected: "OK to Disconnect?", answered Yes.
    HWND question = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (question = DialogOf(m_process.dwProcessId)) != nullptr; })) << "no question";
    ASSERT_TRUE(WaitFor([&] { return TakesKeys(question); })) << "the question does not take the keys";
    PressKeys({VK_RETURN});
    EXPECT_EQ(WaitExit(m_process), 0u);
}

}  // namespace
