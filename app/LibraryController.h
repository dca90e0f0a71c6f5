// The library as the program keeps it: the model of every run under the
// library folders, read beside the window from the start and kept up to
// date (the program's own saves at once, other changes as the folders'
// watcher sees them), and the Library window that shows it.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include <wx/event.h>
#include <wx/fswatcher.h>

#include "data/LibraryModel.h"
#include "data/LibraryReader.h"
#include "view/LibraryFrame.h"

class wxWindow;

namespace vt {

class LibraryController : public wxEvtHandler, public LibraryActions {
public:
    // `open` shows run `index` of a record file in the main window (false
    // when the user kept the document on show); `compare` then compares it
    // with a run of a file.
    struct MainWindow {
        std::function<bool(const std::string& path, std::size_t index)> open;
        std::function<void(const std::string& path, std::size_t index)> compare;
        std::function<std::string()> folder;  // the record folder, where exports are offered
        // Asks for the library folders anew; the new list, or none when the user kept it.
        std::function<std::optional<std::vector<std::string>>(const std::vector<std::string>& folders)> changeFolders;
    };
    explicit LibraryController(MainWindow mainWindow);
    ~LibraryController() override;
    LibraryController(const LibraryController&) = delete;
    LibraryController& operator=(const LibraryController&) = delete;

    // Reads the folders anew (at start, and when the list changes).
    void UseFolders(std::vector<std::string> folders);
    // An event loop has become the active one: the watches waiting for one are made.
    void LoopEntered();
    const std::vector<std::string>& Folders() const { return m_folders; }
    // A record file the program has written: read again at once.
    void FileSaved(const std::string& path);
    // Opens the Library window over `parent`, or brings it to the front.
    void ShowWindow(wxWindow* parent);
    // Goes with the main window.
    void CloseWindow();

    LibraryModel& Model() { return m_model; }
    LibraryFrame* Window() const { return m_frame; }
    // Whether the first reading of the folders is done.
    bool Read() const { return m_read; }
    std::size_t FilesRead() const { return m_reader->FilesRead(); }
    // Who is told when the model has changed once it is read: the first
    // reading done, a file read again or gone.
    void SetChangeWatch(std::function<void()> watch) { m_changeWatch = std::move(watch); }
    // What the reading passed over, as the saved marks say it (vt::SkippedFilesText).
    std::string SkippedText() const;

    // LibraryActions.
    void OpenRun(const std::string& path, std::size_t index) override;
    void CompareRuns(const std::string& path, std::size_t index, const std::string& otherPath,
                     std::size_t otherIndex) override;
    std::string ExportFolder() const override { return m_mainWindow.folder ? m_mainWindow.folder() : std::string(); }
    void ManageFolders() override;
    // The runs and record files under `folder`, as last read.
    std::pair<std::size_t, std::size_t> Holds(const std::string& folder) const;

private:
    void OnNews(wxThreadEvent& event);
    // Puts some of the news taken into the model; the rest in later turns.
    void TakePending();
    void OnWindowClose(wxCloseEvent& event);
    void OnWindowDestroy(wxWindowDestroyEvent& event);
    void OnFolderChange(wxFileSystemWatcherEvent& event);
    void WatchFolders();
    // Watches the folders listed since the last call, once there is a watcher.
    void WatchListed();
    void ShowState();

    MainWindow m_mainWindow;
    LibraryModel m_model;
    std::unique_ptr<LibraryReader> m_reader;
    std::vector<std::string> m_folders;
    std::unique_ptr<wxFileSystemWatcher> m_watcher;
    bool m_watchWanted = false;  // the watches wait for an event loop
    std::vector<std::string> m_unwatched;  // folders listed and not yet watched
    LibraryFrame* m_frame = nullptr;
    bool m_read = false;
    std::size_t m_done = 0, m_total = 0;
    std::map<std::string, std::size_t> m_fileRuns;  // each file read, by path, and how many runs it holds
    // The files turned away, by path, with why.
    std::vector<std::pair<std::string, std::string>> m_skipped;
    // Of the last listing of the folders.
    std::size_t m_notFiles = 0, m_unreadableFolders = 0;
    std::function<void()> m_changeWatch;
    // News taken from the reader and not yet all in the model: its files
    // from m_pendingAt on.
    LibraryNews m_pending;
    std::size_t m_pendingAt = 0;
    bool m_pendingChanged = false;
};

}  // namespace vt
