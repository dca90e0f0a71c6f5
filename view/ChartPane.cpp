/*
 * Feeds the lap chart control: a record to draw, a second run to compare it with, and a prompt for
 * when there is nothing to draw. The document's changes and the connection's news arrive by
 * separate calls, and both end at the one control in m_control. That pointer is null before Create
 * and again after the window is destroyed, so the methods that may be called at such times test
 * it. While a download slice runs, a changed record only sets m_pending, and the drawing waits for
 * ChartDue.
 */
#include "view/ChartPane.h"

#include <vector>

#include <wx/clipbrd.h>
#include <wx/docview.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/xrc/xmlres.h>

#include "data/RecordFile.h"
#include "data/Settings.h"
#include "resources/Strings.h"
#include "view/FileDialogs.h"
#include "view/LapChartCtrl.h"
#include "view/MessageDialog.h"
#include "view/RecordDocument.h"
#include "view/RecordForm.h"
#include "view/RunChoiceDialog.h"
#include "view/Utf8.h"

namespace vt {

namespace {

// "MCH-0003 16/3/24, 12 laps"
wxString RunChoice(const wxString& name, const TimingRecord& run)
{
    // One lap gives "1 lap"; 0 and 12 give "0 laps" and "12 laps".
    const std::size_t laps = LapCount(run);
    return wxString::Format("%s %s, %zu lap%s", name, FromUtf8(DateText(run.header)), laps, laps == 1 ? "" : "s");
}

}  // namespace

ChartPane::ChartPane(wxView& view, const RecordForm& form, const Settings& settings)
    : m_view(view), m_form(form), m_settings(settings)
{
    // The handlers sit on the view because the document/view classes route menu commands to the
    // active view.
    view.Bind(wxEVT_MENU, &ChartPane::OnCompareWith, this, XRCID("ID_COMPARE_WITH"));
    view.Bind(wxEVT_UPDATE_UI, &ChartPane::OnUpdateCompareWith, this, XRCID("ID_COMPARE_WITH"));
    view.Bind(wxEVT_MENU, &ChartPane::OnStopComparing, this, XRCID("ID_STOP_COMPARING"));
    view.Bind(wxEVT_UPDATE_UI, &ChartPane::OnUpdateStopComparing, this, XRCID("ID_STOP_COMPARING"));
}

RecordDocument* ChartPane::Doc() const { return static_cast<RecordDocument*>(m_view.GetDocument()); }

LapChartCtrl* ChartPane::Create(wxWindow* parent, bool shown)
{
    // The parent window owns the control and deletes it; the pane only keeps a pointer, which
    // OnDestroy clears.
    m_control = new LapChartCtrl(parent);
    m_control->Show(shown);
    m_control->Bind(wxEVT_DESTROY, &ChartPane::OnDestroy, this);
    return m_control;
}

void ChartPane::OnDestroy(wxWindowDestroyEvent& event)
{
    // Destroy events travel up from child windows too, so only the control's own may clear the
    // pointer.
    if (event.GetEventObject() == m_control)
        m_control = nullptr;
    event.Skip();
}

bool ChartPane::IsShown() const { return m_control != nullptr && m_control->IsShown(); }

void ChartPane::Show(bool show)
{
    if (m_control == nullptr || show == m_control->IsShown())
        return;
    m_control->Show(show);
    if (show)
        ShowRecord(m_form.RecordOnShow());
}

void ChartPane::LinkChanged(TimerLink link, const std::string&)
{
    m_link = link;
    ShowPrompt();
}

void ChartPane::ShowPrompt()
{
    if (m_control == nullptr)
        return;
    // Disconnected gives the general prompt. With the link open, runs received count before the
    // link's state: Idle with 3 runs received says they were removed, Idle with none says the
    // timer is empty, and Reading with none says it is being read.
    const char* prompt = res::kEmptyChartPrompt;
    if (m_link != TimerLink::Disconnected) {
        if (Doc() != nullptr && Doc()->RunsReceived() > 0)
            prompt = res::kRunsRemovedPrompt;
        else
            prompt = m_link == TimerLink::Idle ? res::kTimerEmptyPrompt : res::kReadingTimerPrompt;
    }
    m_control->SetPrompt(wxString::FromUTF8(prompt));
}

void ChartPane::ShowAll()
{
    if (Doc()->Records().Empty()) {
        StopComparing();
        ShowNone();
        return;
    }
    // The compared run is looked up before the drawing, as its old index may now mean another
    // record.
    FollowComparedRun();
    ShowRecord(m_form.RecordOnShow());
}

void ChartPane::ShowRecord(long record)
{
    if (m_control == nullptr)
        return;
    // Guards the name lookup. With 3 records, record 3 is passed on with the list but without a
    // name, while -1 passes no list at all.
    const bool known = record >= 0 && std::size_t(record) < Doc()->Records().Count();
    m_control->SetRecord(record >= 0 ? &Doc()->Records() : nullptr, record,
                         known ? m_form.NameOf(std::size_t(record)) : wxString());
    RecordChanged();
}

void ChartPane::ShowNone()
{
    ShowPrompt();
    ShowRecord(-1);
}

void ChartPane::RecordChanged()
{
    // A slice can change the record many times; the flag folds those changes into one drawing. The
    // end of the slice draws nothing by itself.
    if (m_inSlice)
        m_pending = true;
    else if (m_control != nullptr)
        m_control->RecordChanged();
}

void ChartPane::ChartDue()
{
    if (!m_pending)
        return;
    m_pending = false;
    if (m_control != nullptr)
        m_control->RecordChanged();
}

void ChartPane::RunDeleted(std::size_t index)
{
    // Comparing with run 4, deleting 2 makes it 3, deleting 4 ends the comparison and deleting 5
    // changes nothing. An index of -1 matches neither branch, so a run from a file stays.
    if (m_comparedIndex == long(index))
        StopComparing();
    else if (m_comparedIndex > long(index))
        --m_comparedIndex;
}

bool ChartPane::CopyToClipboard()
{
    if (m_control == nullptr || !m_control->IsShown())
        return false;
    // The picture is drawn before the clipboard is opened, so the clipboard is held only for the
    // hand-over.
    const wxBitmap picture = m_control->RenderBitmap(m_control->GetClientSize());
    // The refusal is ours to say, once: the toolkit's own log box would be a second.
    wxLogNull quiet;
    wxClipboardLocker locked;
    if (!locked)
        return false;
    // The clipboard takes ownership of the data object, so it is not deleted here.
    return wxTheClipboard->SetData(new wxBitmapDataObject(picture));
}

void ChartPane::Compare(const TimingRecord& run, long index, const wxString& name)
{
    // Needs the control to exist, as it is used without a test.
    m_comparedIndex = index;
    m_control->Compare(run, name);
}

void ChartPane::OnCompareWith(wxCommandEvent&)
{
    if (!m_form.HasRecordOnShow() || m_control == nullptr)
        return;
    const RecordList& records = Doc()->Records();
    std::vector<std::size_t> others;
    others.reserve(records.Count());
    for (std::size_t i = 0; i < records.Count(); ++i) {
        if (long(i) != m_form.RecordOnShow())
            others.push_back(i);
    }
    // The lines are written as the list draws them.
    RunChoiceDialog dialog(m_form.Panel(), res::kCompareCaption, res::kComparePrompt, others.size() + 1,
                           [&](std::size_t line) {
                               return line < others.size()
                                          ? RunChoice(m_form.NameOf(others[line]), records.At(others[line]))
                                          : wxString(res::kCompareFileItem);
                           });
    // The selection is negative when no line is chosen, so it is tested before the cast to an
    // unsigned index.
    if (dialog.ShowModal() != wxID_OK || dialog.Selection() < 0)
        return;
    const std::size_t chosen = std::size_t(dialog.Selection());
    if (chosen >= others.size()) {
        CompareWithFile();
        return;
    }
    Compare(records.At(others[chosen]), long(others[chosen]), m_form.NameOf(others[chosen]));
}

void ChartPane::CompareWithFile()
{
    wxWindow* parent = m_form.Panel();
    wxString path;
    if (!AskOpenRecordFile(parent, FromUtf8(m_settings.DefaultPath()), path))
        return;
    // The file is read into a list of its own, and the open document is not touched.
    RecordList runs;
    std::string message;
    const wxString fileName = wxFileName(path).GetFullName();
    // A file that loads but has no runs is refused as well. The loader's message is shown if there
    // is one, otherwise the text about a file without runs.
    if (!LoadRecordFile(ToUtf8(path), runs, message) || runs.Empty()) {
        const wxString text = message.empty() ? wxString::Format(res::kFileHoldsNoRuns, fileName) : FromUtf8(message);
        MessageDialog(parent, text, res::kAppTitle, wxOK | wxICON_WARNING).ShowModal();
        return;
    }
    // Named as a list of that file names them.
    auto name = [&runs](std::size_t i) { return FromUtf8(ListedRecordName(runs.At(i).header, i + 1)); };
    RunChoiceDialog dialog(parent, res::kCompareCaption, wxString::Format(res::kCompareFilePrompt, fileName),
                           runs.Count(), [&](std::size_t i) { return RunChoice(name(i), runs.At(i)); });
    if (dialog.ShowModal() != wxID_OK || dialog.Selection() < 0)
        return;
    const std::size_t chosen = std::size_t(dialog.Selection());
    // With -1, neither RunDeleted nor FollowComparedRun ties this comparison to a record of the
    // document.
    Compare(runs.At(chosen), -1, name(chosen));
}

void ChartPane::OnUpdateCompareWith(wxUpdateUIEvent& event) { event.Enable(IsShown() && m_form.HasRecordOnShow()); }

void ChartPane::OnStopComparing(wxCommandEvent&) { StopComparing(); }

void ChartPane::StopComparing()
{
    // The index is reset even when the control is gone, so no later deletion acts on an old one.
    m_comparedIndex = -1;
    if (m_control != nullptr)
        m_control->StopComparing();
}

void ChartPane::FollowComparedRun()
{
    // A run from a file has no place in the document to be found again, so it is left as it is.
    if (m_comparedIndex < 0 || m_control == nullptr || m_control->ComparedRun() == nullptr)
        return;
    const TimingRecord run = *m_control->ComparedRun();
    const RecordList& records = Doc()->Records();
    for (std::size_t i = 0; i < records.Count(); ++i) {
        // Runs are matched by content, since indices may have shifted. If run 2 is now at 5,
        // Compare stores 5 and the name it has there; among equal runs the first is taken.
        if (records.At(i) == run) {
            Compare(records.At(i), long(i), m_form.NameOf(i));
            return;
        }
    }
    StopComparing();
}

void ChartPane::OnUpdateStopComparing(wxUpdateUIEvent& event)
{
    event.Enable(m_control != nullptr && m_control->IsComparing());
}

}  // namespace vt
