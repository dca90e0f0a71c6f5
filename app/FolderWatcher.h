// The toolkit's folder watcher where it differs by system: how a folder and
// everything under it is watched, and how the watcher ends.
#pragma once

#include <memory>
#include <string>

#include <wx/fswatcher.h>

namespace vt {

// Watches `root` (a UTF-8 path) and the folders under it for `events`,
// without walking them: where the system watches a whole tree itself, at
// once; elsewhere the root alone, until WatchFolderOf names its folders.
void WatchFolderTree(wxFileSystemWatcher& watcher, const std::string& root, int events);
// One folder under a watched root, as a listing of the root found it (a
// folder made or moved in later, once the library's reader has walked it).
// Nothing where the root's watch covers its tree; a folder watched already
// stays watched once.
void WatchFolderOf(wxFileSystemWatcher& watcher, const std::string& folder, int events);

// Stops `watcher` reporting and lets it go. Its events go to the watcher
// itself (its own owner) and from there to handlers bound on it, which are
// unbound as they go: nothing is told once this returns.
void EndFolderWatcher(std::unique_ptr<wxFileSystemWatcher> watcher);

}  // namespace vt
