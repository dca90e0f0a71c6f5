// The window's record folder and library folders on Windows: its settings
// are in the registry, HKEY_CURRENT_USER\Software\<maker>\<program>\Settings,
// over the same key of HKEY_LOCAL_MACHINE.
#include <windows.h>

#include <shlobj.h>

#include <vector>

#include "data/FileSystem.h"
#include "data/LibraryFolders.h"
#include "data/SettingsNames.h"
#include "data/DefaultRecordFolder.h"
#include "data/StoredRecordFolder.h"
#include "data/Utf16_win.h"

namespace vt {

namespace {

std::optional<std::string> Environment(const std::string& name)
{
    std::wstring wide;
    if (!Widen(name, wide) || wide.empty())
        return std::nullopt;
    std::vector<wchar_t> value(256);
    for (;;) {
        ::SetLastError(ERROR_SUCCESS);
        const DWORD n = ::GetEnvironmentVariableW(wide.c_str(), value.data(), DWORD(value.size()));
        if (n == 0)
            return ::GetLastError() == ERROR_ENVVAR_NOT_FOUND ? std::nullopt : std::optional<std::string>("");
        if (n < value.size())
            return Narrow(value.data(), n);
        value.resize(n);
    }
}

// A text value of the key; REG_EXPAND_SZ with the system's variables put in.
std::optional<std::wstring> ReadString(HKEY root, const std::wstring& path, const std::wstring& name)
{
    HKEY key = nullptr;
    if (::RegOpenKeyExW(root, path.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return std::nullopt;
    std::optional<std::wstring> text;
    DWORD type = 0, size = 0;
    LONG status = ::RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size);
    std::vector<wchar_t> data;
    while (status == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ)) {
        data.assign(size / sizeof(wchar_t) + 1, L'\0');
        size = DWORD(data.size() * sizeof(wchar_t));
        status = ::RegQueryValueExW(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size);
        if (status == ERROR_MORE_DATA) {
            status = ERROR_SUCCESS;  // grown since it was measured
            continue;
        }
        if (status == ERROR_SUCCESS)
            text = std::wstring(data.data(), wcsnlen(data.data(), size / sizeof(wchar_t)));
        break;
    }
    ::RegCloseKey(key);
    if (text && type == REG_EXPAND_SZ) {
        const DWORD n = ::ExpandEnvironmentStringsW(text->c_str(), nullptr, 0);
        std::vector<wchar_t> expanded(n + 1);
        if (n > 0 && ::ExpandEnvironmentStringsW(text->c_str(), expanded.data(), n + 1) > 0)
            text = std::wstring(expanded.data());
    }
    return text;
}

// FOLDERID_Documents, written out: the import library that defines it also
// defines interface ids the toolkit's own libraries define, and linking both
// fails.
constexpr GUID kDocumentsFolderId = {0xFDD39AD0, 0x238F, 0x46AF, {0xAD, 0xB4, 0x6C, 0x85, 0x48, 0x03, 0x69, 0xC7}};

std::string DocumentsFolder()
{
    PWSTR path = nullptr;
    std::string folder;
    if (SUCCEEDED(::SHGetKnownFolderPath(kDocumentsFolderId, 0, nullptr, &path)) && path != nullptr)
        folder = Narrow(path);
    ::CoTaskMemFree(path);
    return folder;
}

std::string ProgramFolder()
{
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (n == 0)
            return {};
        if (n < path.size())
            return ParentFolder(Narrow(path.data(), n));
        path.resize(path.size() * 2);
    }
}

}  // namespace

namespace {

const std::string kSettingsKey = std::string("Software\\") + kRegistryKey + "\\" + kAppTitle + "\\" + kSettingsSection;

// A value of the settings as the window's toolkit reads it: the user's key
// first; a value it lacks comes from the machine's. `expand` puts the
// system's variables in.
std::optional<std::string> SettingsValue(const std::string& entry, bool expand)
{
    std::wstring path, name;
    if (!Widen(kSettingsKey, path) || !Widen(entry, name))
        return std::nullopt;
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        if (const auto value = ReadString(root, path, name)) {
            const std::string text = Narrow(value->c_str(), value->size());
            return expand ? ExpandSettingVariables(text, &Environment, true) : text;
        }
    }
    return std::nullopt;
}

}  // namespace

std::string StoredRecordFolder()
{
    if (const auto folder = SettingsValue(kDefaultPathEntry, true); folder && !folder->empty())
        return *folder;
    // none stored, or stored empty: the default is worked out
    return DefaultRecordFolder(DocumentsFolder(), ProgramFolder());
}

std::vector<std::string> StoredLibraryFolders()
{
    if (auto folders = ReadLibraryFolders([](const std::string& entry) { return SettingsValue(entry, false); }))
        return std::move(*folders);
    return FirstLibraryFolders(DefaultRecordFolder(DocumentsFolder(), ProgramFolder()), StoredRecordFolder());
}

}  // namespace vt
