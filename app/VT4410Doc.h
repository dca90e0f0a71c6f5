// The record document: the list of runs, its path name, title and modified
// flag. The records are read and written by the core; this class is the
// framework's side of New, Open, Save and Save As, and the side a download
// writes to. Every change is told to the views as an update hint.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/RecordList.h"
#include "data/SavedRunChecker.h"
#include "data/Settings.h"
#include "view/RecordDocument.h"

class CVT4410Doc : public vt::RecordDocument {
public:
    // The save dialog opens in the settings' record folder, and a save
    // moves it to the saved file's folder and adds that folder to the
    // library folders. The runs already saved in the library folders are
    // checked once the library is read (SetLibrary).
    explicit CVT4410Doc(vt::Settings& settings);
    ~CVT4410Doc() override;

    // Empties the document: no records, no path name, title "Untitled".
    bool OnNewDocument() override;
    // Reads a record file. One that cannot be read is reported and leaves
    // records, path name, title and modified flag as they were.
    bool OnOpenDocument(const wxString& path) override;
    // Moves the default record folder to the file's folder, then writes the
    // file atomically; a failed save is reported and keeps the flag. The
    // folder of a file saved joins the library folders unless one holds it.
    bool OnSaveDocument(const wxString& path) override;
    // Writes to the document's own file when it exists and may be written,
    // else asks like Save As.
    bool Save() override;
    bool SaveAs() override;
    // "Save changes to ...?" Yes saves, No goes on, Cancel stops.
    bool OnSaveModified() override;
    // The document lives as long as the window, not as long as its views.
    void OnChangedViewList() override {}

    // Gives the document a path name and the title that goes with it.
    void NameAfter(const wxString& path, bool addToRecentFiles);

    // What the view uses.
    const vt::RecordList& Records() const override { return m_records; }
    void DeleteRecord(std::size_t index) override;
    const vt::SavedMark& SavedMarkOf(std::size_t index) const override;
    std::size_t SavedElsewhereCount() const override;
    void RemoveSavedRuns() override;
    std::size_t RunsReceived() const override { return m_received; }
    std::string FolderSkipped() const override { return m_folderSkipped; }
    // A connection to the timer opened: the runs that come from now on are
    // counted in the status bar.
    void ConnectionOpened();
    // A download's runs have all come (the timer paused or let go): the last
    // one is checked too, and they are counted once known.
    void DownloadEnded();
    // Where the library's model says each of some runs may lie; none while
    // the library is not read yet, and the marks wait for it.
    using LibraryCandidates = std::function<std::optional<vt::RunCandidates>(const vt::RecordList& runs)>;
    void SetLibrary(LibraryCandidates candidates);
    // The library's model changed: every mark is asked about again, and the
    // marks shown stay until the new ones are known. `skipped`: what the
    // library's reading passed over, as the mark's tip says it.
    void LibraryChanged(std::string skipped);

    // What a download hands over.
    std::size_t RecordCount() const override { return m_records.Count(); }
    void AppendRecord(const vt::RecordHeader& header) override;
    void AppendEntry(const vt::LapEntry& entry) override;
    std::string PathName() const override;
    void SetPathName(const std::string& path) override;
    void SetModified() override { Modify(true); }
    // Who is told the count of this connection's runs when it changes:
    // whoever shows the connection.
    void SetCountWatch(std::function<void(const std::string& count)> watch) { m_countWatch = std::move(watch); }
    // Who is told of every record file the document writes.
    void SetSaveWatch(std::function<void(const std::string& path)> watch) { m_saveWatch = std::move(watch); }

private:
    void Tell(vt::RecordHint hint) { UpdateAllViews(nullptr, &hint); }
    // Whether `path` may be written over: asks first when it holds runs
    // that the document lacks and no other record file holds.
    bool MayReplace(const wxString& path);
    // The longest a save waits for the checker's thread to say which other
    // files hold the runs it would drop.
    static constexpr std::chrono::milliseconds kGuardPatience{2000};
    void ShowTitle();
    // Every run's mark is out of date: the records or the library changed.
    void ForgetMarks(bool keepShown);
    // Asks about the runs whose marks are out of date, with the library's
    // candidates, once the library is read.
    void CheckSavedRuns();
    void OnSavedRunAnswer(wxThreadEvent& event);
    // The connection's runs counted in the status bar, once every one is
    // known and when the count changed.
    void TellCount();
    // File > Save and File > Save As reach the document through the view.
    void OnFileSave(wxCommandEvent& event);
    void OnFileSaveAs(wxCommandEvent& event);

    vt::Settings& m_settings;
    vt::RecordList m_records;
    // Runs deleted with Delete Record since the document was made or opened.
    vt::RecordList m_deleted;
    // Which runs are saved already, one mark per run: the library's model
    // names the candidates, the checker's thread confirms them against the
    // files. Marks answered for an older tag are stale.
    std::vector<vt::SavedMark> m_marks;
    std::unique_ptr<vt::SavedRunChecker> m_checker;
    LibraryCandidates m_library;
    std::uint64_t m_marksTag = 0;
    bool m_downloading = false;  // runs are coming: the last one still grows
    // The first run of this connection's, while the status bar counts them,
    // and the count it shows last.
    std::optional<std::size_t> m_countFrom;
    std::string m_countText;
    std::function<void(const std::string&)> m_countWatch;
    std::function<void(const std::string&)> m_saveWatch;
    std::size_t m_received = 0;  // runs appended since the connection opened
    std::string m_folderSkipped;

    wxDECLARE_CLASS(CVT4410Doc);
    wxDECLARE_EVENT_TABLE();
};
