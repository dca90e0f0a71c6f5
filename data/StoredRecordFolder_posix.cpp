// The window's record folder and library folders on POSIX systems: its
// settings are a wxFileConfig file in the XDG layout,
// ~/.config/Velotrak.conf, over the system-wide /etc/Velotrak.conf.
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "data/DefaultRecordFolder.h"
#include "data/FileSystem.h"
#include "data/LibraryFolders.h"
#include "data/SettingsNames.h"
#include "data/StoredRecordFolder.h"

namespace vt {

std::string HomeFolder()
{
    // An empty HOME counts as unset, so the account database is asked next.
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
        return home;
    // Holds the strings that entry points into, so it must live until pw_dir has been copied into
    // the result. A record too large for it makes the call fail, and the result is then empty.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr)
        return found->pw_dir;
    return {};
}

namespace {

std::optional<std::string> Environment(const std::string& name)
{
    const char* value = std::getenv(name.c_str());
    // Unset and empty differ: ExpandSettingVariables leaves "$X/a" as written when X is unset, but
    // makes it "/a" when X is empty.
    if (value == nullptr)
        return std::nullopt;
    return std::string(value);
}

std::string ConfigFolder(const std::string& home)
{
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && *config != '\0')
        return config;
    // Without a home the result stays empty, which callers test for, rather than becoming
    // "/.config" at the root.
    return home.empty() ? std::string() : home + "/.config";
}

std::optional<std::string> ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// As the window's toolkit finds it: the folder user-dirs.dirs names for
// documents, when that folder exists.
std::string DocumentsFolder(const std::string& home, const std::string& config)
{
    std::optional<std::string> named;
    if (!home.empty() && !config.empty()) {
        if (const auto text = ReadText(config + "/user-dirs.dirs")) {
            named = UserDirsDocuments(*text, home);
            if (named && !DirectoryExists(*named))
                named.reset();
        }
    }
    return XdgDocumentsFolder(home, named);
}

std::string ProgramFolder()
{
    std::vector<char> path(4096);
    const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
    // readlink cuts a long path silently and adds no closing zero, so a count of 4096 may be a cut
    // path and is refused.
    if (n <= 0 || std::size_t(n) >= path.size())
        return {};
    return ParentFolder(std::string(path.data(), std::size_t(n)));
}

}  // namespace

namespace {

// The system's settings file and the user's, read as the window's toolkit
// reads them together.
struct SettingsFiles {
    // home must be declared before config: members are initialised in this order, and ConfigFolder
    // reads home.
    std::string home, config;
    std::optional<std::string> system, user;

    SettingsFiles() : home(HomeFolder()), config(ConfigFolder(home))
    {
        const std::string file = std::string(kAppTitle) + ".conf";
        system = ReadText("/etc/" + file);
        if (!config.empty())
            user = ReadText(config + "/" + file);
    }
    std::optional<std::string> Value(const std::string& entry) const
    {
        // The views borrow the members' text, which outlives the call; the value comes back as a
        // string of its own.
        const auto view = [](const std::optional<std::string>& text) {
            return text ? std::optional<std::string_view>(*text) : std::nullopt;
        };
        return SettingsFilesValue(view(system), view(user), kSettingsSection, entry);
    }
    // Worked out on demand, so a stored folder costs no look at user-dirs.dirs or the program's
    // path.
    std::string DefaultFolder() const { return DefaultRecordFolder(DocumentsFolder(home, config), ProgramFolder()); }
};

}  // namespace

std::string StoredRecordFolder()
{
    const SettingsFiles files;
    if (const auto value = files.Value(kDefaultPathEntry)) {
        std::string folder = ExpandSettingVariables(*value, &Environment, false);
        // Tested after expansion, since a stored "$X" also ends up empty when X is set to nothing.
        if (!folder.empty())
            return folder;
        // stored empty: the default is worked out
    }
    return files.DefaultFolder();
}

std::vector<std::string> StoredLibraryFolders()
{
    const SettingsFiles files;
    if (auto folders = ReadLibraryFolders([&](const std::string& entry) { return files.Value(entry); }))
        return std::move(*folders);
    // The default folder and the one in use differ once a "Default Path" is stored, so both are
    // passed.
    return FirstLibraryFolders(files.DefaultFolder(), StoredRecordFolder());
}

}  // namespace vt
