#include "app/FolderWatcher.h"

namespace vt {

void EndFolderWatcher(std::unique_ptr<wxFileSystemWatcher> watcher)
{
    if (watcher == nullptr)
        return;
    // Destroyed, the toolkit's watcher frees the buffers of its folders'
    // reads still pending, which the system may fill afterwards: the heap is
    // damaged, and the program fails later, at its end. With its watches
    // removed it reads nothing more and reports nothing; it goes with the
    // process.
    watcher->RemoveAll();
    static_cast<void>(watcher.release());
}

}  // namespace vt
