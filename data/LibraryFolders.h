// The library folders: the folders whose record files hold the runs already
// saved, kept as a setting of their own beside the record folder. The record
// folder follows every save (the dialogs open there, downloads are named
// into it); the library keeps every folder a save went to, so that a save to
// the Desktop leaves the runs of the Documents folder saved.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vt {

// Whether `path` is `folder` or lies inside it, by their names alone (UTF-8;
// "." and ".." and repeated separators taken out, on Windows either slash
// and letters in any case): nothing on disk is asked, so that a folder on a
// drive that does not answer holds up no one.
bool FolderHolds(const std::string& folder, const std::string& path);

// Adds `folder` to `folders` unless one of them holds it already; true when
// it was added. Folders it holds stay listed: each file is read once all
// the same.
bool AddLibraryFolder(std::vector<std::string>& folders, const std::string& folder);

// The stored form. Each folder is an entry of its own, "Library Folder 1",
// "Library Folder 2", ..., beside "Library Folders", which holds how many
// there are (so that an empty list is told from none stored). One value per
// folder needs no separator, and a path may hold any character a separator
// could be (on Linux every byte but NUL); each value is kept as the
// settings keep "Default Path", bytes that are no UTF-8 included. The
// values are read without putting in variables: a folder may be named
// with "$" or "%", and its name must come back as it was.
std::string LibraryFolderEntry(std::size_t number);  // 1 for the first

// A stored value by its entry's name; none when it is not there.
using StoredValue = std::function<std::optional<std::string>(const std::string& entry)>;

// The list where none is stored yet: the default record folder, and the
// record folder the settings name (the folder of the last save, where the
// record folder came before there was a library), unless the first holds it.
std::vector<std::string> FirstLibraryFolders(const std::string& defaultFolder, const std::string& recordFolder);

// The list as stored, by `value`: none when "Library Folders" is not there or
// no count (the default list is used then); entries missing or empty are
// left out.
std::optional<std::vector<std::string>> ReadLibraryFolders(const StoredValue& value);

}  // namespace vt
