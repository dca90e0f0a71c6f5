#include "app/FolderWatcher.h"

namespace vt {

void EndFolderWatcher(std::unique_ptr<wxFileSystemWatcher> watcher) { watcher.reset(); }

}  // namespace vt
