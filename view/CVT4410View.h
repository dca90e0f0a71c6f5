// The record view: the document/view glue of the main window. It puts the
// form and the lap chart below it in the frame, hands each of the
// document's update hints to the part that shows it, and makes the
// printout. The parts do the showing (RecordForm, ChartPane) and the
// commands that act on the records (RecordCommands).
#pragma once

#include <functional>

#include <wx/docview.h>

#include "view/ChartPane.h"
#include "view/RecordCommands.h"
#include "view/RecordForm.h"

class wxFrame;
class wxPageSetupDialogData;
namespace vt {
class FormChartSplit;
class RecordDocument;
class Settings;
}  // namespace vt

class CVT4410View : public wxView {
public:
    // What the view works with, handed over by whoever puts the program
    // together: the settings (dialogs open in the record folder, which moves
    // after saves) and the page set-up of the printed pages.
    CVT4410View(const vt::Settings& settings, wxPageSetupDialogData& pageSetup);
    ~CVT4410View() override;

    // Builds the form and the lap chart below it inside the frame, the
    // chart shown or not; false when the form's template is missing.
    bool CreateForm(wxFrame* frame, bool showChart);
    // Who writes the window's caption when the document's title changes.
    void SetCaptionWriter(std::function<void(const wxString& title)> writer) { m_writeCaption = std::move(writer); }

    vt::RecordForm& Form() { return m_form; }
    const vt::RecordForm& Form() const { return m_form; }
    vt::ChartPane& Chart() { return m_chart; }
    const vt::ChartPane& Chart() const { return m_chart; }
    // The form above the chart, with the sash between them (null before CreateForm).
    vt::FormChartSplit* Split() const { return m_split; }

    void OnDraw(wxDC*) override {}
    // The printed records, for the print preview.
    wxPrintout* OnCreatePrintout() override;
    // A vt::RecordHint says what changed; without one everything is drawn anew.
    void OnUpdate(wxView* sender, wxObject* hint) override;
    bool OnClose(bool) override { return true; }
    void OnChangeFilename() override;

    // Runs when the window is made and after every New and Open.
    void OnInitialUpdate();

    // Shows record `index` of the document, as if chosen in the Record box.
    void ChooseRecord(std::size_t index);

private:
    vt::RecordDocument* Doc() const;
    void OnChooseRecord(wxCommandEvent& event);
    void OnFilePrint(wxCommandEvent& event);

    wxPageSetupDialogData& m_pageSetup;
    vt::RecordForm m_form;
    vt::ChartPane m_chart;
    vt::FormChartSplit* m_split = nullptr;
    vt::RecordCommands m_commands;
    std::function<void(const wxString&)> m_writeCaption;

    wxDECLARE_CLASS(CVT4410View);
    wxDECLARE_EVENT_TABLE();
};
