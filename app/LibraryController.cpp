#include "app/LibraryController.h"

#include <algorithm>

#include <wx/filename.h>
#include <wx/fswatcher.h>
#include <wx/log.h>

#include "app/FolderWatcher.h"
#include "data/FileSystem.h"
#include "data/LibraryFolders.h"
#include "resources/Strings.h"
#include "view/Utf8.h"

namespace vt {

namespace {

// What the library follows: a file or folder made, gone, renamed or written.
constexpr int kWatched = wxFSW_EVENT_CREATE | wxFSW_EVENT_DELETE | wxFSW_EVENT_RENAME | wxFSW_EVENT_MODIFY;
// How many files' news the window takes in one turn of its loop.
constexpr std::size_t kFilesPerTurn = 64;

}  // namespace

LibraryController::LibraryController(MainWindow mainWindow) : m_mainWindow(std::move(mainWindow))
{
    Bind(wxEVT_THREAD, &LibraryController::OnNews, this);
    m_reader = std::make_unique<LibraryReader>([this] { wxQueueEvent(this, new wxThreadEvent(wxEVT_THREAD)); });
}

LibraryController::~LibraryController()
{
    // The reader first: it wakes this object until it is gone.
    m_reader.reset();
    if (m_watcher != nullptr)
        m_watcher->Unbind(wxEVT_FSWATCHER, &LibraryController::OnFolderChange, this);
    EndFolderWatcher(std::move(m_watcher));
    // The window draws from the model, which goes with this object.
    if (m_frame != nullptr) {
        LibraryFrame* frame = m_frame;
        m_frame = nullptr;
        delete frame;  // now, while the main window it tells of its end is whole
    }
}

void LibraryController::UseFolders(std::vector<std::string> folders)
{
    m_folders = std::move(folders);
    m_read = false;
    m_done = m_total = 0;
    // Watched first: a file changed while the folders are read is news
    // afterwards, not lost between its reading and the watch.
    WatchFolders();
    m_reader->ReadFolders(m_folders);
    ShowState();
}

void LibraryController::WatchFolders()
{
    // The watcher needs a running event loop: until one runs, it waits for
    // LoopEntered (a call queued again and again, or a short timer, would
    // keep a Yield, which takes what is due until nothing is, from ever
    // returning).
    if (wxEventLoopBase::GetActive() == nullptr) {
        m_watchWanted = true;
        return;
    }
    m_watchWanted = false;
    wxLogNull quiet;  // a folder that is gone is watched once it is back, at the next change of the list
    // One watcher for the program's run, its watches changed with the list:
    // a watcher made anew while the old one's thread still reports is what
    // the toolkit on Windows does not take well.
    if (m_watcher == nullptr) {
        // Its own owner: its thread on Windows reports to an object that is
        // there as long as it is (see EndFolderWatcher).
        m_watcher = std::make_unique<wxFileSystemWatcher>();
        m_watcher->SetOwner(m_watcher.get());
        m_watcher->Bind(wxEVT_FSWATCHER, &LibraryController::OnFolderChange, this);
    } else {
        m_watcher->RemoveAll();
    }
    for (const std::string& folder : m_folders) {
        if (DirectoryExists(folder))
            WatchFolderTree(*m_watcher, folder, kWatched);
    }
    WatchListed();
}

void LibraryController::LoopEntered()
{
    if (m_watchWanted)
        WatchFolders();
}

void LibraryController::WatchListed()
{
    // Until the watches are made anew (they wait for the event loop), the
    // folders listed wait for them.
    if (m_watcher == nullptr || m_watchWanted)
        return;
    wxLogNull quiet;  // a folder gone since it was walked is watched when it is back
    for (const std::string& folder : m_unwatched) {
        // Not one of a list the folders have since left.
        if (std::any_of(m_folders.begin(), m_folders.end(),
                        [&](const std::string& root) { return FolderHolds(root, folder); }))
            WatchFolderOf(*m_watcher, folder, kWatched);
    }
    m_unwatched.clear();
}

void LibraryController::OnFolderChange(wxFileSystemWatcherEvent& event)
{
    // Only what changes a file or a folder: reading one (the library's own
    // reads, the saved marks' confirmations) is news of nothing, and read
    // again it would be news once more.
    const int type = event.GetChangeType();
    if ((type & (wxFSW_EVENT_CREATE | wxFSW_EVENT_DELETE | wxFSW_EVENT_RENAME | wxFSW_EVENT_MODIFY)) == 0)
        return;
    // Anything made, moved or removed may be a folder, whose files are read
    // or go with it (a new folder's files may come before its own watch
    // does): the reader, not this thread, looks at what it is.
    const bool anyPath = (type & wxFSW_EVENT_MODIFY) == 0;
    std::vector<std::string> paths;
    for (const wxFileName& name : {event.GetPath(), event.GetNewPath()}) {
        if (name.GetFullPath().empty() || (!anyPath && name.GetExt().Upper() != "VTD"))
            continue;
        paths.push_back(ToUtf8(name.GetFullPath()));
    }
    if (!paths.empty())
        m_reader->ReadFiles(std::move(paths));
}

void LibraryController::FileSaved(const std::string& path) { m_reader->ReadFiles({path}); }

void LibraryController::OnNews(wxThreadEvent&)
{
    LibraryNews news;
    if (m_reader->Take(news)) {
        for (LibraryFileNews& file : news.files)
            m_pending.files.push_back(std::move(file));
        for (std::string& folder : news.folders)
            m_pending.folders.push_back(std::move(folder));
        if (news.total > 0) {
            m_pending.done = news.done;
            m_pending.total = news.total;
        }
        m_pending.finished = m_pending.finished || news.finished;
        if (news.listed) {
            m_pending.listed = true;
            m_pending.notFiles = news.notFiles;
            m_pending.unreadableFolders = news.unreadableFolders;
        }
    } else if (m_pending.files.empty() && !m_pending.finished && m_pending.total == 0 && !m_pending.listed &&
               m_pending.folders.empty()) {
        return;
    }
    TakePending();
}

void LibraryController::TakePending()
{
    // The watches the folders' listing names, which a watcher made before
    // the event loop ran would not take yet (it waits for the loop too).
    for (std::string& folder : m_pending.folders)
        m_unwatched.push_back(std::move(folder));
    m_pending.folders.clear();
    WatchListed();
    // Whether the saved marks may read otherwise: a file that held runs, or
    // holds them now, or what was skipped. A file made and gone between two
    // looks (a save's temporary one) changes nothing.
    // A few files a turn: a reader faster than the window hands over more
    // than one turn should take, and the window answers between them.
    std::size_t taken = 0;
    while (m_pendingAt < m_pending.files.size() && taken < kFilesPerTurn) {
        LibraryFileNews& file = m_pending.files[m_pendingAt++];
        ++taken;
        const std::size_t skippedBefore = m_skipped.size();
        m_skipped.erase(std::remove_if(m_skipped.begin(), m_skipped.end(),
                                       [&](const auto& skipped) { return skipped.first == file.path; }),
                        m_skipped.end());
        m_pendingChanged = m_pendingChanged || m_skipped.size() != skippedBefore || m_fileRuns.count(file.path) != 0;
        m_fileRuns.erase(file.path);
        if (file.gone || !file.skipped.empty()) {
            m_model.RemoveFile(file.path);
            if (!file.skipped.empty())
                m_skipped.emplace_back(file.path, file.skipped);
            m_pendingChanged = m_pendingChanged || !file.skipped.empty();
        } else {
            m_fileRuns[file.path] = file.runs.Count();
            m_model.SetFile(file.path, file.runs);
            m_pendingChanged = true;
        }
        file = LibraryFileNews();  // its memory goes now
    }
    const bool more = m_pendingAt < m_pending.files.size();
    if (m_pending.total > 0) {
        // As far as this turn has come.
        const std::size_t waiting = m_pending.files.size() - m_pendingAt;
        m_done = m_pending.done > waiting ? m_pending.done - waiting : 0;
        m_total = m_pending.total;
    }
    if (!more) {
        bool changed = m_pendingChanged || m_pending.finished;
        if (m_pending.listed) {
            changed = changed || m_pending.notFiles != m_notFiles || m_pending.unreadableFolders != m_unreadableFolders;
            m_notFiles = m_pending.notFiles;
            m_unreadableFolders = m_pending.unreadableFolders;
        }
        m_read = m_read || m_pending.finished;
        m_pending = LibraryNews();
        m_pendingAt = 0;
        m_pendingChanged = false;
        if (m_frame != nullptr)
            m_frame->ModelChanged();
        ShowState();
        if (m_read && changed && m_changeWatch)
            m_changeWatch();
        return;
    }
    if (m_frame != nullptr)
        m_frame->ModelChanged();
    ShowState();
    // The rest after what else waits.
    wxQueueEvent(this, new wxThreadEvent(wxEVT_THREAD));
}

std::string LibraryController::SkippedText() const
{
    std::vector<std::string> whys;
    for (const auto& [path, why] : m_skipped)
        whys.push_back(why);
    return SkippedFilesText(whys, m_notFiles, m_unreadableFolders);
}

void LibraryController::ShowState()
{
    if (m_frame == nullptr)
        return;
    m_frame->ShowProgress(m_read ? std::string() : LibraryReadingText(m_done, m_total));
    std::string names;
    for (const auto& [path, why] : m_skipped)
        names += (names.empty() ? "" : "\n") + path + ": " + why;
    m_frame->ShowSkipped(LibrarySkippedText(m_skipped.size()), names);
}

void LibraryController::ShowWindow(wxWindow* parent)
{
    if (m_frame == nullptr) {
        m_frame = new LibraryFrame(parent, m_model, *this);
        // Methods of this handler, not lambdas: the toolkit lets go of them
        // when it goes, also where the window outlives it at the end.
        m_frame->Bind(wxEVT_CLOSE_WINDOW, &LibraryController::OnWindowClose, this);
        m_frame->Bind(wxEVT_DESTROY, &LibraryController::OnWindowDestroy, this);
        ShowState();
    }
    m_frame->Present();
}

void LibraryController::OnWindowClose(wxCloseEvent& event)
{
    // Closed by its user it only hides: the next View > Library is at once.
    if (event.CanVeto() && m_frame != nullptr) {
        event.Veto();
        m_frame->Hide();
        return;
    }
    event.Skip();
}

void LibraryController::OnWindowDestroy(wxWindowDestroyEvent& event)
{
    if (event.GetEventObject() == m_frame)
        m_frame = nullptr;
    event.Skip();
}

void LibraryController::CloseWindow()
{
    if (m_frame != nullptr)
        m_frame->Destroy();
    m_frame = nullptr;
}

std::pair<std::size_t, std::size_t> LibraryController::Holds(const std::string& folder) const
{
    std::size_t runs = 0, files = 0;
    for (const auto& [path, count] : m_fileRuns) {
        if (FolderHolds(folder, path)) {
            runs += count;
            ++files;
        }
    }
    return {runs, files};
}

void LibraryController::ManageFolders()
{
    if (!m_mainWindow.changeFolders)
        return;
    if (std::optional<std::vector<std::string>> folders = m_mainWindow.changeFolders(m_folders))
        UseFolders(std::move(*folders));
}

void LibraryController::OpenRun(const std::string& path, std::size_t index)
{
    if (m_mainWindow.open)
        m_mainWindow.open(path, index);
}

void LibraryController::CompareRuns(const std::string& path, std::size_t index, const std::string& otherPath,
                                    std::size_t otherIndex)
{
    if (m_mainWindow.open && m_mainWindow.open(path, index) && m_mainWindow.compare)
        m_mainWindow.compare(otherPath, otherIndex);
}

}  // namespace vt
