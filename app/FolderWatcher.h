// The end of the toolkit's folder watcher, which differs by system.
#pragma once

#include <memory>

#include <wx/fswatcher.h>

namespace vt {

// Stops `watcher` reporting and lets it go. Its events go to the watcher
// itself (its own owner) and from there to handlers bound on it, which are
// unbound as they go: nothing is told once this returns.
void EndFolderWatcher(std::unique_ptr<wxFileSystemWatcher> watcher);

}  // namespace vt
