// Where the labels' database lies on Windows: the user's local application
// data, which stays on this machine (a roaming profile's folder may be on a
// server, where SQLite's locks cannot be trusted).
#include <windows.h>

#include <shlobj.h>

#include <cstdio>
#include <ctime>

#include "data/LabelStore.h"
#include "data/SettingsNames.h"
#include "data/StoredRecordFolder.h"
#include "data/Utf16_win.h"

namespace vt {

namespace {

// FOLDERID_LocalAppData, written out for the reason the documents folder's
// is (data/StoredRecordFolder_win.cpp).
constexpr GUID kLocalAppDataId = {0xF1B32785, 0x6FBA, 0x4FCF, {0x9D, 0x55, 0x7B, 0x8E, 0x7F, 0x15, 0x70, 0x91}};

// The variable first, as the help and the manual name the place: Windows
// sets it to the known folder, and a test or a portable set-up can move the
// database with it.
std::string LocalAppData()
{
    wchar_t value[MAX_PATH];
    const DWORD n = ::GetEnvironmentVariableW(L"LOCALAPPDATA", value, MAX_PATH);
    if (n > 0 && n < MAX_PATH)
        return Narrow(value, n);
    PWSTR path = nullptr;
    std::string folder;
    if (SUCCEEDED(::SHGetKnownFolderPath(kLocalAppDataId, 0, nullptr, &path)) && path != nullptr)
        folder = Narrow(path);
    ::CoTaskMemFree(path);
    return folder;
}

}  // namespace

std::string LabelDatabasePath()
{
    const std::string folder = LocalAppData();
    if (folder.empty())
        return {};
    return JoinFolder(JoinFolder(folder, kAppTitle, '\\'), "library.sqlite3", '\\');
}

std::string LocalDateText(LabelTime time)
{
    const __time64_t seconds = time >= 0 ? time / 1000 : (time - 999) / 1000;
    std::tm local{};
    if (_localtime64_s(&local, &seconds) != 0)
        return "0000-00-00";
    char text[48];  // room for any int, as the compiler counts
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    return text;
}

}  // namespace vt
