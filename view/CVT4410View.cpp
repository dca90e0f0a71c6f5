#include "view/CVT4410View.h"

#include <algorithm>
#include <vector>

#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/choice.h>
#include <wx/evtloop.h>
#include <wx/evtloopsrc.h>
#include <wx/cmndata.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/time.h>
#include <wx/xrc/xmlres.h>

#include "data/FileSystem.h"
#include "data/TextReport.h"
#include "resources/Strings.h"
#include "view/LapListCtrl.h"
#include "view/MessageBox.h"
#include "view/RecordBox.h"
#include "view/RecordDocument.h"
#include "view/RecordPrintout.h"
#include "view/SaveDialog.h"
#include "view/Utf8.h"

namespace {

constexpr int kPollTimerId = 0;
constexpr int kPollPeriodMs = 1;
// After a pass that brought data, and after one that found the timer with
// nothing to send.
constexpr int kStreamPollPeriodMs = 2;
constexpr int kIdlePollPeriodMs = 5;
// The least time between two drawings of the lap chart while a download
// comes in.
constexpr long kChartRedrawMs = 100;

// The form's size in dialog units, and the margin the frame keeps right of
// the lap list and below the last field, in pixels.
const wxSize kFormSize(306, 216);
constexpr int kFitMargin = 20;
// The lap chart's height when it is first shown and its least, in dialog
// units.
constexpr int kChartHeight = 120;
constexpr int kMinChartHeight = 60;

struct Column {
    const char* heading;
    int width;
};
const Column kColumns[] = {{"Lap #", 50}, {"Lap Time", 114}, {"Split Time", 114}, {"Speed", 114}};

#ifndef __WXMSW__
// Hands the device watcher's news to the view when its descriptor is readable.
// (Windows has no descriptors to watch: CVT4410View_win.cpp.)
class DeviceChangeHandler : public wxEventLoopSourceHandler {
public:
    DeviceChangeHandler(CVT4410View& view, vt::DeviceWatcher& watcher) : m_view(view), m_watcher(watcher) {}

    void OnReadWaiting() override
    {
        std::vector<vt::DeviceChange> changes;
        m_watcher.Drain(changes);
        for (const vt::DeviceChange& change : changes)
            m_view.OnDeviceChange(change);
    }
    void OnWriteWaiting() override {}
    void OnExceptionWaiting() override {}

private:
    CVT4410View& m_view;
    vt::DeviceWatcher& m_watcher;
};
#endif

}  // namespace

wxIMPLEMENT_ABSTRACT_CLASS(CRecordDocument, wxDocument);
wxIMPLEMENT_CLASS(CVT4410View, wxView);

wxBEGIN_EVENT_TABLE(CVT4410View, wxView)
    EVT_MENU(wxID_PRINT, CVT4410View::OnFilePrint)
    EVT_CHOICE(XRCID("IDC_RECORD"), CVT4410View::OnSelchangeRecord)
    EVT_TIMER(wxID_ANY, CVT4410View::OnTimer)
    EVT_UPDATE_UI(XRCID("ID_EXPORT_TEXT"), CVT4410View::OnUpdateExportText)
    EVT_MENU(XRCID("ID_EXPORT_TEXT"), CVT4410View::OnExportText)
    EVT_MENU(XRCID("IDC_DELETE_RECORD"), CVT4410View::OnDeleteRecord)
    EVT_BUTTON(XRCID("IDC_DELETE_RECORD"), CVT4410View::OnDeleteRecord)
    EVT_MENU(XRCID("ID_VIEW_CHART"), CVT4410View::OnViewChart)
    EVT_UPDATE_UI(XRCID("ID_VIEW_CHART"), CVT4410View::OnUpdateViewChart)
    EVT_MENU(XRCID("ID_COPY_CHART"), CVT4410View::OnCopyChart)
    EVT_UPDATE_UI(XRCID("ID_COPY_CHART"), CVT4410View::OnUpdateCopyChart)
wxEND_EVENT_TABLE()

namespace {

// A field keeps a text it already shows: setting it anew costs the toolkit a
// layout, and a download clears and fills the fields of every record.
void SetFieldText(wxTextCtrl* field, const wxString& text)
{
    if (field->GetValue() != text)
        field->ChangeValue(text);
}

}  // namespace

CVT4410View::CVT4410View(vt::DownloadSession& session, const std::string& defaultFolder,
                         wxPageSetupDialogData& pageSetup, bool& showChart)
    : m_session(session),
      m_defaultFolder(defaultFolder),
      m_pageSetup(pageSetup),
      m_showChart(showChart),
      m_pollTimer(this, kPollTimerId)
{
}

CVT4410View::~CVT4410View()
{
    StopPolling();
    StopWatchingDevices();
}

CRecordDocument* CVT4410View::Doc() const { return static_cast<CRecordDocument*>(GetDocument()); }

bool CVT4410View::CreateForm(wxFrame* frame)
{
    m_frame = frame;
    SetFrame(frame);
    m_form = wxXmlResource::Get()->LoadPanel(frame, "IDD_VT4410_FORM");
    if (m_form == nullptr)
        return false;
    m_form->Bind(wxEVT_DESTROY, &CVT4410View::OnDestroy, this);
    lapChart = new CLapChartCtrl(frame);
    lapChart->Show(m_showChart);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(m_form, 0);
    column->Add(lapChart, 1, wxEXPAND);
    frame->SetSizer(column, true);
    return true;
}

void CVT4410View::DoDataExchange()
{
    if (lapList != nullptr)
        return;
    deleteButton = XRCCTRL(*m_form, "IDC_DELETE_RECORD", wxButton);
    stopTimeBox = XRCCTRL(*m_form, "IDC_STOP_TIME", wxTextCtrl);
    slowestSpeedBox = XRCCTRL(*m_form, "IDC_SLOWEST_SPEED", wxTextCtrl);
    fastestTimeBox = XRCCTRL(*m_form, "IDC_FASTEST_TIME", wxTextCtrl);
    fastestSpeedBox = XRCCTRL(*m_form, "IDC_FASTEST_SPEED", wxTextCtrl);
    dateBox = XRCCTRL(*m_form, "IDC_DATE", wxTextCtrl);
    averageTimeBox = XRCCTRL(*m_form, "IDC_AVERAGE_TIME", wxTextCtrl);
    averageSpeedBox = XRCCTRL(*m_form, "IDC_AVERAGE_SPEED", wxTextCtrl);
    recordBox = XRCCTRL(*m_form, "IDC_RECORD", wxChoice);
    vt::MeasureOnlyTheShownItem(*recordBox);
    lapList = XRCCTRL(*m_form, "IDC_LAP_LIST", CLapListCtrl);
}

void CVT4410View::OnInitialUpdate()
{
    if (m_form == nullptr)
        return;
    DoDataExchange();
    // The columns are made once, before the first refresh: rows added to a
    // list without columns would lose every cell but the first.
    if (lapList->GetColumnCount() == 0) {
        for (const Column& c : kColumns)
            lapList->AppendColumn(c.heading, wxLIST_FORMAT_CENTRE, c.width);
    }
    OnUpdate(nullptr, nullptr);
    FitFrameToForm();
    // The Record box is the form's first stop, and the lap list while the
    // box is empty and takes no focus: the read-only fields would otherwise
    // take it and show a caret.
    m_form->CallAfter([box = recordBox, list = lapList] {
        if (box->GetCount() > 0)
            box->SetFocus();
        else
            list->SetFocus();
    });
    // The list scrolls right only once it has been laid out in its new size.
    lapList->CallAfter([list = lapList] {
        const long row = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
        if (row >= 0)
            list->EnsureVisible(row);
    });

    WatchDevices();
    ConnectDevice();
}

void CVT4410View::FitFrameToForm()
{
    // The frame's inside is the form: its size in dialog units, and at least
    // enough to show the lap list and the last field with a margin, however
    // tall the toolkit draws its controls. The chart, when shown, lies
    // below it and takes whatever the window gives it beyond that.
    wxSize client = m_form->ConvertDialogToPixels(kFormSize);
    const wxRect list = lapList->GetRect();
    const wxRect field = fastestSpeedBox->GetRect();
    client.x = std::max(client.x, list.GetRight() + 1 + kFitMargin);
    client.y = std::max(client.y, field.GetBottom() + 1 + kFitMargin);
    m_form->SetMinSize(client);
    m_form->SetSize(client);

    const wxSize before = m_frame->GetClientSize();
    const bool wasResizable = m_frame->GetMaxClientSize() != m_frame->GetMinClientSize();
    wxSize least = client, wanted = client;
    if (m_showChart) {
        least.y += m_form->ConvertDialogToPixels(wxSize(0, kMinChartHeight)).y;
        wanted.y += m_form->ConvertDialogToPixels(wxSize(0, kChartHeight)).y;
        // A size the user gave the window stays.
        if (wasResizable && before.x >= least.x && before.y >= least.y)
            wanted = before;
    }
    lapChart->Show(m_showChart);
#ifdef __WXMSW__
    // Windows draws a sizing border only on a window that can be resized.
    // (GTK keeps the window as it was made, and the limits below hold it.)
    long style = m_frame->GetWindowStyleFlag();
    style = m_showChart ? style | wxRESIZE_BORDER : style & ~wxRESIZE_BORDER;
    if (style != m_frame->GetWindowStyleFlag())
        m_frame->SetWindowStyleFlag(style);
#endif
    // Lowest first, so that neither limit refuses the other.
    m_frame->SetMinClientSize(wxSize(-1, -1));
    m_frame->SetMaxClientSize(m_showChart ? wxSize(-1, -1) : least);
    m_frame->SetMinClientSize(least);
    if (m_frame->GetClientSize() != wanted)
        m_frame->SetClientSize(wanted);
    m_frame->Layout();
}

void CVT4410View::ShowChart(bool show)
{
    if (show == m_showChart || m_form == nullptr)
        return;
    m_showChart = show;
    FitFrameToForm();
    if (show)
        ShowChartOf(m_shownRecord);
}

void CVT4410View::ShowChartOf(long record)
{
    if (lapChart == nullptr)
        return;
    lapChart->SetRecord(record >= 0 ? &Doc()->Records() : nullptr, record);
    ChartChanged();
}

void CVT4410View::ChartChanged()
{
    if (m_inPass)
        m_chartPending = true;
    else if (lapChart != nullptr)
        lapChart->RecordChanged();
}

void CVT4410View::ShowPendingChart(bool now)
{
    // While a download streams, the chart is drawn anew a few times a
    // second rather than after every pass: it is the window's largest
    // drawing, and the lap list already shows each entry as it comes.
    if (!m_chartPending || lapChart == nullptr)
        return;
    const wxLongLong time = wxGetLocalTimeMillis();
    if (!now && time - m_chartShownAt < kChartRedrawMs)
        return;
    lapChart->RecordChanged();
    m_chartPending = false;
    m_chartShownAt = time;
}

bool CVT4410View::CopyChart()
{
    if (lapChart == nullptr || !lapChart->IsShown())
        return false;
    const wxBitmap picture = lapChart->RenderBitmap(lapChart->GetClientSize());
    wxClipboardLocker locked;
    if (!locked)
        return false;
    return wxTheClipboard->SetData(new wxBitmapDataObject(picture));
}

void CVT4410View::OnViewChart(wxCommandEvent&) { ShowChart(!m_showChart); }

void CVT4410View::OnUpdateViewChart(wxUpdateUIEvent& event)
{
    event.Enable(m_form != nullptr);
    event.Check(m_showChart);
}

void CVT4410View::OnCopyChart(wxCommandEvent&)
{
    if (!CopyChart())
        CMessageBox(m_form, res::kCannotCopyChart, res::kWindowTitle, wxOK | wxICON_WARNING).ShowModal();
}

void CVT4410View::OnUpdateCopyChart(wxUpdateUIEvent& event) { event.Enable(m_showChart && m_shownRecord >= 0); }

void CVT4410View::OnUpdate(wxView*, wxObject* hint)
{
    const auto* change = dynamic_cast<const CRecordHint*>(hint);
    if (change == nullptr) {
        RefreshRecords();
        return;
    }
    switch (change->kind) {
    case CRecordHint::Kind::RecordAdded:
        ShowAddedRecord(change->index);
        break;
    case CRecordHint::Kind::EntryAdded:
        // Only the record on show draws its rows as they come.
        if (m_shownRecord == long(change->index))
            AddLapEntry(Doc()->Records().At(change->index).entries.back());
        break;
    case CRecordHint::Kind::RecordDeleted:
        RemoveRecord(change->index);
        break;
    case CRecordHint::Kind::LinkToClose:
        DisconnectDevice();
        break;
    case CRecordHint::Kind::StreamFailed:
        ShowMessage(change->text);
        break;
    }
}

void CVT4410View::OnChangeFilename()
{
    if (m_frame != nullptr && GetDocument() != nullptr)
        m_frame->SetTitle(GetDocument()->GetTitle() + " - " + res::kWindowTitle);
}

void CVT4410View::ClearForm()
{
    recordBox->Clear();
    m_shownRecord = -1;
    ShowChartOf(-1);
    ClearLapList();
    for (wxTextCtrl* box :
         {dateBox, averageTimeBox, fastestTimeBox, stopTimeBox, averageSpeedBox, fastestSpeedBox, slowestSpeedBox})
        SetFieldText(box, wxString());
    deleteButton->Disable();
}

void CVT4410View::RefreshRecords()
{
    if (lapList == nullptr)
        return;
    const vt::RecordList& records = Doc()->Records();
    if (records.Empty()) {
        ClearForm();
        return;
    }
    recordBox->Clear();
    for (std::size_t i = 0; i < records.Count(); ++i)
        recordBox->Append(FromUtf8(vt::RecordName(records.At(i).header, i + 1, 3)));
    recordBox->SetSelection(int(records.Count() - 1));
    ShowSelectedRecord();
}

void CVT4410View::ShowSelectedRecord()
{
    const int selected = recordBox->GetSelection();
    if (selected == wxNOT_FOUND)
        return;
    m_shownRecord = selected;
    ShowChartOf(selected);
    ClearLapList();
    for (wxTextCtrl* box : {averageTimeBox, fastestTimeBox, averageSpeedBox, fastestSpeedBox})
        SetFieldText(box, wxString());

    const vt::RecordList& records = Doc()->Records();
    if (std::size_t(selected) < records.Count()) {
        const vt::TimingRecord& record = records.At(std::size_t(selected));
        SetFieldText(dateBox, FromUtf8(vt::DateText(record.header)));
        // The rows first, the control once: the last row written ends up
        // selected, as if the entries had come one by one.
        long lastWritten = -1;
        for (const vt::LapEntry& entry : record.entries) {
            const long row = ApplyLapEntry(entry);
            if (row >= 0)
                lastWritten = row;
        }
        lapList->ShowRows(-1);
        lapList->Refresh();
        if (lastWritten >= 0)
            SelectRow(lastWritten);
        deleteButton->Enable();
    } else {
        // Also when the box and the document disagree: show nothing rather
        // than a record that is not there.
        SetFieldText(dateBox, wxString());
        deleteButton->Disable();
    }
    deleteButton->Refresh();
    deleteButton->Update();
}

void CVT4410View::SelectRow(long row)
{
    constexpr long state = wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED;
    lapList->SetItemState(row, state, state);
    lapList->EnsureVisible(row);
}

long CVT4410View::ApplyLapEntry(const vt::LapEntry& entry)
{
    const vt::LapListChange change = m_rows.Add(entry);
    if (change.action == vt::LapListChange::Action::SetField) {
        wxTextCtrl* field = nullptr;
        switch (change.field) {
        case vt::StatisticsField::AverageTime: field = averageTimeBox; break;
        case vt::StatisticsField::FastestTime: field = fastestTimeBox; break;
        case vt::StatisticsField::AverageSpeed: field = averageSpeedBox; break;
        case vt::StatisticsField::FastestSpeed: field = fastestSpeedBox; break;
        }
        SetFieldText(field, FromUtf8(change.text));
        return -1;
    }
    return lapList->Apply(change);
}

void CVT4410View::AddLapEntry(const vt::LapEntry& entry)
{
    if (lapList == nullptr)
        return;
    // The chart draws from the document, so it needs no more than the news.
    ChartChanged();
    const long row = ApplyLapEntry(entry);
    if (row < 0)
        return;
    m_pendingRow = row;
    if (!m_inPass)
        ShowPendingRow();
}

void CVT4410View::ClearLapList()
{
    lapList->ClearRows();
    m_rows.Reset();
    m_pendingRow = -1;
}

void CVT4410View::ShowPendingRow()
{
    ShowPendingChart(!m_polling);
    if (m_pendingRow < 0 || lapList == nullptr)
        return;
    lapList->ShowRows(m_pendingRow);
    SelectRow(m_pendingRow);
    m_pendingRow = -1;
}

// Print, Quick Print and Ctrl+P do nothing: the records are only previewed.
void CVT4410View::OnFilePrint(wxCommandEvent&) {}

wxPrintout* CVT4410View::OnCreatePrintout()
{
    return new CRecordPrintout(Doc()->Records(), GetDocument()->GetUserReadableName(), m_pageSetup);
}

void CVT4410View::OnSelchangeRecord(wxCommandEvent&) { ShowSelectedRecord(); }

void CVT4410View::OnUpdateExportText(wxUpdateUIEvent& event) { event.Enable(!Doc()->Records().Empty()); }

void CVT4410View::OnExportText(wxCommandEvent&)
{
    const wxString proposed = FromUtf8(vt::ProposedReportName(Doc()->PathName()));
    wxString path;
    if (!AskSaveFileName(m_form, proposed, FromUtf8(m_defaultFolder), res::kTextFilter,
                         res::kTextExtension, path))
        return;
    std::string reason;
    if (!vt::ExportText(ToUtf8(path), Doc()->Records(), reason)) {
        CMessageBox box(m_form, res::kCannotOpenForWriting, wxFileName(path).GetFullName(),
                            wxOK | wxICON_WARNING);
        box.SetExtendedMessage(FromUtf8(reason));  // the system's reason, below the fixed text
        box.ShowModal();
    }
}

void CVT4410View::OnDeleteRecord(wxCommandEvent&)
{
    const int selected = recordBox->GetSelection();
    if (selected == wxNOT_FOUND || std::size_t(selected) >= Doc()->Records().Count())
        return;
    CMessageBox ask(m_form, wxString::Format(res::kDeleteRecordQuestion, recordBox->GetString(selected)),
                    res::kWindowTitle, wxYES_NO | wxICON_WARNING);
    if (ask.ShowModal() != wxID_YES)
        return;
    Doc()->DeleteRecord(std::size_t(selected));
}

void CVT4410View::RemoveRecord(std::size_t index)
{
    if (recordBox == nullptr || index >= recordBox->GetCount())
        return;
    recordBox->Delete(unsigned(index));
    if (recordBox->GetCount() > 0) {
        recordBox->SetSelection(std::min(int(index), int(recordBox->GetCount()) - 1));
        ShowSelectedRecord();
    }
    if (Doc()->Records().Empty())
        ClearForm();
}

bool CVT4410View::ConnectDevice()
{
    if (!m_session.Connect()) {
        // Opening closes first, so a link that was open is closed now: the
        // timer and the status must say so.
        if (IsPolling()) {
            StopPolling();
            ShowConnectionStatus();
        }
        return false;
    }
    ShowConnectionStatus();
    if (!m_frame->IsShown() || m_frame->IsIconized()) {
        m_frame->Show();
        m_frame->Iconize(false);
    }
    m_frame->Raise();
    StartPolling();
    return true;
}

void CVT4410View::DisconnectDevice()
{
    StopPolling();
    ShowPendingChart(true);
    m_session.Disconnect();
    if (m_frame != nullptr) {
        ShowConnectionStatus();
        // A system that cannot read the timer at all says why, not just
        // "Disconnected!".
        if (const std::string& problem = m_session.Link().Problem(); !problem.empty())
            m_frame->SetStatusText(FromUtf8(problem), 0);
    }
}

void CVT4410View::ShowConnectionStatus()
{
    if (m_frame != nullptr && m_frame->GetStatusBar() != nullptr)
        m_frame->SetStatusText(IsConnected() ? res::IDS_CONNECTED : res::AFX_IDS_IDLEMESSAGE, 0);
}

bool CVT4410View::OnDeviceChange(const vt::DeviceChange& change)
{
    switch (vt::ActionFor(change, m_session.Link().OpenPath())) {
    case vt::DeviceAction::Connect:
        ConnectDevice();
        break;
    case vt::DeviceAction::Disconnect:
        DisconnectDevice();
        break;
    case vt::DeviceAction::None:
        break;
    }
    return true;
}

void CVT4410View::SetDeviceWatcher(vt::DeviceWatcher* watcher)
{
    StopWatchingDevices();
    m_watcher = watcher;
    if (m_form != nullptr && lapList != nullptr)
        WatchDevices();
}

#ifndef __WXMSW__
void CVT4410View::WatchDevices()
{
    if (deviceNotify != nullptr)
        return;
    if (m_watcher == nullptr || m_watcher->FileDescriptor() < 0)
        return;
    m_deviceHandler = std::make_unique<DeviceChangeHandler>(*this, *m_watcher);
    deviceNotify = wxEventLoopBase::AddSourceForFD(m_watcher->FileDescriptor(), m_deviceHandler.get(),
                                                   wxEVENT_SOURCE_INPUT);
}

void CVT4410View::StopWatchingDevices()
{
    delete deviceNotify;
    deviceNotify = nullptr;
    m_deviceHandler.reset();
}
#endif

void CVT4410View::OnDestroy(wxWindowDestroyEvent& event)
{
    if (event.GetEventObject() == m_form) {
        StopWatchingDevices();
        StopPolling();
        m_form = nullptr;
        deleteButton = nullptr;
        stopTimeBox = slowestSpeedBox = fastestTimeBox = fastestSpeedBox = nullptr;
        dateBox = averageTimeBox = averageSpeedBox = nullptr;
        recordBox = nullptr;
        lapList = nullptr;
        lapChart = nullptr;
        m_frame = nullptr;
    }
    event.Skip();
}

void CVT4410View::OnTimer(wxTimerEvent& event)
{
    if (event.GetId() == kPollTimerId)
        RunPass();
    event.Skip();
}

void CVT4410View::RunPass()
{
    // The pass hands what it decodes to the document, which tells this
    // view; the lap list and the chart catch up once, at the pass's end.
    m_inPass = true;
    const auto result = m_session.Pass(*Doc());
    m_inPass = false;
    ShowPendingRow();
    if (!m_polling || m_form == nullptr)
        return;  // the pass closed the link
    // The next tick is counted from the end of this pass. A periodic tick
    // would be due again whenever a pass ends, and GTK serves a due timer
    // before it draws: the window would show nothing while the timer is
    // connected. The pause lets the window draw what came.
    m_pollTimer.StartOnce(result == vt::DownloadDecoder::PassResult::Decoded ? kStreamPollPeriodMs
                                                                              : kIdlePollPeriodMs);
}

void CVT4410View::StartPolling()
{
    m_polling = true;
    m_pollTimer.StartOnce(kPollPeriodMs);
}

void CVT4410View::StopPolling()
{
    m_polling = false;
    m_pollTimer.Stop();
}

void CVT4410View::ShowAddedRecord(std::size_t index)
{
    if (recordBox == nullptr)
        return;
    const vt::RecordHeader& header = Doc()->Records().At(index).header;
    recordBox->Append(FromUtf8(vt::RecordName(header, index + 1, 4)));
    recordBox->SetSelection(int(index));
    m_shownRecord = long(index);
    ShowChartOf(m_shownRecord);
    SetFieldText(dateBox, FromUtf8(vt::DateText(header)));
    for (wxTextCtrl* box : {averageTimeBox, fastestTimeBox, averageSpeedBox, fastestSpeedBox})
        SetFieldText(box, wxString());
    ClearLapList();
}

void CVT4410View::ShowMessage(const std::string& text)
{
    ShowPendingRow();  // what arrived is on screen while the box waits
    ShowPendingChart(true);
    CMessageBox box(m_form, FromUtf8(text), res::kDownloadCaption, wxOK | wxICON_WARNING);
    box.ShowModal();
}
