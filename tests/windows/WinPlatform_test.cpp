// What only Windows can show: UTF-8 paths reaching the wide file API, the
// HID backend against the system's own services, and WM_DEVICECHANGE data.
#include <gtest/gtest.h>

#include <windows.h>

#include <dbt.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "data/FileSystem.h"
#include "data/RecordFile.h"
#include "data/TextReport.h"
#include "data/Utf16_win.h"
#include "device/DeviceNotify_win.h"
#include "device/DeviceWatcher.h"
#include "device/HidBackend_win.h"
#include "device/HidLink.h"

namespace vt {
namespace {

using namespace vt::test;

std::string Utf8(const std::filesystem::path& path)
{
    const std::u8string s = path.u8string();
    return std::string(s.begin(), s.end());
}

std::size_t FilesIn(const std::filesystem::path& dir)
{
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir), {}));
}

const RecordList kRecords = List({Record(Header(0x00, 0x51, 0x03, 0x42), {Time(EntryKind::LapTime, 1, 0, 1, 2, 3)})});

TEST(WindowsFiles, Utf8NamesReachTheWideApi)
{
    TempDir dir;
    const std::string folder = Utf8(dir.Path());
    const std::string record = folder + "\\L\xC3\xA4ufe \xE6\x97\xA5\xE6\x9C\xAC.VTD";  // "Läufe 日本.VTD"
    const std::string report = folder + "\\Bericht \xE2\x82\xAC.txt";                   // "Bericht €.txt"
    std::string message;
    ASSERT_TRUE(SaveRecordFile(record, kRecords, message)) << message;
    ASSERT_TRUE(ExportText(report, kRecords, message)) << message;

    // The names on disk are the ones meant, not their bytes in a code page.
    EXPECT_TRUE(std::filesystem::is_regular_file(dir.Path() / L"L\u00e4ufe \u65e5\u672c.VTD"));
    EXPECT_TRUE(std::filesystem::is_regular_file(dir.Path() / L"Bericht \u20ac.txt"));
    EXPECT_EQ(FilesIn(dir.Path()), 2u);  // no temporary file left behind

    EXPECT_TRUE(FileExists(record));
    EXPECT_FALSE(DirectoryExists(record));
    EXPECT_TRUE(DirectoryExists(folder));
    EXPECT_FALSE(FileExists(folder));
    RecordList loaded;
    ASSERT_TRUE(LoadRecordFile(record, loaded, message)) << message;
    EXPECT_EQ(loaded, kRecords);
}

TEST(WindowsFiles, InvalidUtf8IsRefusedRatherThanReplaced)
{
    TempDir dir;
    const std::string bad = Utf8(dir.Path()) + "\\run\xFF.VTD";
    std::string message;
    EXPECT_FALSE(SaveRecordFile(bad, kRecords, message));
    EXPECT_FALSE(message.empty());
    EXPECT_EQ(OpenFile(bad, "rb"), nullptr);
    EXPECT_FALSE(FileExists(bad));
    EXPECT_EQ(FilesIn(dir.Path()), 0u);
}

TEST(WindowsFiles, TargetHeldOpenByAnotherProgramIsKept)
{
    // An editor holding the file without delete sharing: the move fails and
    // the old file stays as it was.
    TempDir dir;
    const std::string path = dir / "held.VTD";
    std::string message;
    ASSERT_TRUE(SaveRecordFile(path, kRecords, message)) << message;
    const HANDLE held = ::CreateFileW((dir.Path() / L"held.VTD").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const bool saved = SaveRecordFile(path, RecordList{}, message);
    ::CloseHandle(held);

    EXPECT_FALSE(saved);
    EXPECT_NE(message.find("held.VTD"), std::string::npos) << message;
    EXPECT_EQ(ReadBytes(path), RecordFileBytes(kRecords));
    EXPECT_EQ(FilesIn(dir.Path()), 1u);
}

TEST(WindowsFiles, AFileBeingReadCanStillBeRenamedAndDeleted)
{
    // The library reads a file while the user renames or deletes it: our
    // own reading does not refuse them.
    TempDir dir;
    const std::string path = dir / "read.VTD";
    std::string message;
    ASSERT_TRUE(SaveRecordFile(path, kRecords, message)) << message;
    std::string error;
    std::FILE* reading = OpenFileForReading(path, error);
    ASSERT_NE(reading, nullptr) << error;
    std::error_code failed;
    std::filesystem::rename(dir.Path() / L"read.VTD", dir.Path() / L"moved.VTD", failed);
    EXPECT_FALSE(failed) << failed.message();
    std::filesystem::remove(dir.Path() / L"moved.VTD", failed);
    EXPECT_FALSE(failed) << failed.message();
    // What is being read is still what was there when it was opened.
    const std::vector<std::uint8_t> bytes = RecordFileBytes(kRecords);
    std::vector<std::uint8_t> read(bytes.size() + 1);
    EXPECT_EQ(std::fread(read.data(), 1, read.size(), reading), bytes.size());
    read.resize(bytes.size());
    EXPECT_EQ(read, bytes);
    std::fclose(reading);
    EXPECT_EQ(FilesIn(dir.Path()), 0u);
}

TEST(WindowsFiles, WriterDroppedBeforeCommitLeavesTheTarget)
{
    TempDir dir;
    const std::string path = dir / "keep.txt";
    WriteBytes(path, {'o', 'l', 'd'});
    {
        AtomicFileWriter writer;
        std::string error;
        ASSERT_TRUE(writer.Open(path, error)) << error;
        ASSERT_GE(std::fputs("new and longer", writer.Stream()), 0);
        EXPECT_EQ(FilesIn(dir.Path()), 2u);
    }
    EXPECT_EQ(ReadText(path), "old");
    EXPECT_EQ(FilesIn(dir.Path()), 1u);
}

// A WM_DEVICECHANGE's data as the system lays it out: the broadcast header
// of a device interface with its name after it. `size` overrides dbcc_size.
std::vector<std::uint64_t> InterfaceData(const std::wstring& name, DWORD size = 0, bool terminate = true)
{
    const std::size_t bytes = offsetof(DEV_BROADCAST_DEVICEINTERFACE_W, dbcc_name) + (name.size() + 1) * sizeof(wchar_t);
    std::vector<std::uint64_t> storage((bytes + 7) / 8 + 1, 0);
    auto* data = reinterpret_cast<DEV_BROADCAST_DEVICEINTERFACE_W*>(storage.data());
    data->dbcc_size = size != 0 ? size : static_cast<DWORD>(bytes);
    data->dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    std::memcpy(data->dbcc_name, name.c_str(), (name.size() + (terminate ? 1 : 0)) * sizeof(wchar_t));
    if (!terminate)  // fill everything after the name, so no terminator is near
        std::memset(reinterpret_cast<char*>(data->dbcc_name) + name.size() * sizeof(wchar_t), 'X',
                    storage.size() * 8 - bytes + sizeof(wchar_t));
    return storage;
}

std::intptr_t Param(std::vector<std::uint64_t>& storage) { return reinterpret_cast<std::intptr_t>(storage.data()); }

const std::wstring kTimerInterface = L"\\\\?\\HID#VID_258A&PID_0003#7&2f1e&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}";

TEST(DeviceChangeFromMessage, InterfaceNamesAndTheirActions)
{
    // The open timer as the enumeration spells it; its notices use capitals.
    const std::string open = "\\\\?\\hid#vid_258a&pid_0003#1";
    struct Case {
        const char* what;
        std::uintptr_t event;
        std::wstring name;
        std::string utf8;
        DeviceAction action;
    } cases[] = {
        {"timer plugged in", DBT_DEVICEARRIVAL, kTimerInterface,
         "\\\\?\\HID#VID_258A&PID_0003#7&2f1e&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}", DeviceAction::Connect},
        {"timer pulled out", DBT_DEVICEREMOVECOMPLETE, L"\\\\?\\HID#VID_258A&PID_0003#1", "\\\\?\\HID#VID_258A&PID_0003#1",
         DeviceAction::Disconnect},
        {"a second timer pulled out", DBT_DEVICEREMOVECOMPLETE, L"\\\\?\\HID#VID_258A&PID_0003#2",
         "\\\\?\\HID#VID_258A&PID_0003#2", DeviceAction::None},
        {"timer about to go", DBT_DEVICEQUERYREMOVE, L"\\\\?\\HID#VID_258A&PID_0003#1", "\\\\?\\HID#VID_258A&PID_0003#1",
         DeviceAction::None},
        {"another device", DBT_DEVICEARRIVAL, L"\\\\?\\HID#VID_046D&PID_C077#1", "\\\\?\\HID#VID_046D&PID_C077#1",
         DeviceAction::None},
        {"lower-case identifiers", DBT_DEVICEARRIVAL, L"\\\\?\\hid#vid_258a&pid_0003#1", "\\\\?\\hid#vid_258a&pid_0003#1",
         DeviceAction::None},
        {"non-ASCII instance name", DBT_DEVICEARRIVAL, L"\\\\?\\HID#VID_258A&PID_0003#Zeitnehmer_\u00fc\u20ac",
         "\\\\?\\HID#VID_258A&PID_0003#Zeitnehmer_\xC3\xBC\xE2\x82\xAC", DeviceAction::Connect},
    };
    for (Case& c : cases) {
        auto data = InterfaceData(c.name);
        const DeviceChange change = DeviceChangeFromMessage(c.event, Param(data));
        EXPECT_EQ(change.eventType, c.event) << c.what;
        EXPECT_EQ(change.deviceType, kDeviceTypeInterface) << c.what;
        EXPECT_EQ(change.name, c.utf8) << c.what;
        EXPECT_EQ(change.path, c.utf8) << c.what;
        EXPECT_EQ(ActionFor(change, open), c.action) << c.what;
    }
}

TEST(DeviceChangeFromMessage, DataThatIsNotAnInterfaceNameIsNotTaken)
{
    // No data at all.
    DeviceChange change = DeviceChangeFromMessage(DBT_DEVNODES_CHANGED, 0);
    EXPECT_EQ(change.eventType, std::uint32_t(DBT_DEVNODES_CHANGED));
    EXPECT_EQ(change.deviceType, 0u);
    EXPECT_EQ(ActionFor(change, ""), DeviceAction::None);

    // An event that carries no pointer: its lParam is never read.
    change = DeviceChangeFromMessage(DBT_QUERYCHANGECONFIG, 1);
    EXPECT_EQ(change.deviceType, 0u);

    // A volume arriving: its device type, no name.
    DEV_BROADCAST_VOLUME volume{};
    volume.dbcv_size = sizeof volume;
    volume.dbcv_devicetype = DBT_DEVTYP_VOLUME;
    change = DeviceChangeFromMessage(DBT_DEVICEARRIVAL, reinterpret_cast<std::intptr_t>(&volume));
    EXPECT_EQ(change.deviceType, std::uint32_t(DBT_DEVTYP_VOLUME));
    EXPECT_TRUE(change.name.empty());
    EXPECT_EQ(ActionFor(change, ""), DeviceAction::None);

    // A name is never read past the size the sender gave.
    const std::size_t nameOffset = offsetof(DEV_BROADCAST_DEVICEINTERFACE_W, dbcc_name);
    auto unterminated = InterfaceData(L"\\\\?\\HID#VID_258A", DWORD(nameOffset + 8 * sizeof(wchar_t)), false);
    EXPECT_EQ(DeviceChangeFromMessage(DBT_DEVICEARRIVAL, Param(unterminated)).name, "\\\\?\\HID#");
    auto tooSmall = InterfaceData(kTimerInterface, DWORD(nameOffset));
    change = DeviceChangeFromMessage(DBT_DEVICEARRIVAL, Param(tooSmall));
    EXPECT_TRUE(change.name.empty());
    EXPECT_EQ(ActionFor(change, ""), DeviceAction::None);
}

TEST(HidNotifications, AWindowRegistersAndUnregisters)
{
    const HWND window = ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    void* registration = RegisterHidNotifications(window);
    EXPECT_NE(registration, nullptr);
    EXPECT_TRUE(UnregisterHidNotifications(registration));
    EXPECT_FALSE(UnregisterHidNotifications(nullptr));
    ::DestroyWindow(window);
}

// This machine has no timer plugged in: the backend walks the system's HID
// interfaces, none of them is the timer, and the link stays closed.
TEST(WindowsHidBackend, EnumeratesWithoutFindingATimer)
{
    const auto backend = MakeWindowsHidBackend();
    const std::vector<std::string> paths = backend->Enumerate();
    for (const std::string& path : paths) {
        EXPECT_FALSE(path.empty());
        const auto device = backend->Open(path);
        HidAttributes attributes;
        if (device && device->GetAttributes(attributes)) {
            EXPECT_FALSE(attributes.vendorId == 0x258A && attributes.productId == 0x0003) << path;
        }
    }
    HidLink link(backend.get());
    EXPECT_FALSE(link.Open());
    EXPECT_FALSE(link.IsOpen());
    std::printf("HID interfaces present: %zu\n", paths.size());
}

TEST(WindowsHidBackend, FailedRequestsCarryTheSystemsText)
{
    // An ordinary file opens like a device path but answers no HID request,
    // which takes every failure path against the real services.
    TempDir dir;
    WriteBytes(dir / "not-a-device", {1, 2, 3});
    const auto backend = MakeWindowsHidBackend();
    EXPECT_EQ(backend->Open(dir / "missing"), nullptr);
    EXPECT_EQ(backend->Open("\\\\?\\HID#\xFF"), nullptr);

    const auto device = backend->Open(dir / "not-a-device");
    ASSERT_NE(device, nullptr);
    HidAttributes attributes;
    HidCaps caps;
    EXPECT_FALSE(device->GetAttributes(attributes));
    EXPECT_FALSE(device->GetCaps(caps));

    std::uint8_t report[HidLink::kReportBufferSize];
    std::memset(report, 0xFF, sizeof report);
    report[0] = HidLink::kReportId;
    HidFailure failure;
    EXPECT_FALSE(device->GetInputReport(report, HidLink::kReportLength, failure));
    EXPECT_NE(failure.code, 0u);
    const std::string text = failure.text;
    EXPECT_FALSE(text.empty()) << "code " << failure.code;
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
}

TEST(WindowsHidBackend, ALongSystemMessageIsTakenWhole)
{
    // Some of the system's messages run past 256 characters (none of
    // wine's do, so the text is made here).
    std::wstring message;
    while (message.size() < 600)
        message += L"Zeitnehmer \u00fc\u20ac \U0001F3C1 nicht bereit; ";
    message += L"Ende.\r\n";
    HidFailure failure;
    SetFailureText(message.c_str(), message.size(), failure);
    std::wstring back;
    ASSERT_TRUE(Widen(failure.text, back));
    EXPECT_EQ(back, message.substr(0, message.size() - 2)) << "whole, without its line end";
}

}  // namespace
}  // namespace vt
