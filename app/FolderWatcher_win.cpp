#include "app/FolderWatcher.h"

#include <wx/filename.h>

#include "view/Utf8.h"

namespace vt {

// The system watches a folder's whole tree itself, with no walk. A watch
// per folder, as on Linux, was tried: under wine, adding a folder's watch
// while the watcher's thread reports held the program up for good.
void WatchFolderTree(wxFileSystemWatcher& watcher, const std::string& root, int events)
{
    watcher.AddTree(wxFileName::DirName(FromUtf8(root)), events);
}

// The root's watch covers its folders already.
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
