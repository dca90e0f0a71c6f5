#include "view/RecordForm.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include <wx/button.h>
#include <wx/docview.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/textfile.h>
#include <wx/tokenzr.h>
#include <wx/xml/xml.h>
#include <wx/xrc/xmlres.h>

#include "data/RecordHtml.h"
#include "data/SavedMark.h"
#include "resources/Strings.h"
#include "view/LapListCtrl.h"
#include "view/MessageDialog.h"
#include "view/RecordBox.h"
#include "view/RecordDocument.h"
#include "view/Utf8.h"

namespace vt {

// A fixed label of the form. GTK works a label's default look out from its
// style, which the toolkit asks for as the form hands the label its font,
// before the label has the font's style: once for every label, and all the
// form's labels look alike. The first answer serves them all until the theme
// changes.
class FormLabel : public wxStaticText {
public:
    FormLabel()
    {
        Bind(wxEVT_SYS_COLOUR_CHANGED, [](wxSysColourChangedEvent& event) {
            Look().reset();
            event.Skip();
        });
    }
    wxVisualAttributes GetDefaultAttributes() const override
    {
        std::optional<wxVisualAttributes>& look = Look();
        if (!look)
            look = wxStaticText::GetDefaultAttributes();
        return *look;
    }

private:
    // Made at the first label and left at exit: the font it holds is not to
    // be freed after the toolkit has ended.
    static std::optional<wxVisualAttributes>& Look()
    {
        static auto* look = new std::optional<wxVisualAttributes>;
        return *look;
    }

    wxDECLARE_DYNAMIC_CLASS(FormLabel);
};

namespace {

// The lap list's columns' widths, in the order of their headings.
constexpr int kColumnWidths[kLapColumnCount] = {50, 114, 114, 114};
constexpr int kLapColumnsWidth = 50 + 114 + 114 + 114;
// The margin the form keeps right of the lap list and below the last
// field, in pixels.
constexpr int kFitMargin = 20;

// A field keeps a text it already shows: setting it anew costs the toolkit a
// layout, and a download clears and fills the fields of every record.
void SetFieldText(wxTextCtrl* field, const wxString& text)
{
    if (field->GetValue() != text)
        field->ChangeValue(text);
}

// The form's size as its template gives it, in dialog units ("306,216d").
wxSize TemplateSize()
{
    const wxXmlNode* form = wxXmlResource::Get()->GetResourceNode("IDD_VT4410_FORM");
    for (const wxXmlNode* child = form != nullptr ? form->GetChildren() : nullptr; child != nullptr;
         child = child->GetNext()) {
        if (child->GetName() != "size")
            continue;
        wxStringTokenizer parts(child->GetNodeContent().BeforeFirst('d'), ",");
        long width = 0, height = 0;
        if (parts.GetNextToken().ToLong(&width) && parts.GetNextToken().ToLong(&height))
            return wxSize(int(width), int(height));
    }
    return wxSize(0, 0);
}

}  // namespace

RecordForm::RecordForm(const wxView& view) : m_view(view) {}

RecordDocument* RecordForm::Doc() const { return static_cast<RecordDocument*>(m_view.GetDocument()); }

bool RecordForm::Create(wxWindow* parent)
{
    m_panel = wxXmlResource::Get()->LoadPanel(parent, "IDD_VT4410_FORM");
    if (m_panel == nullptr)
        return false;
    m_panel->Bind(wxEVT_DESTROY, &RecordForm::OnDestroy, this);
    // The fields hidden at start are no part of the form's first look.
    CallAfter([this] { MakeHiddenFields(); });
    return true;
}

void RecordForm::MakeHiddenFields()
{
    if (m_panel == nullptr || m_panel->FindWindow(XRCID("IDC_STOP_TIME")) != nullptr)
        return;
    wxXmlResource& resources = *wxXmlResource::Get();
    std::vector<wxWindow*> made;
    for (const char* label : {"IDC_STOP_TIME_LABEL", "IDC_SLOWEST_SPEED_LABEL"})
        made.push_back(static_cast<wxWindow*>(resources.LoadObject(m_panel, label, "wxStaticText")));
    m_c.stopTime = wxDynamicCast(resources.LoadObject(m_panel, "IDC_STOP_TIME", "wxTextCtrl"), wxTextCtrl);
    m_c.slowestSpeed = wxDynamicCast(resources.LoadObject(m_panel, "IDC_SLOWEST_SPEED", "wxTextCtrl"), wxTextCtrl);
    made.push_back(m_c.stopTime);
    made.push_back(m_c.slowestSpeed);
    // Below the lap list, they move with it as what was there before does.
    if (m_c.lapList == nullptr)
        return;  // Prepare finds them
    const int taller = m_c.lapList->GetSize().y - m_listPlace.height;
    for (wxWindow* control : made) {
        if (control == nullptr || control->GetPosition().y <= m_listPlace.GetBottom())
            continue;
        m_below.emplace_back(control, control->GetPosition());
        control->Move(control->GetPosition() + wxPoint(0, taller));
    }
}

bool RecordForm::Prepare()
{
    if (m_panel == nullptr)
        return false;
    if (m_c.lapList != nullptr)
        return true;
    m_c.deleteButton = XRCCTRL(*m_panel, "IDC_DELETE_RECORD", wxButton);
    m_c.fastestTime = XRCCTRL(*m_panel, "IDC_FASTEST_TIME", wxTextCtrl);
    m_c.fastestSpeed = XRCCTRL(*m_panel, "IDC_FASTEST_SPEED", wxTextCtrl);
    m_c.date = XRCCTRL(*m_panel, "IDC_DATE", wxTextCtrl);
    m_c.averageTime = XRCCTRL(*m_panel, "IDC_AVERAGE_TIME", wxTextCtrl);
    m_c.averageSpeed = XRCCTRL(*m_panel, "IDC_AVERAGE_SPEED", wxTextCtrl);
    m_c.recordBox = XRCCTRL(*m_panel, "IDC_RECORD", RecordBox);
    m_c.savedMark = XRCCTRL(*m_panel, "IDC_SAVED_MARK", wxStaticText);
    m_c.lapList = XRCCTRL(*m_panel, "IDC_LAP_LIST", LapListCtrl);
    // The columns are made once, before the first refresh: rows added to a
    // list without columns would lose every cell but the first.
    m_c.lapList->SetRows(&m_laps);
    if (m_c.lapList->GetColumnCount() == 0) {
        for (std::size_t i = 0; i < kLapColumnCount; ++i)
            m_c.lapList->AppendColumn(kLapColumnHeadings[i], wxLIST_FORMAT_CENTRE, kColumnWidths[i]);
    }
    m_listPlace = m_c.lapList->GetRect();
    for (wxWindow* child : m_panel->GetChildren()) {
        if (child->GetPosition().y > m_listPlace.GetBottom())
            m_below.emplace_back(child, child->GetPosition());
    }
    m_panel->Bind(wxEVT_SIZE, &RecordForm::OnSize, this);
    Arrange(m_panel->GetSize());
    return true;
}

void RecordForm::OnSize(wxSizeEvent& event)
{
    event.Skip();
    Arrange(event.GetSize());
}

void RecordForm::Arrange(const wxSize& size)
{
    if (m_c.lapList == nullptr)
        return;
    const wxSize fitting = FittingSize();
    const int wider = std::max(0, size.x - fitting.x), taller = std::max(0, size.y - fitting.y);
    const wxRect list(m_listPlace.GetPosition(), m_listPlace.GetSize() + wxSize(wider, taller));
    if (list == m_c.lapList->GetRect())
        return;
    // The form drawn afresh: Windows leaves what a moved control drew where
    // it was.
    m_c.lapList->SetSize(list);
    for (const auto& [control, place] : m_below)
        control->Move(place + wxPoint(0, taller));
    m_panel->Refresh();
    // The columns keep their shares of the list's width; the last takes
    // what the rounding leaves.
    int given = 0;
    for (std::size_t i = 0; i < kLapColumnCount; ++i) {
        int width = int(std::lround(double(kColumnWidths[i]) * list.width / m_listPlace.width));
        if (i + 1 == kLapColumnCount)
            width = std::max(width, int(std::lround(double(kLapColumnsWidth) * list.width / m_listPlace.width)) - given);
        m_c.lapList->SetColumnWidth(int(i), width);
        given += width;
    }
}

void RecordForm::Focus()
{
    // The read-only fields would otherwise take the keyboard and show a
    // caret: the toolkit gives it to the first control that takes it. Later,
    // so that the window is shown and laid out first.
    m_panel->CallAfter([box = m_c.recordBox, list = m_c.lapList] {
        if (box->GetCount() > 0)
            box->SetFocus();
        else
            list->SetFocus();
    });
    // The list scrolls right only once it has been laid out in its new size.
    m_c.lapList->CallAfter([list = m_c.lapList] {
        const long row = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
        if (row >= 0)
            list->EnsureVisible(row);
    });
}

wxSize RecordForm::FittingSize() const
{
    // From the places the template gives, not the ones Arrange gave.
    wxSize size = m_panel->ConvertDialogToPixels(TemplateSize());
    wxRect field = m_c.fastestSpeed->GetRect();
    for (const auto& [control, place] : m_below) {
        if (control == m_c.fastestSpeed)
            field.SetPosition(place);
    }
    size.x = std::max(size.x, m_listPlace.GetRight() + 1 + kFitMargin);
    size.y = std::max(size.y, field.GetBottom() + 1 + kFitMargin);
    return size;
}

wxString RecordForm::NameOf(std::size_t index) const
{
    // A record a slice added may not be in the box yet: it gets the name
    // the box will show.
    if (m_c.recordBox != nullptr && index < m_c.recordBox->GetCount())
        return m_c.recordBox->GetString(unsigned(index));
    return FromUtf8(DownloadedRecordName(Doc()->Records().At(index).header, index + 1));
}

bool RecordForm::HasRecordOnShow() const
{
    const long record = m_laps.Record();
    return m_c.recordBox != nullptr && record >= 0 && std::size_t(record) < Doc()->Records().Count() &&
           std::size_t(record) < m_c.recordBox->GetCount();
}

wxString RecordForm::RecordText() const
{
    const wxString eol = wxTextFile::GetEOL();
    wxString text = m_c.date->GetValue() + eol + m_c.recordBox->GetString(int(m_laps.Record())) + eol;
    for (std::size_t i = 0; i < kLapColumnCount; ++i)
        text << (i > 0 ? "\t" : "") << kLapColumnHeadings[i];
    text << eol;
    for (const LapList::Row& row : m_laps.Rows()) {
        for (std::size_t i = 0; i < row.size(); ++i)
            text << (i > 0 ? "\t" : "") << FromUtf8(row[i]);
        text << eol;
    }
    // The statistics fields in the form's order, by their labels; the
    // fields a record leaves empty say nothing.
    const std::pair<const char*, const wxTextCtrl*> fields[] = {
        {"IDC_AVERAGE_TIME_LABEL", m_c.averageTime},   {"IDC_FASTEST_TIME_LABEL", m_c.fastestTime},
        {"IDC_STOP_TIME_LABEL", m_c.stopTime},         {"IDC_AVERAGE_SPEED_LABEL", m_c.averageSpeed},
        {"IDC_FASTEST_SPEED_LABEL", m_c.fastestSpeed}, {"IDC_SLOWEST_SPEED_LABEL", m_c.slowestSpeed},
    };
    for (const auto& [label, field] : fields) {
        if (field != nullptr && !field->GetValue().empty())
            text << XRCCTRL(*m_panel, label, wxStaticText)->GetLabelText() << "\t" << field->GetValue() << eol;
    }
    return text;
}

std::string RecordForm::RecordHtml() const
{
    RecordTableTexts texts;
    texts.date = ToUtf8(m_c.date->GetValue());
    texts.name = ToUtf8(m_c.recordBox->GetString(unsigned(m_laps.Record())));
    for (std::size_t i = 0; i < kLapColumnCount; ++i)
        texts.headings[i] = kLapColumnHeadings[i];
    const char* const labels[] = {"IDC_AVERAGE_TIME_LABEL", "IDC_FASTEST_TIME_LABEL", "IDC_AVERAGE_SPEED_LABEL",
                                  "IDC_FASTEST_SPEED_LABEL"};
    for (std::size_t f = 0; f < std::size(labels); ++f)
        texts.fieldLabels[f] = ToUtf8(XRCCTRL(*m_panel, labels[f], wxStaticText)->GetLabelText());
    return vt::RecordHtml(Doc()->Records().At(std::size_t(m_laps.Record())), texts);
}

void RecordForm::ShowSavedMark()
{
    if (m_c.savedMark == nullptr)
        return;
    const long record = m_laps.Record();
    wxString text, tip;
    if (record >= 0 && std::size_t(record) < Doc()->Records().Count()) {
        const SavedMark& mark = Doc()->SavedMarkOf(std::size_t(record));
        if (mark.known) {
            text = FromUtf8(SavedInText(mark.files));
            if (!mark.files.empty())
                tip = FromUtf8(mark.files[FirstFileByName(mark.files)]);
        } else {
            text = FromUtf8(res::kCheckingSaved);
        }
        // A mark is only as good as the files it could read.
        const std::string skipped = Doc()->FolderSkipped();
        if (!skipped.empty())
            tip += (tip.empty() ? "" : "\n") + FromUtf8(skipped);
    }
    // A label set anew costs a layout, and a download shows every record.
    if (m_c.savedMark->GetLabel() != text)
        m_c.savedMark->SetLabel(text);
    if (m_c.savedMark->GetToolTipText() != tip)
        m_c.savedMark->SetToolTip(tip);
}

void RecordForm::Clear()
{
    m_c.recordBox->Clear();
    ClearLapList(-1);
    for (wxTextCtrl* box : {m_c.date, m_c.averageTime, m_c.fastestTime, m_c.stopTime, m_c.averageSpeed,
                            m_c.fastestSpeed, m_c.slowestSpeed}) {
        if (box != nullptr)
            SetFieldText(box, wxString());
    }
    ShowDeleteButton();
    ShowSavedMark();
}

void RecordForm::ShowAll()
{
    const RecordList& records = Doc()->Records();
    if (records.Empty()) {
        Clear();
        return;
    }
    m_c.recordBox->Assign(records.Count(),
                          [&records](std::size_t i) { return ListedRecordName(records.At(i).header, i + 1); });
    m_c.recordBox->SetSelection(int(records.Count() - 1));
    ShowChosenRecord();
}

void RecordForm::ShowChosenRecord()
{
    const int selected = m_c.recordBox->GetSelection();
    if (selected == wxNOT_FOUND)
        return;
    ClearLapList(selected);
    for (wxTextCtrl* box : {m_c.averageTime, m_c.fastestTime, m_c.averageSpeed, m_c.fastestSpeed})
        SetFieldText(box, wxString());

    const RecordList& records = Doc()->Records();
    if (std::size_t(selected) < records.Count()) {
        const TimingRecord& record = records.At(std::size_t(selected));
        SetFieldText(m_c.date, FromUtf8(DateText(record.header)));
        // The rows first, the control once: the last row written ends up
        // selected, as if the entries had come one by one.
        for (const LapEntry& entry : record.entries)
            ApplyLapEntry(entry);
        m_c.lapList->ShowRows(-1);
        m_c.lapList->Refresh();
        if (m_laps.LastWritten() >= 0)
            SelectRow(m_laps.LastWritten());
    } else {
        // Also when the box and the document disagree: show nothing rather
        // than a record that is not there.
        SetFieldText(m_c.date, wxString());
    }
    ShowDeleteButton();
    m_c.deleteButton->Refresh();
    m_c.deleteButton->Update();
    ShowSavedMark();
}

bool RecordForm::Choose(std::size_t index)
{
    if (m_c.recordBox == nullptr || index >= m_c.recordBox->GetCount())
        return false;
    m_c.recordBox->SetSelection(int(index));
    ShowChosenRecord();
    return true;
}

void RecordForm::ShowAdded(std::size_t index, const RecordHeader& header)
{
    const wxString name = FromUtf8(DownloadedRecordName(header, index + 1));
    if (m_inSlice) {
        m_pendingNames.Add(name);
    } else {
        m_c.recordBox->Append(name);
        m_c.recordBox->SetSelection(int(index));
        // During a slice the box has the name only at the slice's end: the
        // button follows it then, rather than flickering off and on.
        ShowDeleteButton();
    }
    ClearLapList(long(index));
    SetFieldText(m_c.date, FromUtf8(DateText(header)));
    for (wxTextCtrl* box : {m_c.averageTime, m_c.fastestTime, m_c.averageSpeed, m_c.fastestSpeed})
        SetFieldText(box, wxString());
    ShowSavedMark();
}

bool RecordForm::AddEntry(std::size_t index, const LapEntry& entry)
{
    if (m_laps.Record() != long(index))
        return false;
    if (ApplyLapEntry(entry)) {
        m_rowPending = true;
        if (!m_inSlice)
            ShowPendingRow();
    }
    return true;
}

bool RecordForm::RemoveRecord(std::size_t index)
{
    if (index >= m_c.recordBox->GetCount())
        return false;
    m_c.recordBox->Delete(unsigned(index));
    if (m_c.recordBox->GetCount() > 0) {
        m_c.recordBox->SetSelection(std::min(int(index), int(m_c.recordBox->GetCount()) - 1));
        ShowChosenRecord();
    }
    if (Doc()->Records().Empty())
        Clear();
    return true;
}

void RecordForm::SelectRow(long row)
{
    constexpr long state = wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED;
    m_c.lapList->SetItemState(row, state, state);
    m_c.lapList->EnsureVisible(row);
}

bool RecordForm::ApplyLapEntry(const LapEntry& entry)
{
    const LapListChange change = m_laps.Add(entry);
    if (change.action == LapListChange::Action::SetField) {
        wxTextCtrl* field = nullptr;
        switch (change.field) {
        case StatisticsField::AverageTime: field = m_c.averageTime; break;
        case StatisticsField::FastestTime: field = m_c.fastestTime; break;
        case StatisticsField::AverageSpeed: field = m_c.averageSpeed; break;
        case StatisticsField::FastestSpeed: field = m_c.fastestSpeed; break;
        }
        SetFieldText(field, FromUtf8(m_laps.Field(change.field)));
    }
    return change.action == LapListChange::Action::WroteRow;
}

void RecordForm::ClearLapList(long record)
{
    m_laps.Start(record);
    m_rowPending = false;
    // During a slice the control catches up once, at its end; meanwhile it
    // draws nothing it no longer has.
    if (m_inSlice) {
        m_listEmptied = true;
    } else {
        m_c.lapList->ShowRows(-1);
        m_c.lapList->Refresh();
    }
}

void RecordForm::ShowPendingRow()
{
    if (!m_rowPending || m_c.lapList == nullptr)
        return;
    m_rowPending = false;
    const long row = m_laps.LastWritten();
    m_c.lapList->ShowRows(row);
    SelectRow(row);
}

void RecordForm::ShowDeleteButton()
{
    if (m_c.deleteButton != nullptr && m_c.deleteButton->IsEnabled() != HasRecordOnShow())
        m_c.deleteButton->Enable(HasRecordOnShow());
}

void RecordForm::SliceBegins() { m_inSlice = true; }

void RecordForm::SliceEnds()
{
    m_inSlice = false;
    if (m_c.recordBox != nullptr && !m_pendingNames.empty()) {
        m_c.recordBox->Append(m_pendingNames);
        m_pendingNames.clear();
        m_c.recordBox->SetSelection(int(m_laps.Record()));
        ShowDeleteButton();
    }
    if (m_listEmptied && m_c.lapList != nullptr) {
        m_listEmptied = false;
        m_c.lapList->ShowRows(-1);
        m_c.lapList->Refresh();
    }
    ShowPendingRow();
}

void RecordForm::DownloadFailed(const std::string& text)
{
    // What arrived is on screen while the box waits.
    ShowPendingRow();
    MessageDialog box(m_panel, FromUtf8(text), res::kDownloadCaption, wxOK | wxICON_WARNING);
    box.ShowModal();
}

void RecordForm::OnDestroy(wxWindowDestroyEvent& event)
{
    if (event.GetEventObject() == m_panel) {
        m_panel = nullptr;
        m_c = Controls();
    }
    event.Skip();
}

}  // namespace vt

wxIMPLEMENT_DYNAMIC_CLASS(vt::FormLabel, wxStaticText);
