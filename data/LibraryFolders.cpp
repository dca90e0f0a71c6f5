/*
 * Tells by names alone whether one folder lies in another, and builds and reads the list of
 * library folders. Steps cuts a path into normalized names, and FolderHolds compares two such
 * lists; AddLibraryFolder relies on it to turn away a folder already covered. ReadLibraryFolders
 * takes the stored entries as they are, without that check.
 */
#include "data/LibraryFolders.h"

#include <algorithm>
#include <charconv>
#include <filesystem>

#include "data/SettingsNames.h"

namespace vt {

namespace {

namespace fs = std::filesystem;

// The names of a path's folders, from its root, as compared.
std::vector<std::string> Steps(const std::string& utf8)
{
    std::vector<std::string> steps;
    // On Linux "/a/b/../c/" becomes "/", "a", "c" and a last empty name, which is skipped below.
    for (const fs::path& part : fs::path(std::u8string(utf8.begin(), utf8.end())).lexically_normal()) {
        const std::u8string text = part.u8string();
        std::string step(text.begin(), text.end());
        if (step.empty())
            continue;  // the empty name a trailing separator leaves
#ifdef _WIN32
        // NTFS and FAT tell no case apart; the root's separator may be either slash.
        std::transform(step.begin(), step.end(), step.begin(),
                       [](unsigned char c) { return char(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c); });
        std::replace(step.begin(), step.end(), '/', '\\');
#endif
        steps.push_back(std::move(step));
    }
    return steps;
}

}  // namespace

bool FolderHolds(const std::string& folder, const std::string& path)
{
    if (folder.empty() || path.empty())
        return false;
    const std::vector<std::string> outer = Steps(folder), inner = Steps(path);
    // Whole names are compared, so "/runs" holds "/runs/may" and itself but not "/runs2". The size
    // test comes first because std::equal would otherwise read past the end of a shorter inner.
    return outer.size() <= inner.size() && std::equal(outer.begin(), outer.end(), inner.begin());
}

bool AddLibraryFolder(std::vector<std::string>& folders, const std::string& folder)
{
    if (folder.empty())
        return false;
    for (const std::string& listed : folders) {
        if (FolderHolds(listed, folder))
            return false;
    }
    folders.push_back(folder);
    return true;
}

std::string LibraryFolderEntry(std::size_t number)
{
    return std::string(kLibraryFolderEntry) + " " + std::to_string(number);
}

std::optional<std::vector<std::string>> ReadLibraryFolders(const StoredValue& value)
{
    const std::optional<std::string> count = value(kLibraryFoldersEntry);
    if (!count)
        return std::nullopt;
    std::size_t n = 0;
    const char* end = count->data() + count->size();
    // The whole text must be a number: "12x" stops short of the end, and an empty or overflowing
    // one sets an error.
    const auto [at, error] = std::from_chars(count->data(), end, n);
    if (error != std::errc() || at != end)
        return std::nullopt;
    std::vector<std::string> folders;
    // A damaged count is not worth a billion look-ups: no list is that long.
    for (std::size_t i = 1; i <= n && i <= 10000; ++i) {
        // A gap does not end the list: with a count of 3 and entry 2 missing, folders 1 and 3 are
        // returned.
        std::optional<std::string> folder = value(LibraryFolderEntry(i));
        if (folder && !folder->empty())
            folders.push_back(std::move(*folder));
    }
    return folders;
}

std::vector<std::string> FirstLibraryFolders(const std::string& defaultFolder, const std::string& recordFolder)
{
    std::vector<std::string> folders;
    // The default goes in first, so a record folder inside it is dropped, while one that contains
    // it is listed as well.
    if (!defaultFolder.empty())
        folders.push_back(defaultFolder);
    if (!recordFolder.empty())
        AddLibraryFolder(folders, recordFolder);
    return folders;
}

}  // namespace vt
