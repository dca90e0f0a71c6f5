// Where the record folder is when none is stored. The window and the
// console tool beside it find the pieces each its own way (the window
// through its toolkit, the tool without one); the rule that makes a folder
// of them is here, so that both come to the same one.
#pragma once

#include <optional>
#include <string>

#include "data/FileSystem.h"

namespace vt {

// The record folder when none is stored: the documents folder and the
// program's name, else the program's folder and "Record". Empty when
// neither folder is known; nothing is created.
std::string DefaultRecordFolder(const std::string& documents, const std::string& programFolder,
                                char separator = kPathSeparator);

#ifndef _WIN32
// The documents folder of a desktop that keeps the XDG user-dirs: `named`,
// the existing folder its user-dirs.dirs names for documents, unless there
// is none or it is the home folder itself (the way such a desktop says it
// has none); else the home folder's "Documents", as other programs take
// it. Empty without a home folder.
std::string XdgDocumentsFolder(const std::string& home, const std::optional<std::string>& named);
#endif

}  // namespace vt
