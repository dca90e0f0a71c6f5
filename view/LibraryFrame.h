// The Library window: every run of the library folders in one table, newest
// first, with a search box above it. It draws the library's model and asks
// its owner to act (open a run, compare two); it reads no folder itself.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include <wx/frame.h>
#include <wx/listctrl.h>

class wxButton;
class wxListEvent;
class wxSearchCtrl;
class wxStaticText;

namespace vt {

class LibraryModel;

// What the window asks of whoever owns the library.
class LibraryActions {
public:
    virtual ~LibraryActions() = default;
    // Shows run `index` (from 0) of the record file `path` in the main window.
    virtual void OpenRun(const std::string& path, std::size_t index) = 0;
    // The same, comparing it with run `otherIndex` of `otherPath`.
    virtual void CompareRuns(const std::string& path, std::size_t index, const std::string& otherPath,
                             std::size_t otherIndex) = 0;
    // Where Export... first offers to write (the record folder).
    virtual std::string ExportFolder() const = 0;
    // "Folders...": the library folders, to change.
    virtual void ManageFolders() = 0;
};

// The table: a list control that asks the model for the cells in sight.
class LibraryList : public wxListCtrl {
public:
    LibraryList(wxWindow* parent, const LibraryModel& model);

protected:
    wxString OnGetItemText(long item, long column) const override;

private:
    const LibraryModel& m_model;
};

class LibraryFrame : public wxFrame {
public:
    LibraryFrame(wxWindow* parent, LibraryModel& model, LibraryActions& actions);
    ~LibraryFrame() override;

    // The model's rows changed: the table, the count and the sort mark catch up.
    void ModelChanged();
    // How far the first reading is ("Reading 312 of 1,000 files…"); empty
    // once it is done.
    void ShowProgress(const std::string& line);
    // What the reading passed over ("2 files skipped"), and which files.
    void ShowSkipped(const std::string& line, const std::string& names);
    // Comes to the front with the search box holding the keyboard.
    void Present();

    LibraryList* Table() const { return m_list; }
    wxSearchCtrl* SearchBox() const { return m_search; }
    wxStaticText* CountLine() const { return m_count; }
    wxStaticText* ProgressLine() const { return m_progress; }
    wxButton* ExportButton() const { return m_export; }
    wxButton* CompareButton() const { return m_compare; }
    wxButton* FoldersButton() const { return m_folders; }

private:
    void OnSearch(wxCommandEvent& event);
    void OnKey(wxKeyEvent& event);
    void OnTableChar(wxKeyEvent& event);
    void OnColumnClick(wxListEvent& event);
    void OnActivated(wxListEvent& event);
    void OnCompare(wxCommandEvent& event);
    void OnUpdateCompare(wxUpdateUIEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnExport(wxCommandEvent& event);
    // The selected rows, first to last.
    std::vector<long> Selected() const;
    void ShowHeadings();

    LibraryModel& m_model;
    LibraryActions& m_actions;
    wxSearchCtrl* m_search = nullptr;
    wxStaticText* m_count = nullptr;
    LibraryList* m_list = nullptr;
    wxStaticText* m_progress = nullptr;
    wxStaticText* m_skipped = nullptr;
    wxButton* m_compare = nullptr;
    wxButton* m_export = nullptr;
    wxButton* m_folders = nullptr;
    long m_tipRow = -1;  // the row whose files the tooltip names
    // Type-ahead: what was typed into the table, and when last.
    wxString m_typed;
    std::chrono::steady_clock::time_point m_typedAt;
};

}  // namespace vt
