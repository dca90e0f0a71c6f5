#include "app/FolderWatcher.h"

#include <wx/filename.h>

#include "view/Utf8.h"

namespace vt {

// The system watches a folder's whole tree itself: the toolkit's AddTree
// walks nothing here.
void WatchFolderTree(wxFileSystemWatcher& watcher, const std::string& root, int events)
{
    watcher.AddTree(wxFileName::DirName(FromUtf8(root)), events);
}

void WatchFolderOf(wxFileSystemWatcher&, const std::string&, int) {}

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
