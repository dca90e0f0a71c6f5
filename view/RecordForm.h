// The form: the Record box, the date, the statistics fields, the lap list
// and the mark that says whether the run is saved. It shows one record of
// the document at a time, the record on show, and is the one place that
// knows which record that is.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include <wx/arrstr.h>
#include <wx/event.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

#include "data/LapList.h"
#include "data/TimingRecord.h"
#include "view/DownloadScreen.h"

class wxButton;
class wxPanel;
class wxStaticText;
class wxTextCtrl;
class wxView;
class wxWindow;
class wxWindowDestroyEvent;

namespace vt {

class LapListCtrl;
class RecordBox;
class RecordDocument;

// An event handler, so that the toolkit lets go of its handlers when it goes
// (the window may outlive it at the program's end).
class RecordForm : public wxEvtHandler, public DownloadScreen {
public:
    // The form shows the document of `view`.
    explicit RecordForm(const wxView& view);
    RecordForm(const RecordForm&) = delete;
    RecordForm& operator=(const RecordForm&) = delete;

    // Makes the form from its template inside `parent`; false when the
    // template is missing.
    bool Create(wxWindow* parent);
    wxPanel* Panel() const { return m_panel; }
    // Finds the controls and gives the lap list its columns, once; false
    // while there is no form.
    bool Prepare();

    // What the document's changes do to the form.
    void ShowAll();
    void ShowAdded(std::size_t index, const RecordHeader& header);
    // Only the record on show draws its rows as they come: false when
    // `index` is another.
    bool AddEntry(std::size_t index, const LapEntry& entry);
    // False when the form did not show `index`.
    bool RemoveRecord(std::size_t index);
    void ShowSavedMark();
    // The record the user chose in the Record box.
    void ShowChosenRecord();
    // Chooses record `index` in the Record box and shows it; false when the
    // box has no such record.
    bool Choose(std::size_t index);

    // The record on show (-1: none), also while a download's slice has not
    // yet put its name in the Record box.
    long RecordOnShow() const { return m_laps.Record(); }
    // Whether a record is on show that the Record box names and the document
    // holds: what Delete, Copy and Compare act on.
    bool HasRecordOnShow() const;
    // The name the Record box gives record `index` ("MCH-0003").
    wxString NameOf(std::size_t index) const;
    // The record on show as the form shows it: tab-separated cells, lines
    // ending as the platform's text does.
    wxString RecordText() const;
    // The same as an HTML table whose times and speeds are numbers.
    std::string RecordHtml() const;

    // The keyboard's place on the form: the Record box, or the lap list
    // while the box is empty. Never a read-only field.
    void Focus();
    // The size the window's inside gives the form: its template's, and at
    // least enough for the lap list and the last field with a margin,
    // however tall the toolkit draws its controls.
    wxSize FittingSize() const;
    // Lays the form out in `size` (the panel's): beyond FittingSize the lap
    // list grows, its columns widening with it, and what lies below it moves
    // down; everything else keeps its size and place.
    void Arrange(const wxSize& size);

    // DownloadScreen.
    void SliceBegins() override;
    void SliceEnds() override;
    void DownloadFailed(const std::string& text) override;

    // The controls, for the tests that look at what the form shows (null
    // before the first Prepare; the hidden fields, until the first idle time
    // after it).
    struct Controls {
        RecordBox* recordBox = nullptr;
        wxTextCtrl* date = nullptr;
        LapListCtrl* lapList = nullptr;
        wxTextCtrl* averageTime = nullptr;
        wxTextCtrl* fastestTime = nullptr;
        wxTextCtrl* stopTime = nullptr;
        wxTextCtrl* averageSpeed = nullptr;
        wxTextCtrl* fastestSpeed = nullptr;
        wxTextCtrl* slowestSpeed = nullptr;
        wxStaticText* savedMark = nullptr;
        wxButton* deleteButton = nullptr;
    };
    const Controls& ControlsForTests() const { return m_c; }

private:
    RecordDocument* Doc() const;
    // The fields the form hides at start (Stop Time, Slowest Speed), made
    // once the window is on screen.
    void MakeHiddenFields();
    void Clear();
    // The entry's change to the rows or a field; true when it wrote a row.
    bool ApplyLapEntry(const LapEntry& entry);
    // An empty lap list for the rows of `record` (-1: none).
    void ClearLapList(long record);
    // Brings the lap list's control up to its rows and selects the last row
    // written; during a slice only once, at its end.
    void ShowPendingRow();
    void SelectRow(long row);
    // Delete Record is enabled exactly while a record is on show.
    void ShowDeleteButton();
    void OnDestroy(wxWindowDestroyEvent& event);
    void OnSize(wxSizeEvent& event);

    const wxView& m_view;
    wxPanel* m_panel = nullptr;
    Controls m_c;
    // The lap list's rows and fields, and whose they are: the list control
    // draws from them, and a download's entry never reads the widget back.
    LapList m_laps;
    bool m_inSlice = false;
    // What a slice changed, for the controls to catch up once at its end:
    // names for the Record box (a native box pays for every insertion), and
    // a lap list emptied by a new record.
    wxArrayString m_pendingNames;
    bool m_listEmptied = false;
    bool m_rowPending = false;  // a row written is still to be shown and selected
    // The lap list's place and the controls below it, as the template puts
    // them: the form grows from these.
    wxRect m_listPlace;
    std::vector<std::pair<wxWindow*, wxPoint>> m_below;
};

}  // namespace vt
