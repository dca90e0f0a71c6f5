#include "view/CVT4410View.h"

#include <algorithm>
#include <vector>

#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/cmndata.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/textfile.h>
#include <wx/xrc/xmlres.h>

#include "data/FileSystem.h"
#include "data/RecordFile.h"
#include "data/SavedMark.h"
#include "data/CsvReport.h"
#include "data/RecordHtml.h"
#include "data/TextReport.h"
#include "resources/Strings.h"
#include "view/HtmlDataObject.h"
#include "view/LapListCtrl.h"
#include "view/MessageDialog.h"
#include "view/RecordBox.h"
#include "view/RecordDocument.h"
#include "view/RecordPrintout.h"
#include "view/RunChoiceDialog.h"
#include "view/SaveDialog.h"
#include "view/Utf8.h"

namespace {

// The lap list's columns' widths, in the order of their headings.
constexpr int kColumnWidths[vt::kLapColumnCount] = {50, 114, 114, 114};

}  // namespace

wxIMPLEMENT_ABSTRACT_CLASS(vt::RecordDocument, wxDocument);
wxIMPLEMENT_CLASS(CVT4410View, wxView);

wxBEGIN_EVENT_TABLE(CVT4410View, wxView)
    EVT_MENU(wxID_PRINT, CVT4410View::OnFilePrint)
    EVT_COMBOBOX(XRCID("IDC_RECORD"), CVT4410View::OnSelchangeRecord)
    EVT_UPDATE_UI(XRCID("ID_EXPORT_TEXT"), CVT4410View::OnUpdateExport)
    EVT_MENU(XRCID("ID_EXPORT_TEXT"), CVT4410View::OnExportText)
    EVT_UPDATE_UI(XRCID("ID_EXPORT_CSV"), CVT4410View::OnUpdateExport)
    EVT_MENU(XRCID("ID_EXPORT_CSV"), CVT4410View::OnExportCsv)
    EVT_UPDATE_UI(XRCID("ID_EXPORT_RUNS_CSV"), CVT4410View::OnUpdateExport)
    EVT_MENU(XRCID("ID_EXPORT_RUNS_CSV"), CVT4410View::OnExportRunsCsv)
    EVT_MENU(XRCID("IDC_DELETE_RECORD"), CVT4410View::OnDeleteRecord)
    EVT_BUTTON(XRCID("IDC_DELETE_RECORD"), CVT4410View::OnDeleteRecord)
    EVT_UPDATE_UI(XRCID("IDC_DELETE_RECORD"), CVT4410View::OnUpdateDeleteRecord)
    EVT_MENU(XRCID("ID_COPY_CHART"), CVT4410View::OnCopyChart)
    EVT_UPDATE_UI(XRCID("ID_COPY_CHART"), CVT4410View::OnUpdateCopyChart)
    EVT_MENU(XRCID("ID_COMPARE_WITH"), CVT4410View::OnCompareWith)
    EVT_UPDATE_UI(XRCID("ID_COMPARE_WITH"), CVT4410View::OnUpdateCompareWith)
    EVT_MENU(XRCID("ID_STOP_COMPARING"), CVT4410View::OnStopComparing)
    EVT_UPDATE_UI(XRCID("ID_STOP_COMPARING"), CVT4410View::OnUpdateStopComparing)
    EVT_MENU(XRCID("ID_COPY_RECORD"), CVT4410View::OnCopyRecord)
    EVT_UPDATE_UI(XRCID("ID_COPY_RECORD"), CVT4410View::OnUpdateCopyRecord)
    EVT_MENU(XRCID("ID_REMOVE_SAVED_RUNS"), CVT4410View::OnRemoveSavedRuns)
    EVT_UPDATE_UI(XRCID("ID_REMOVE_SAVED_RUNS"), CVT4410View::OnUpdateRemoveSavedRuns)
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

CVT4410View::CVT4410View(const vt::Settings& settings, wxPageSetupDialogData& pageSetup)
    : m_settings(settings), m_pageSetup(pageSetup)
{
}

CVT4410View::~CVT4410View() = default;

vt::RecordDocument* CVT4410View::Doc() const { return static_cast<vt::RecordDocument*>(GetDocument()); }

bool CVT4410View::CreateForm(wxFrame* frame, bool showChart)
{
    m_frame = frame;
    m_chartShown = showChart;
    SetFrame(frame);
    m_form = wxXmlResource::Get()->LoadPanel(frame, "IDD_VT4410_FORM");
    if (m_form == nullptr)
        return false;
    m_form->Bind(wxEVT_DESTROY, &CVT4410View::OnDestroy, this);
    frame->Bind(wxEVT_CHAR_HOOK, &CVT4410View::OnDeleteKey, this);
    m_lapChart = new vt::LapChartCtrl(frame);
    m_lapChart->Show(m_chartShown);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(m_form, 0);
    column->Add(m_lapChart, 1, wxEXPAND);
    frame->SetSizer(column, true);
    return true;
}

void CVT4410View::DoDataExchange()
{
    if (m_lapList != nullptr)
        return;
    m_deleteButton = XRCCTRL(*m_form, "IDC_DELETE_RECORD", wxButton);
    m_stopTimeBox = XRCCTRL(*m_form, "IDC_STOP_TIME", wxTextCtrl);
    m_slowestSpeedBox = XRCCTRL(*m_form, "IDC_SLOWEST_SPEED", wxTextCtrl);
    m_fastestTimeBox = XRCCTRL(*m_form, "IDC_FASTEST_TIME", wxTextCtrl);
    m_fastestSpeedBox = XRCCTRL(*m_form, "IDC_FASTEST_SPEED", wxTextCtrl);
    m_dateBox = XRCCTRL(*m_form, "IDC_DATE", wxTextCtrl);
    m_averageTimeBox = XRCCTRL(*m_form, "IDC_AVERAGE_TIME", wxTextCtrl);
    m_averageSpeedBox = XRCCTRL(*m_form, "IDC_AVERAGE_SPEED", wxTextCtrl);
    m_recordBox = XRCCTRL(*m_form, "IDC_RECORD", vt::RecordBox);
    m_lapList = XRCCTRL(*m_form, "IDC_LAP_LIST", vt::LapListCtrl);
    m_savedMark = XRCCTRL(*m_form, "IDC_SAVED_MARK", wxStaticText);
}

void CVT4410View::OnInitialUpdate()
{
    if (m_form == nullptr)
        return;
    DoDataExchange();
    StopComparing();  // a comparison belongs to the document it was made in
    // The columns are made once, before the first refresh: rows added to a
    // list without columns would lose every cell but the first.
    m_lapList->SetRows(&m_laps);
    if (m_lapList->GetColumnCount() == 0) {
        for (std::size_t i = 0; i < vt::kLapColumnCount; ++i)
            m_lapList->AppendColumn(vt::kLapColumnHeadings[i], wxLIST_FORMAT_CENTRE, kColumnWidths[i]);
    }
    OnUpdate(nullptr, nullptr);
    FocusForm();
    // The list scrolls right only once it has been laid out in its new size.
    m_lapList->CallAfter([list = m_lapList] {
        const long row = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
        if (row >= 0)
            list->EnsureVisible(row);
    });
}

void CVT4410View::FocusForm()
{
    // The read-only fields would otherwise take the keyboard and show a
    // caret: the toolkit gives it to the first control that takes it. Later,
    // so that the window is shown and laid out first.
    m_form->CallAfter([box = m_recordBox, list = m_lapList] {
        if (box->GetCount() > 0)
            box->SetFocus();
        else
            list->SetFocus();
    });
}

void CVT4410View::ShowChart(bool show)
{
    if (show == m_chartShown || m_form == nullptr)
        return;
    m_chartShown = show;
    m_lapChart->Show(show);
    if (show)
        ShowChartOf(m_laps.Record());
}

void CVT4410View::ShowLink(TimerLink link)
{
    m_link = link;
    ShowPrompt();
}

void CVT4410View::ShowPrompt()
{
    if (m_lapChart == nullptr)
        return;
    const char* prompt = res::kEmptyChartPrompt;
    if (m_link != TimerLink::Disconnected) {
        if (Doc() != nullptr && Doc()->RunsReceived() > 0)
            prompt = res::kRunsRemovedPrompt;
        else
            prompt = m_link == TimerLink::Idle ? res::kTimerEmptyPrompt : res::kReadingTimerPrompt;
    }
    m_lapChart->SetPrompt(wxString::FromUTF8(prompt));
}

void CVT4410View::ShowChartOf(long record)
{
    if (m_lapChart == nullptr)
        return;
    const bool known = record >= 0 && std::size_t(record) < Doc()->Records().Count();
    m_lapChart->SetRecord(record >= 0 ? &Doc()->Records() : nullptr, record,
                          known ? NameOf(std::size_t(record)) : wxString());
    ChartChanged();
}

wxString CVT4410View::NameOf(std::size_t index) const
{
    // A record a slice of news added may not be in the box yet: it gets
    // the name the box will show.
    if (m_recordBox != nullptr && index < m_recordBox->GetCount())
        return m_recordBox->GetString(unsigned(index));
    return vt::FromUtf8(vt::RecordName(Doc()->Records().At(index).header, index + 1, 4));
}

namespace {

// "MCH-0003 16/3/24, 12 laps"
wxString RunChoice(const wxString& name, const vt::TimingRecord& run)
{
    const std::size_t laps = vt::LapCount(run);
    return wxString::Format("%s %s, %zu lap%s", name, vt::FromUtf8(vt::DateText(run.header)), laps,
                            laps == 1 ? "" : "s");
}

}  // namespace

void CVT4410View::Compare(const vt::TimingRecord& run, long index, const wxString& name)
{
    m_comparedIndex = index;
    m_lapChart->Compare(run, name);
}

void CVT4410View::OnCompareWith(wxCommandEvent&)
{
    if (!HasRecordOnShow() || m_lapChart == nullptr)
        return;
    const vt::RecordList& records = Doc()->Records();
    std::vector<std::size_t> others;
    others.reserve(records.Count());
    for (std::size_t i = 0; i < records.Count(); ++i) {
        if (long(i) != m_laps.Record())
            others.push_back(i);
    }
    // The lines are written as the list draws them.
    vt::RunChoiceDialog dialog(m_form, res::kCompareCaption, res::kComparePrompt, others.size() + 1,
                               [&](std::size_t line) {
                                   return line < others.size()
                                              ? RunChoice(NameOf(others[line]), records.At(others[line]))
                                              : wxString(res::kCompareFileItem);
                               });
    if (dialog.ShowModal() != wxID_OK || dialog.Selection() < 0)
        return;
    const std::size_t chosen = std::size_t(dialog.Selection());
    if (chosen >= others.size()) {
        CompareWithFile();
        return;
    }
    Compare(records.At(others[chosen]), long(others[chosen]), NameOf(others[chosen]));
}

void CVT4410View::CompareWithFile()
{
    wxFileDialog open(m_form, "Open", vt::FromUtf8(m_settings.DefaultPath()), wxString(),
                      wxString(res::kFilterName) + "|*.VTD", wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (open.ShowModal() != wxID_OK)
        return;
    vt::RecordList runs;
    std::string message;
    const wxString fileName = wxFileName(open.GetPath()).GetFullName();
    if (!vt::LoadRecordFile(vt::ToUtf8(open.GetPath()), runs, message) || runs.Empty()) {
        const wxString text = message.empty() ? wxString::Format(res::kFileHoldsNoRuns, fileName) : vt::FromUtf8(message);
        vt::MessageDialog(m_form, text, res::kAppTitle, wxOK | wxICON_WARNING).ShowModal();
        return;
    }
    // Named as a list of that file names them.
    auto name = [&runs](std::size_t i) { return vt::FromUtf8(vt::RecordName(runs.At(i).header, i + 1, 3)); };
    vt::RunChoiceDialog dialog(m_form, res::kCompareCaption, wxString::Format(res::kCompareFilePrompt, fileName),
                               runs.Count(), [&](std::size_t i) { return RunChoice(name(i), runs.At(i)); });
    if (dialog.ShowModal() != wxID_OK || dialog.Selection() < 0)
        return;
    const std::size_t chosen = std::size_t(dialog.Selection());
    Compare(runs.At(chosen), -1, name(chosen));
}

void CVT4410View::OnUpdateCompareWith(wxUpdateUIEvent& event) { event.Enable(m_chartShown && HasRecordOnShow()); }

void CVT4410View::OnStopComparing(wxCommandEvent&) { StopComparing(); }

void CVT4410View::StopComparing()
{
    m_comparedIndex = -1;
    if (m_lapChart != nullptr)
        m_lapChart->StopComparing();
}

void CVT4410View::FollowComparedRun()
{
    if (m_comparedIndex < 0 || m_lapChart == nullptr || m_lapChart->ComparedRun() == nullptr)
        return;
    const vt::TimingRecord run = *m_lapChart->ComparedRun();
    const vt::RecordList& records = Doc()->Records();
    for (std::size_t i = 0; i < records.Count(); ++i) {
        if (records.At(i) == run) {
            Compare(records.At(i), long(i), NameOf(i));
            return;
        }
    }
    StopComparing();
}

void CVT4410View::OnUpdateStopComparing(wxUpdateUIEvent& event)
{
    event.Enable(m_lapChart != nullptr && m_lapChart->IsComparing());
}

void CVT4410View::ChartChanged()
{
    if (m_inNews)
        m_chartPending = true;
    else if (m_lapChart != nullptr)
        m_lapChart->RecordChanged();
}

void CVT4410View::DrawPendingChart()
{
    if (!m_chartPending)
        return;
    m_chartPending = false;
    if (m_lapChart != nullptr)
        m_lapChart->RecordChanged();
}

void CVT4410View::BeginNews() { m_inNews = true; }

void CVT4410View::EndNews()
{
    m_inNews = false;
    if (m_recordBox != nullptr && !m_pendingNames.empty()) {
        m_recordBox->Append(m_pendingNames);
        m_pendingNames.clear();
        m_recordBox->SetSelection(int(m_laps.Record()));
        ShowDeleteButton();
    }
    if (m_listEmptied && m_lapList != nullptr) {
        m_listEmptied = false;
        m_lapList->ShowRows(-1);
        m_lapList->Refresh();
    }
    ShowPendingRow();
}

bool CVT4410View::CopyChart()
{
    if (m_lapChart == nullptr || !m_lapChart->IsShown())
        return false;
    const wxBitmap picture = m_lapChart->RenderBitmap(m_lapChart->GetClientSize());
    // The refusal is ours to say, once: the toolkit's own log box would be a second.
    wxLogNull quiet;
    wxClipboardLocker locked;
    if (!locked)
        return false;
    return wxTheClipboard->SetData(new wxBitmapDataObject(picture));
}

void CVT4410View::OnCopyChart(wxCommandEvent&)
{
    if (!CopyChart())
        vt::MessageDialog(m_form, res::kCannotCopyChart, res::kAppTitle, wxOK | wxICON_WARNING).ShowModal();
}

void CVT4410View::OnUpdateCopyChart(wxUpdateUIEvent& event) { event.Enable(m_chartShown && m_laps.Record() >= 0); }

wxString CVT4410View::RecordText() const
{
    const wxString eol = wxTextFile::GetEOL();
    wxString text = m_dateBox->GetValue() + eol + m_recordBox->GetString(int(m_laps.Record())) + eol;
    for (std::size_t i = 0; i < vt::kLapColumnCount; ++i)
        text << (i > 0 ? "\t" : "") << vt::kLapColumnHeadings[i];
    text << eol;
    for (const vt::LapList::Row& row : m_laps.Rows()) {
        for (std::size_t i = 0; i < row.size(); ++i)
            text << (i > 0 ? "\t" : "") << vt::FromUtf8(row[i]);
        text << eol;
    }
    // The statistics fields in the form's order, by their labels; the
    // fields a record leaves empty say nothing.
    const std::pair<const char*, const wxTextCtrl*> fields[] = {
        {"IDC_AVERAGE_TIME_LABEL", m_averageTimeBox}, {"IDC_FASTEST_TIME_LABEL", m_fastestTimeBox},
        {"IDC_STOP_TIME_LABEL", m_stopTimeBox},       {"IDC_AVERAGE_SPEED_LABEL", m_averageSpeedBox},
        {"IDC_FASTEST_SPEED_LABEL", m_fastestSpeedBox}, {"IDC_SLOWEST_SPEED_LABEL", m_slowestSpeedBox},
    };
    for (const auto& [label, field] : fields) {
        if (!field->GetValue().empty())
            text << XRCCTRL(*m_form, label, wxStaticText)->GetLabelText() << "\t" << field->GetValue() << eol;
    }
    return text;
}

bool CVT4410View::HasRecordOnShow() const
{
    const long record = m_laps.Record();
    return m_recordBox != nullptr && record >= 0 && std::size_t(record) < Doc()->Records().Count() &&
           std::size_t(record) < m_recordBox->GetCount();
}

std::string CVT4410View::RecordHtml() const
{
    vt::RecordTableTexts texts;
    texts.date = vt::ToUtf8(m_dateBox->GetValue());
    texts.name = vt::ToUtf8(m_recordBox->GetString(unsigned(m_laps.Record())));
    for (std::size_t i = 0; i < vt::kLapColumnCount; ++i)
        texts.headings[i] = vt::kLapColumnHeadings[i];
    const char* const labels[] = {"IDC_AVERAGE_TIME_LABEL", "IDC_FASTEST_TIME_LABEL", "IDC_AVERAGE_SPEED_LABEL",
                                  "IDC_FASTEST_SPEED_LABEL"};
    for (std::size_t f = 0; f < std::size(labels); ++f)
        texts.fieldLabels[f] = vt::ToUtf8(XRCCTRL(*m_form, labels[f], wxStaticText)->GetLabelText());
    return vt::RecordHtml(Doc()->Records().At(std::size_t(m_laps.Record())), texts);
}

bool CVT4410View::CopyRecord()
{
    if (!HasRecordOnShow())
        return false;
    // The text for a message; beside it a table whose times are numbers,
    // which spreadsheets take first.
    auto* both = new wxDataObjectComposite;
    both->Add(new wxTextDataObject(RecordText()), true);
    both->Add(vt::MakeHtmlDataObject(RecordHtml()));
    wxLogNull quiet;  // the refusal is said once, by the caller
    wxClipboardLocker locked;
    if (!locked) {
        delete both;
        return false;
    }
    return wxTheClipboard->SetData(both);
}

// The keys reach here also while the item is greyed: with nothing on show
// they do nothing.
void CVT4410View::OnCopyRecord(wxCommandEvent&)
{
    if (!HasRecordOnShow())
        return;
    if (!CopyRecord())
        vt::MessageDialog(m_form, res::kCannotCopyRecord, res::kAppTitle, wxOK | wxICON_WARNING).ShowModal();
}

void CVT4410View::OnUpdateCopyRecord(wxUpdateUIEvent& event) { event.Enable(HasRecordOnShow()); }

void CVT4410View::OnUpdate(wxView*, wxObject* hint)
{
    const auto* change = dynamic_cast<const vt::RecordHint*>(hint);
    if (change == nullptr) {
        RefreshRecords();
        return;
    }
    switch (change->kind) {
    case vt::RecordHint::Kind::RecordAdded:
        ShowAddedRecord(change->index);
        break;
    case vt::RecordHint::Kind::EntryAdded:
        // Only the record on show draws its rows as they come.
        if (m_laps.Record() == long(change->index))
            AddLapEntry(Doc()->Records().At(change->index).entries.back());
        break;
    case vt::RecordHint::Kind::RecordDeleted:
        RemoveRecord(change->index);
        break;
    case vt::RecordHint::Kind::StreamFailed:
        ShowMessage(change->text);
        break;
    case vt::RecordHint::Kind::MarksChanged:
        ShowSavedMark();
        break;
    }
}

void CVT4410View::ShowSavedMark()
{
    if (m_savedMark == nullptr)
        return;
    const long record = m_laps.Record();
    wxString text, tip;
    if (record >= 0 && std::size_t(record) < Doc()->Records().Count()) {
        const vt::SavedMark& mark = Doc()->SavedMarkOf(std::size_t(record));
        if (mark.known) {
            text = vt::FromUtf8(vt::SavedInText(mark.files));
            if (!mark.files.empty())
                tip = vt::FromUtf8(mark.files[vt::FirstFileByName(mark.files)]);
        } else {
            text = vt::FromUtf8(res::kCheckingSaved);
        }
        // A mark is only as good as the files it could read.
        const std::string skipped = Doc()->FolderSkipped();
        if (!skipped.empty())
            tip += (tip.empty() ? "" : "\n") + vt::FromUtf8(skipped);
    }
    // A label set anew costs a layout, and a download shows every record.
    if (m_savedMark->GetLabel() != text)
        m_savedMark->SetLabel(text);
    if (m_savedMark->GetToolTipText() != tip)
        m_savedMark->SetToolTip(tip);
}

void CVT4410View::OnRemoveSavedRuns(wxCommandEvent&)
{
    const std::size_t count = Doc()->SavedElsewhereCount();
    if (count == 0)
        return;
    const wxString question = count == 1 ? wxString(res::kRemoveSavedRunQuestion)
                                         : wxString::Format(res::kRemoveSavedRunsQuestion, int(count));
    vt::MessageDialog ask(m_form, question, res::kAppTitle, wxYES_NO | wxICON_WARNING);
    if (ask.ShowModal() == wxID_YES)
        Doc()->RemoveSavedRuns();
}

void CVT4410View::OnUpdateRemoveSavedRuns(wxUpdateUIEvent& event) { event.Enable(Doc() != nullptr && Doc()->SavedElsewhereCount() > 0); }

void CVT4410View::OnChangeFilename()
{
    if (m_frame != nullptr && GetDocument() != nullptr)
        m_frame->SetTitle(GetDocument()->GetTitle() + " - " + res::kAppTitle);
}

void CVT4410View::ClearForm()
{
    ShowPrompt();
    m_recordBox->Clear();
    ClearLapList(-1);
    ShowChartOf(-1);
    for (wxTextCtrl* box :
         {m_dateBox, m_averageTimeBox, m_fastestTimeBox, m_stopTimeBox, m_averageSpeedBox, m_fastestSpeedBox, m_slowestSpeedBox})
        SetFieldText(box, wxString());
    ShowDeleteButton();
    ShowSavedMark();
}

void CVT4410View::RefreshRecords()
{
    if (m_lapList == nullptr)
        return;
    const vt::RecordList& records = Doc()->Records();
    if (records.Empty()) {
        StopComparing();
        ClearForm();
        return;
    }
    m_recordBox->Assign(records.Count(),
                      [&records](std::size_t i) { return vt::RecordName(records.At(i).header, i + 1, 3); });
    FollowComparedRun();
    m_recordBox->SetSelection(int(records.Count() - 1));
    ShowSelectedRecord();
}

void CVT4410View::ShowSelectedRecord()
{
    const int selected = m_recordBox->GetSelection();
    if (selected == wxNOT_FOUND)
        return;
    ClearLapList(selected);
    ShowChartOf(selected);
    for (wxTextCtrl* box : {m_averageTimeBox, m_fastestTimeBox, m_averageSpeedBox, m_fastestSpeedBox})
        SetFieldText(box, wxString());

    const vt::RecordList& records = Doc()->Records();
    if (std::size_t(selected) < records.Count()) {
        const vt::TimingRecord& record = records.At(std::size_t(selected));
        SetFieldText(m_dateBox, vt::FromUtf8(vt::DateText(record.header)));
        // The rows first, the control once: the last row written ends up
        // selected, as if the entries had come one by one.
        for (const vt::LapEntry& entry : record.entries)
            ApplyLapEntry(entry);
        m_lapList->ShowRows(-1);
        m_lapList->Refresh();
        if (m_laps.LastWritten() >= 0)
            SelectRow(m_laps.LastWritten());
    } else {
        // Also when the box and the document disagree: show nothing rather
        // than a record that is not there.
        SetFieldText(m_dateBox, wxString());
    }
    ShowDeleteButton();
    m_deleteButton->Refresh();
    m_deleteButton->Update();
    ShowSavedMark();
}

void CVT4410View::SelectRow(long row)
{
    constexpr long state = wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED;
    m_lapList->SetItemState(row, state, state);
    m_lapList->EnsureVisible(row);
}

bool CVT4410View::ApplyLapEntry(const vt::LapEntry& entry)
{
    const vt::LapListChange change = m_laps.Add(entry);
    if (change.action == vt::LapListChange::Action::SetField) {
        wxTextCtrl* field = nullptr;
        switch (change.field) {
        case vt::StatisticsField::AverageTime: field = m_averageTimeBox; break;
        case vt::StatisticsField::FastestTime: field = m_fastestTimeBox; break;
        case vt::StatisticsField::AverageSpeed: field = m_averageSpeedBox; break;
        case vt::StatisticsField::FastestSpeed: field = m_fastestSpeedBox; break;
        }
        SetFieldText(field, vt::FromUtf8(m_laps.Field(change.field)));
    }
    return change.action == vt::LapListChange::Action::WroteRow;
}

void CVT4410View::AddLapEntry(const vt::LapEntry& entry)
{
    if (m_lapList == nullptr)
        return;
    // The chart draws from the document, so it needs no more than the news.
    ChartChanged();
    if (!ApplyLapEntry(entry))
        return;
    m_rowPending = true;
    if (!m_inNews)
        ShowPendingRow();
}

void CVT4410View::ClearLapList(long record)
{
    m_laps.Start(record);
    m_rowPending = false;
    if (m_lapList == nullptr)
        return;
    // During news the control catches up once, at its end; meanwhile it
    // draws nothing it no longer has.
    if (m_inNews) {
        m_listEmptied = true;
    } else {
        m_lapList->ShowRows(-1);
        m_lapList->Refresh();
    }
}

void CVT4410View::ShowPendingRow()
{
    if (!m_rowPending || m_lapList == nullptr)
        return;
    m_rowPending = false;
    const long row = m_laps.LastWritten();
    m_lapList->ShowRows(row);
    SelectRow(row);
}

// Print, Quick Print and Ctrl+P do nothing: the records are only previewed.
void CVT4410View::OnFilePrint(wxCommandEvent&) {}

wxPrintout* CVT4410View::OnCreatePrintout()
{
    return new vt::RecordPrintout(Doc()->Records(), GetDocument()->GetUserReadableName(), m_pageSetup);
}

void CVT4410View::OnSelchangeRecord(wxCommandEvent&) { ShowSelectedRecord(); }

void CVT4410View::OnUpdateExport(wxUpdateUIEvent& event) { event.Enable(!Doc()->Records().Empty()); }

void CVT4410View::OnExportText(wxCommandEvent&)
{
    Export("", res::kTextExtension, res::kTextFilter, vt::ExportText);
}

void CVT4410View::OnExportCsv(wxCommandEvent&) { Export("", res::kCsvExtension, res::kCsvFilter, vt::ExportCsv); }

void CVT4410View::OnExportRunsCsv(wxCommandEvent&)
{
    Export(res::kRunsCsvSuffix, res::kCsvExtension, res::kCsvFilter, vt::ExportRunsCsv);
}

void CVT4410View::Export(const char* suffix, const char* extension, const char* filter, ExportRecords write)
{
    const wxString proposed =
        vt::FromUtf8(vt::ProposedReportName(Doc()->PathName(), (std::string(suffix) + extension).c_str()));
    wxString path;
    if (!vt::AskSaveFileName(m_form, proposed, vt::FromUtf8(m_settings.DefaultPath()), filter, extension, path))
        return;
    std::string reason;
    if (!write(vt::ToUtf8(path), Doc()->Records(), reason)) {
        vt::MessageDialog box(m_form, res::kCannotOpenForWriting, wxFileName(path).GetFullName(),
                            wxOK | wxICON_WARNING);
        box.SetExtendedMessage(vt::FromUtf8(reason));  // the system's reason, below the fixed text
        box.ShowModal();
    }
}

void CVT4410View::OnDeleteRecord(wxCommandEvent&)
{
    // The key reaches here as the button does, and both act only while a
    // record is on show.
    if (!HasRecordOnShow())
        return;
    const std::size_t record = std::size_t(m_laps.Record());
    vt::MessageDialog ask(m_form, wxString::Format(res::kDeleteRecordQuestion, m_recordBox->GetString(unsigned(record))),
                    res::kAppTitle, wxYES_NO | wxICON_WARNING);
    if (ask.ShowModal() != wxID_YES)
        return;
    Doc()->DeleteRecord(record);
}

void CVT4410View::OnUpdateDeleteRecord(wxUpdateUIEvent& event) { event.Enable(HasRecordOnShow()); }

void CVT4410View::OnDeleteKey(wxKeyEvent& event)
{
    // Delete is the button's key only where the button would act; else it
    // goes on to the control that has the keyboard.
    if (event.GetKeyCode() == WXK_DELETE && event.GetModifiers() == wxMOD_NONE && HasRecordOnShow()) {
        wxCommandEvent command(wxEVT_MENU, XRCID("IDC_DELETE_RECORD"));
        OnDeleteRecord(command);
        return;
    }
    event.Skip();
}

void CVT4410View::ShowDeleteButton()
{
    if (m_deleteButton != nullptr && m_deleteButton->IsEnabled() != HasRecordOnShow())
        m_deleteButton->Enable(HasRecordOnShow());
}

void CVT4410View::RemoveRecord(std::size_t index)
{
    if (m_recordBox == nullptr || index >= m_recordBox->GetCount())
        return;
    // Comparing ends with the compared run; later runs move up.
    if (m_comparedIndex == long(index))
        StopComparing();
    else if (m_comparedIndex > long(index))
        --m_comparedIndex;
    m_recordBox->Delete(unsigned(index));
    if (m_recordBox->GetCount() > 0) {
        m_recordBox->SetSelection(std::min(int(index), int(m_recordBox->GetCount()) - 1));
        ShowSelectedRecord();
    }
    if (Doc()->Records().Empty())
        ClearForm();
}

void CVT4410View::OnDestroy(wxWindowDestroyEvent& event)
{
    if (event.GetEventObject() == m_form) {
        m_form = nullptr;
        m_deleteButton = nullptr;
        m_stopTimeBox = m_slowestSpeedBox = m_fastestTimeBox = m_fastestSpeedBox = nullptr;
        m_dateBox = m_averageTimeBox = m_averageSpeedBox = nullptr;
        m_recordBox = nullptr;
        m_lapList = nullptr;
        m_savedMark = nullptr;
        m_lapChart = nullptr;
        m_frame = nullptr;
    }
    event.Skip();
}

void CVT4410View::ShowAddedRecord(std::size_t index)
{
    if (m_recordBox == nullptr)
        return;
    const vt::RecordHeader& header = Doc()->Records().At(index).header;
    const wxString name = vt::FromUtf8(vt::RecordName(header, index + 1, 4));
    if (m_inNews) {
        m_pendingNames.Add(name);
    } else {
        m_recordBox->Append(name);
        m_recordBox->SetSelection(int(index));
        // During news the box has the name only at the slice's end: the
        // button follows it then, rather than flickering off and on.
        ShowDeleteButton();
    }
    ClearLapList(long(index));
    ShowChartOf(long(index));
    SetFieldText(m_dateBox, vt::FromUtf8(vt::DateText(header)));
    for (wxTextCtrl* box : {m_averageTimeBox, m_fastestTimeBox, m_averageSpeedBox, m_fastestSpeedBox})
        SetFieldText(box, wxString());
    ShowSavedMark();
}

void CVT4410View::ShowMessage(const std::string& text)
{
    // What arrived is on screen while the box waits.
    ShowPendingRow();
    DrawPendingChart();
    vt::MessageDialog box(m_form, vt::FromUtf8(text), res::kDownloadCaption, wxOK | wxICON_WARNING);
    box.ShowModal();
}
