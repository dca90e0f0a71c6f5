// The record document: the list of runs, its path name, title and modified
// flag. The records are read and written by the core; this class is the
// framework's side of New, Open, Save and Save As, and what the download
// decoder needs of a document.
#pragma once

#include <wx/docview.h>

#include "data/RecordList.h"
#include "device/DownloadDecoder.h"

class CVT4410Doc : public wxDocument, public vt::DecoderDocument {
public:
    CVT4410Doc() = default;

    vt::RecordList records;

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

    // What the download decoder uses.
    std::size_t RecordCount() const override { return records.Count(); }
    vt::TimingRecord& AppendRecord() override { return records.AppendRecord(); }
    void AppendEntry(const vt::LapEntry& entry) override { records.AppendEntry(entry); }
    std::string PathName() const override;
    void SetPathName(const std::string& path) override;
    void SetModified() override { Modify(true); }

private:
    void ShowTitle();
    // File > Save and File > Save As reach the document through the view.
    void OnFileSave(wxCommandEvent& event);
    void OnFileSaveAs(wxCommandEvent& event);

    wxDECLARE_DYNAMIC_CLASS(CVT4410Doc);
    wxDECLARE_EVENT_TABLE();
};
