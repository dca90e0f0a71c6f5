// The lap chart below the form: shown or hidden, drawing the record on
// show, comparing it with another run, and saying what an empty window is
// waiting for. Its commands (Compare With..., Stop Comparing) are its own.
#pragma once

#include <cstddef>

#include <wx/event.h>
#include <wx/string.h>

#include "data/TimingRecord.h"
#include "view/DownloadScreen.h"

class wxCommandEvent;
class wxUpdateUIEvent;
class wxView;
class wxWindow;
class wxWindowDestroyEvent;

namespace vt {

class LapChartCtrl;
class RecordDocument;
class RecordForm;
class Settings;

// An event handler, so that the toolkit lets go of its handlers when it goes.
class ChartPane : public wxEvtHandler, public DownloadScreen {
public:
    // The pane draws the record `form` shows, of the document of `view`,
    // whose commands it takes; a file to compare with is looked for in the
    // settings' record folder.
    ChartPane(wxView& view, const RecordForm& form, const Settings& settings);
    ChartPane(const ChartPane&) = delete;
    ChartPane& operator=(const ChartPane&) = delete;

    // Makes the chart inside `parent`, shown or not.
    LapChartCtrl* Create(wxWindow* parent, bool shown);
    LapChartCtrl* Control() const { return m_control; }

    // The chart shown is the chart's own state; the caller fits the window
    // around it.
    void Show(bool show);
    bool IsShown() const;

    // What the document's changes do to the chart.
    void ShowAll();
    // The chart follows the record the form shows (-1: none).
    void ShowRecord(long record);
    // No record on show: what the empty window is waiting for.
    void ShowNone();
    // The record on show changed: drawn now, or when a download says.
    void RecordChanged();
    // Run `index` of the document is gone: so is a comparison with it, and
    // later runs move up.
    void RunDeleted(std::size_t index);
    void StopComparing();

    // Compares the record on show with `run` of this document (`index`), or
    // of a file (-1), named `name` ("MCH-0003").
    void Compare(const TimingRecord& run, long index, const wxString& name);

    // The chart, as a picture, on the clipboard; false when it cannot be put there.
    bool CopyToClipboard();

    // DownloadScreen.
    void SliceBegins() override { m_inSlice = true; }
    void SliceEnds() override { m_inSlice = false; }
    void ChartDue() override;
    void LinkChanged(TimerLink link, const std::string& problem) override;

private:
    RecordDocument* Doc() const;
    // What an empty window says: how runs come in, by the link's state and
    // whether runs of this connection were taken out.
    void ShowPrompt();
    // A run of a record file the user picks, to compare with.
    void CompareWithFile();
    // After the document changed as a whole: the compared run of the
    // document is found again, or comparing ends.
    void FollowComparedRun();
    void OnCompareWith(wxCommandEvent& event);
    void OnUpdateCompareWith(wxUpdateUIEvent& event);
    void OnStopComparing(wxCommandEvent& event);
    void OnUpdateStopComparing(wxUpdateUIEvent& event);
    void OnDestroy(wxWindowDestroyEvent& event);

    wxView& m_view;
    const RecordForm& m_form;
    const Settings& m_settings;
    LapChartCtrl* m_control = nullptr;
    TimerLink m_link = TimerLink::Disconnected;
    bool m_inSlice = false;
    bool m_pending = false;  // the record changed during a slice: drawn when due
    // The document's record the chart compares with (-1: a run of a file,
    // or none); it follows deletions.
    long m_comparedIndex = -1;
};

}  // namespace vt
