#include "app/FolderWatcher.h"

#include <wx/filename.h>

#include "view/Utf8.h"

namespace vt {

// A watch per folder, as on Linux, each for that folder alone: the
// system's watch of a whole tree does not tell of the files in its
// subfolders everywhere the program runs (wine's does not), and a folder
// made or moved in is watched once the library's reader has walked it.
void WatchFolderTree(wxFileSystemWatcher& watcher, const std::string& root, int events)
{
    WatchFolderOf(watcher, root, events);
}

void WatchFolderOf(wxFileSystemWatcher& watcher, const std::string& folder, int events)
{
    // A folder watched already is counted once more, which RemoveAll ends.
    watcher.AddAny(wxFileName::DirName(FromUtf8(folder)), events, wxFSWPath_Dir);
}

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
