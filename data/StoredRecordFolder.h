// The record folder and the library folders of the windowed program, for
// the console tool that works beside it: the window keeps them in its settings (a wxFileConfig file
// on Linux, the registry on Windows) and works out a default when none is
// stored. Read here without the toolkit.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vt {

// The folder the window would use now (UTF-8): the stored "Default Path",
// else the documents folder and the program's name, else the program's
// folder and "Record", as the window does at its first start. Nothing is
// created. Empty only when none of them can be found.
std::string StoredRecordFolder();

// The library folders the window would read now (UTF-8): the stored
// "Library Folders" (vt::ReadLibraryFolders), else the documents folder
// and the program's name alone, as the window has them at its first start.
// Nothing is created.
std::vector<std::string> StoredLibraryFolders();

#ifndef _WIN32
// The user's home folder: $HOME, else the system's account of the user;
// empty when neither knows one.
std::string HomeFolder();
#endif

// The pieces the platforms share, open to tests.

// The value of `entry` in `group` of a settings file as wxFileConfig writes
// it: INI lines, names and values with its escapes, the last of a repeated
// entry, names compared without regard to case. None when it is not there.
std::optional<std::string> SettingsFileValue(std::string_view text, std::string_view group, std::string_view entry);

// The same from the system's settings file and then the user's (either may
// be missing), read into one as the toolkit reads them: the user's value
// wins, but not over an entry the system's file fixes with "!".
std::optional<std::string> SettingsFilesValue(std::optional<std::string_view> system,
                                              std::optional<std::string_view> user, std::string_view group,
                                              std::string_view entry);

// The environment's value of a name, none when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(const std::string& name)>;

// A setting as the toolkit hands it over once read: $NAME, ${NAME} and
// $(NAME) replaced by the environment's values, and %NAME% too where
// `percentNames` (Windows); a backslash keeps the $ or % after it, and a
// name that is not set stays as written.
std::string ExpandSettingVariables(std::string_view value, const EnvironmentLookup& lookup, bool percentNames);

// The documents folder a user-dirs.dirs text names (XDG_DOCUMENTS_DIR,
// "$HOME/..." or an absolute path), with `home` put in; none when it names
// none.
std::optional<std::string> UserDirsDocuments(std::string_view text, const std::string& home);

// `folder` and `name` joined by `separator`, which a folder ending in a
// separator does not get again.
std::string JoinFolder(std::string folder, const std::string& name, char separator);

}  // namespace vt
