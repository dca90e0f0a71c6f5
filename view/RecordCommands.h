// The commands that act on the document's records: export them, copy the
// record on show or the chart, delete the record on show, remove the runs
// saved already. Each asks its question or says its refusal here; the
// document makes the change.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include <wx/event.h>

#include "data/LabelTable.h"

class wxCommandEvent;
class wxKeyEvent;
class wxUpdateUIEvent;
class wxView;
class wxWindow;

namespace vt {

class ChartPane;
class RecordDocument;
class RecordForm;
class RecordList;
class Settings;

// An event handler, so that the toolkit lets go of its handlers when it goes
// (the frame whose key it takes may outlive it at the program's end).
class RecordCommands : public wxEvtHandler {
public:
    // The commands reach `view`, whose document they change; they act on
    // what `form` and `chart` show. Exports are offered in the settings'
    // record folder.
    RecordCommands(wxView& view, RecordForm& form, ChartPane& chart, const Settings& settings);
    RecordCommands(const RecordCommands&) = delete;
    RecordCommands& operator=(const RecordCommands&) = delete;

    // Delete is the form's key: `window` passes it on while it has the keyboard.
    void TakeDeleteKey(wxWindow& window);
    // Where the CSV exports find each run's label; until it is given they
    // find none, and write empty cells.
    void SetLabels(RunLabelLookup labels) { m_labels = std::move(labels); }

private:
    // The record on show, as text, on the clipboard; false when none is on
    // show or the clipboard refuses it.
    bool CopyRecord();
    RecordDocument* Doc() const;
    // Asks for the file, proposing the document's name with `suffix` and
    // `extension`, and writes every record to it through `write`.
    using ExportRecords = std::function<bool(const std::string& path, const RecordList& records, std::string& message)>;
    void Export(const char* suffix, const char* extension, const char* filter, const ExportRecords& write);

    void OnUpdateExport(wxUpdateUIEvent& event);
    void OnExportText(wxCommandEvent& event);
    void OnExportCsv(wxCommandEvent& event);
    void OnExportRunsCsv(wxCommandEvent& event);
    void OnCopyRecord(wxCommandEvent& event);
    void OnUpdateCopyRecord(wxUpdateUIEvent& event);
    void OnCopyChart(wxCommandEvent& event);
    void OnUpdateCopyChart(wxUpdateUIEvent& event);
    void OnDeleteRecord(wxCommandEvent& event);
    void OnUpdateDeleteRecord(wxUpdateUIEvent& event);
    void OnDeleteKey(wxKeyEvent& event);
    void OnRemoveSavedRuns(wxCommandEvent& event);
    void OnUpdateRemoveSavedRuns(wxUpdateUIEvent& event);

    wxView& m_view;
    RecordForm& m_form;
    ChartPane& m_chart;
    const Settings& m_settings;
    RunLabelLookup m_labels;
};

}  // namespace vt
