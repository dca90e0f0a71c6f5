/*
 * Joins the document to the two parts that show it, the form and the chart. CreateForm builds both
 * inside the frame and has to succeed before anything can be shown; OnInitialUpdate then starts a
 * document afresh, and OnUpdate passes later changes on. Where the record on show may change, the
 * form goes first, and the chart is pointed at the record afterwards.
 */
#include "view/CVT4410View.h"

#include <wx/cmndata.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/xrc/xmlres.h>

#include "view/FormChartSplit.h"
#include "view/LapChartCtrl.h"
#include "view/RecordDocument.h"
#include "view/RecordPrintout.h"

wxIMPLEMENT_CLASS(CVT4410View, wxView);

wxBEGIN_EVENT_TABLE(CVT4410View, wxView)
    EVT_MENU(wxID_PRINT, CVT4410View::OnFilePrint)
    EVT_COMBOBOX(XRCID("IDC_RECORD"), CVT4410View::OnChooseRecord)
wxEND_EVENT_TABLE()

CVT4410View::CVT4410View(const vt::Settings& settings, wxPageSetupDialogData& pageSetup)
    : m_pageSetup(pageSetup),
      m_form(*this),
      m_chart(*this, m_form, settings),
      m_commands(*this, m_form, m_chart, settings)
{
}

CVT4410View::~CVT4410View() = default;

// The cast is unchecked, so this view may only be attached to a RecordDocument. Without a document
// the result is null.
vt::RecordDocument* CVT4410View::Doc() const { return static_cast<vt::RecordDocument*>(GetDocument()); }

bool CVT4410View::CreateForm(wxFrame* frame, bool showChart)
{
    SetFrame(frame);
    m_split = new vt::FormChartSplit(frame);
    if (!m_form.Create(m_split))
        return false;
    m_commands.TakeDeleteKey(*frame);
    // Both panes are children of the splitter, and the form's panel comes from m_form.Create, so
    // this has to follow both.
    m_split->SetPanes(m_form.Panel(), m_chart.Create(m_split, showChart));
    // SetPanes leaves the form alone in the window, so false changes nothing here and true splits
    // it.
    m_split->ShowChart(showChart);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(m_split, 1, wxEXPAND);
    frame->SetSizer(column, true);
    return true;
}

void CVT4410View::OnInitialUpdate()
{
    if (!m_form.Prepare())
        return;
    m_chart.StopComparing();  // a comparison belongs to the document it was made in
    OnUpdate(nullptr, nullptr);
    m_form.Focus();
}

void CVT4410View::OnUpdate(wxView*, wxObject* hint)
{
    // Nothing is shown before the form is ready.
    if (m_form.ControlsForTests().lapList == nullptr)
        return;
    // A null hint and a hint of some other class both give null here, and both lead to the full
    // redraw.
    const auto* change = dynamic_cast<const vt::RecordHint*>(hint);
    if (change == nullptr) {
        m_form.ShowAll();
        m_chart.ShowAll();
        return;
    }
    switch (change->kind) {
    case vt::RecordHint::Kind::RecordAdded:
        m_form.ShowAdded(change->index, change->header);
        m_chart.ShowRecord(long(change->index));
        break;
    case vt::RecordHint::Kind::EntryAdded:
        // The chart draws from the document, so it needs no more than the news.
        if (m_form.AddEntry(change->index, change->entry))
            m_chart.RecordChanged();
        break;
    case vt::RecordHint::Kind::RecordDeleted:
        if (!m_form.RemoveRecord(change->index))
            break;
        // The compared run's index is put right first, before the chart is given its new record.
        m_chart.RunDeleted(change->index);
        // With no records left the chart also needs a fresh prompt, which ShowNone sets.
        if (Doc()->Records().Empty())
            m_chart.ShowNone();
        else
            m_chart.ShowRecord(m_form.RecordOnShow());
        break;
    case vt::RecordHint::Kind::MarksChanged:
        m_form.ShowSavedMark();
        break;
    }
}

void CVT4410View::ChooseRecord(std::size_t index)
{
    // When the form refuses the index, the chart keeps the record it has.
    if (!m_form.Choose(index))
        return;
    m_chart.ShowRecord(m_form.RecordOnShow());
}

void CVT4410View::OnChooseRecord(wxCommandEvent&)
{
    m_form.ShowChosenRecord();
    m_chart.ShowRecord(m_form.RecordOnShow());
}

void CVT4410View::OnChangeFilename()
{
    // The form goes with the window: then there is no caption to write.
    if (m_writeCaption && m_form.Panel() != nullptr && GetDocument() != nullptr)
        m_writeCaption(GetDocument()->GetTitle());
}

// Print, Quick Print and Ctrl+P do nothing: the records are only previewed.
void CVT4410View::OnFilePrint(wxCommandEvent&) {}

// Each call makes a new printout, which then belongs to the caller.
wxPrintout* CVT4410View::OnCreatePrintout()
{
    return new vt::RecordPrintout(Doc()->Records(), GetDocument()->GetUserReadableName(), m_pageSetup);
}
