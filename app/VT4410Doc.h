// The record document: the list of runs, its path name, title and modified
// flag. The records are read and written by the core; this class is the
// framework's side of New, Open, Save and Save As, and the side a download
// writes to. Every change is told to the views as an update hint.
#pragma once

#include <string>

#include "data/RecordList.h"
#include "data/Settings.h"
#include "view/RecordDocument.h"

class CVT4410Doc : public vt::RecordDocument {
public:
    // The save dialog opens in the settings' record folder, and a save
    // moves it to the saved file's folder.
    explicit CVT4410Doc(vt::Settings& settings) : m_settings(settings) {}

    // Empties the document: no records, no path name, title "Untitled".
    bool OnNewDocument() override;
    // Reads a record file. One that cannot be read is reported and leaves
    // records, path name, title and modified flag as they were.
    bool OnOpenDocument(const wxString& path) override;
    // Moves the default record folder to the file's folder, then writes the
    // file atomically; a failed save is reported and keeps the flag.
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

    // What a download hands over.
    std::size_t RecordCount() const override { return m_records.Count(); }
    void AppendRecord(const vt::RecordHeader& header) override;
    void AppendEntry(const vt::LapEntry& entry) override;
    std::string PathName() const override;
    void SetPathName(const std::string& path) override;
    void SetModified() override { Modify(true); }
    // Why a download ended ("Data corrupted", "Buffer full"), once the timer
    // was let go: caption "Download", warning icon, OK only.
    void ReportStreamFailure(const std::string& text);

private:
    void Tell(vt::RecordHint hint) { UpdateAllViews(nullptr, &hint); }
    void ShowTitle();
    // File > Save and File > Save As reach the document through the view.
    void OnFileSave(wxCommandEvent& event);
    void OnFileSaveAs(wxCommandEvent& event);

    vt::Settings& m_settings;
    vt::RecordList m_records;

    wxDECLARE_CLASS(CVT4410Doc);
    wxDECLARE_EVENT_TABLE();
};
