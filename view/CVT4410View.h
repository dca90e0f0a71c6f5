// The record view: the form inside the main window, with the lap chart
// below it. It draws its document's records, one at a time, from the
// document alone, and forwards the user's commands (choose, delete, export)
// to the document. A download's news comes as the document's update hints.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include <wx/arrstr.h>
#include <wx/docview.h>

#include "data/Settings.h"
#include "view/LapChartCtrl.h"
#include "view/LapListCtrl.h"
#include "view/RecordBox.h"

class wxButton;
class wxFrame;
class wxPageSetupDialogData;
class wxPanel;
class wxStaticText;
class wxTextCtrl;
namespace vt { class RecordDocument; }

class CVT4410View : public wxView {
public:
    // What the view works with, handed over by whoever puts the program
    // together: the settings (the export dialog opens in the record folder,
    // which moves after saves) and the page set-up of the printed pages.
    CVT4410View(const vt::Settings& settings, wxPageSetupDialogData& pageSetup);
    ~CVT4410View() override;

    // Builds the form and the lap chart below it inside the frame, the
    // chart shown or not; false when the template is missing.
    bool CreateForm(wxFrame* frame, bool showChart);
    wxPanel* GetForm() const { return m_form; }

    void OnDraw(wxDC*) override {}
    // The printed records, for the print preview.
    wxPrintout* OnCreatePrintout() override;
    // A vt::RecordHint says what changed; without one everything is drawn anew.
    void OnUpdate(wxView* sender, wxObject* hint) override;
    bool OnClose(bool) override { return true; }
    // The caption: the document's title and "Velotrak".
    void OnChangeFilename() override;

    // Runs when the window is made and after every New and Open.
    void OnInitialUpdate();
    void RefreshRecords();
    void ShowSelectedRecord();

    // A download's news comes in slices: between these the lap list and the
    // chart only collect what changed, and the list shows it at the end.
    void BeginNews();
    void EndNews();
    // Whether the chart's record changed since it was last drawn; the
    // download decides when it is drawn again.
    bool ChartPending() const { return m_chartPending; }
    void DrawPendingChart();

    // The form's controls, bound at the first initial update (null before).
    wxButton* DeleteButton() const { return m_deleteButton; }
    wxTextCtrl* StopTimeBox() const { return m_stopTimeBox; }
    wxTextCtrl* SlowestSpeedBox() const { return m_slowestSpeedBox; }
    wxTextCtrl* FastestTimeBox() const { return m_fastestTimeBox; }
    wxTextCtrl* FastestSpeedBox() const { return m_fastestSpeedBox; }
    wxTextCtrl* DateBox() const { return m_dateBox; }
    wxTextCtrl* AverageTimeBox() const { return m_averageTimeBox; }
    wxTextCtrl* AverageSpeedBox() const { return m_averageSpeedBox; }
    vt::RecordBox* RecordBox() const { return m_recordBox; }
    vt::LapListCtrl* LapList() const { return m_lapList; }
    vt::LapChartCtrl* LapChart() const { return m_lapChart; }
    // The chart compares the record on show with `run` of this document
    // (`index`), or of a file (-1), named `name` ("MCH-0003").
    void Compare(const vt::TimingRecord& run, long index, const wxString& name);
    // The name the Record box gives record `index`.
    wxString NameOf(std::size_t index) const;
    // The line beside the Record box that says whether the run is saved.
    wxStaticText* SavedMark() const { return m_savedMark; }

    // What the timer's link is now, for what an empty window says.
    enum class TimerLink { Disconnected, Reading, Idle };
    void ShowLink(TimerLink link);

    // Shows or hides the lap chart (the frame fits itself around it).
    void ShowChart(bool show);
    bool IsChartShown() const { return m_chartShown; }
    // The chart, as a picture, on the clipboard; false when it cannot be put there.
    bool CopyChart();
    // The record on show, as text, on the clipboard; false when none is on
    // show or the clipboard refuses it.
    bool CopyRecord();

private:
    vt::RecordDocument* Doc() const;
    void DoDataExchange();
    // What a download's hints change in the form.
    void ShowAddedRecord(std::size_t index);
    void AddLapEntry(const vt::LapEntry& entry);
    // The entry's change to the rows or a field; true when it wrote a row.
    bool ApplyLapEntry(const vt::LapEntry& entry);
    // An empty lap list for the rows of `record` (-1: none).
    void ClearLapList(long record);
    // Brings the lap list's control up to its rows and selects the last row
    // written; during a slice of news only once, at its end.
    void ShowPendingRow();
    void RemoveRecord(std::size_t index);
    void ShowMessage(const std::string& text);
    // The mark of the record on show: the file that holds it, "New run", or
    // that it is still being checked.
    void ShowSavedMark();
    // What an empty window says: how runs come in, by the link's state and
    // whether runs of this connection were taken out.
    void ShowPrompt();
    // The chart follows the record the form shows (-1: none).
    void ShowChartOf(long record);
    // The chart's record changed: drawn now, or when the download says.
    void ChartChanged();
    void ClearForm();
    void SelectRow(long row);
    // The keyboard's place on the form: the Record box, or the lap list
    // while the box is empty. Never a read-only field.
    void FocusForm();

    void OnFilePrint(wxCommandEvent& event);
    void OnSelchangeRecord(wxCommandEvent& event);
    void OnUpdateExport(wxUpdateUIEvent& event);
    void OnExportText(wxCommandEvent& event);
    void OnExportCsv(wxCommandEvent& event);
    void OnExportRunsCsv(wxCommandEvent& event);
    // Asks for the file, proposing the document's name with `suffix` and
    // `extension`, and writes every record to it through `write`.
    using ExportRecords = bool (*)(const std::string& path, const vt::RecordList& records, std::string& message);
    void Export(const char* suffix, const char* extension, const char* filter, ExportRecords write);
    // The record on show as the form shows it: tab-separated cells, lines
    // ending as the platform's text does.
    wxString RecordText() const;
    // The same as an HTML table whose times and speeds are numbers.
    std::string RecordHtml() const;
    bool HasRecordOnShow() const;
    void OnDeleteRecord(wxCommandEvent& event);
    void OnUpdateDeleteRecord(wxUpdateUIEvent& event);
    void OnDeleteKey(wxKeyEvent& event);
    // Delete Record is enabled exactly while a record is on show.
    void ShowDeleteButton();
    void OnDestroy(wxWindowDestroyEvent& event);
    void OnCopyChart(wxCommandEvent& event);
    void OnUpdateCopyChart(wxUpdateUIEvent& event);
    void OnCompareWith(wxCommandEvent& event);
    void OnUpdateCompareWith(wxUpdateUIEvent& event);
    void OnStopComparing(wxCommandEvent& event);
    void OnUpdateStopComparing(wxUpdateUIEvent& event);
    // A run of a record file the user picks, to compare with.
    void CompareWithFile();
    void StopComparing();
    // After the document changed as a whole: the compared run of the
    // document is found again, or comparing ends.
    void FollowComparedRun();
    void OnCopyRecord(wxCommandEvent& event);
    void OnUpdateCopyRecord(wxUpdateUIEvent& event);
    void OnRemoveSavedRuns(wxCommandEvent& event);
    void OnUpdateRemoveSavedRuns(wxUpdateUIEvent& event);

    // The form's controls.
    wxButton* m_deleteButton = nullptr;
    wxTextCtrl* m_stopTimeBox = nullptr;
    wxTextCtrl* m_slowestSpeedBox = nullptr;
    wxTextCtrl* m_fastestTimeBox = nullptr;
    wxTextCtrl* m_fastestSpeedBox = nullptr;
    wxTextCtrl* m_dateBox = nullptr;
    wxTextCtrl* m_averageTimeBox = nullptr;
    wxTextCtrl* m_averageSpeedBox = nullptr;
    vt::RecordBox* m_recordBox = nullptr;
    vt::LapListCtrl* m_lapList = nullptr;
    wxStaticText* m_savedMark = nullptr;
    vt::LapChartCtrl* m_lapChart = nullptr;
    const vt::Settings& m_settings;
    wxPageSetupDialogData& m_pageSetup;
    bool m_chartShown = true;
    TimerLink m_link = TimerLink::Disconnected;
    wxFrame* m_frame = nullptr;
    wxPanel* m_form = nullptr;
    // The lap list's rows and fields, and whose they are: the list control
    // draws from them, and a download's entry never reads the widget back.
    vt::LapList m_laps;
    bool m_inNews = false;
    // What a slice of news changed, for the controls to catch up once at its
    // end: names for the Record box (a native box pays for every insertion),
    // and a lap list emptied by a new record.
    wxArrayString m_pendingNames;
    bool m_listEmptied = false;
    bool m_rowPending = false;  // a row written is still to be shown and selected
    bool m_chartPending = false;  // the shown record changed during news
    // The document's record the chart compares with (-1: a run of a file,
    // or none); it follows deletions.
    long m_comparedIndex = -1;

    wxDECLARE_CLASS(CVT4410View);
    wxDECLARE_EVENT_TABLE();
};
