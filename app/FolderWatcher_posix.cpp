#include "app/FolderWatcher.h"

#include <wx/filename.h>

#include "view/Utf8.h"

namespace vt {

// inotify watches one folder at a time. The toolkit's AddTree walks the
// whole tree for its watches on the calling thread, the window's: a library
// of many folders, or one on a slow disk, would hold the window up. The
// library's reader walks the folders anyway, off that thread, and names them;
// each is watched as one of a tree, so that a folder made in it later is
// watched by the toolkit as it comes.
void WatchFolderTree(wxFileSystemWatcher& watcher, const std::string& root, int events)
{
    WatchFolderOf(watcher, root, events);
}

void WatchFolderOf(wxFileSystemWatcher& watcher, const std::string& folder, int events)
{
    // A folder watched already is counted once more, which RemoveAll ends.
    watcher.AddAny(wxFileName::DirName(FromUtf8(folder)), events, wxFSWPath_Tree);
}

void EndFolderWatcher(std::unique_ptr<wxFileSystemWatcher> watcher) { watcher.reset(); }

}  // namespace vt
