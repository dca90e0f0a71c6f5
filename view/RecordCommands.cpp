/*
 * Carries out the menu, button and key commands on a document's runs: export, copy, delete, and
 * removal of those saved elsewhere. The constructor binds the handlers to the view, and update
 * handlers grey the commands from the present state of form, chart and document. The three exports
 * meet in Export, which differs only by suffix, file type and writing function. Deletions ask
 * first and then call the document, which tells its views; nothing here redraws the form.
 */
#include "view/RecordCommands.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/docview.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/window.h>
#include <wx/xrc/xmlres.h>

#include "data/CsvReport.h"
#include "data/FileSystem.h"
#include "data/Settings.h"
#include "data/TextReport.h"
#include "resources/Strings.h"
#include "view/ChartPane.h"
#include "view/FileDialogs.h"
#include "view/HtmlDataObject.h"
#include "view/MessageDialog.h"
#include "view/RecordDocument.h"
#include "view/RecordForm.h"
#include "view/Utf8.h"

namespace vt {

RecordCommands::RecordCommands(wxView& view, RecordForm& form, ChartPane& chart, const Settings& settings)
    : m_view(view), m_form(form), m_chart(chart), m_settings(settings)
{
    // One update handler serves the three exports, since all of them need the same thing: at least
    // one record.
    for (const char* exportId : {"ID_EXPORT_TEXT", "ID_EXPORT_CSV", "ID_EXPORT_RUNS_CSV"})
        view.Bind(wxEVT_UPDATE_UI, &RecordCommands::OnUpdateExport, this, XRCID(exportId));
    view.Bind(wxEVT_MENU, &RecordCommands::OnExportText, this, XRCID("ID_EXPORT_TEXT"));
    view.Bind(wxEVT_MENU, &RecordCommands::OnExportCsv, this, XRCID("ID_EXPORT_CSV"));
    view.Bind(wxEVT_MENU, &RecordCommands::OnExportRunsCsv, this, XRCID("ID_EXPORT_RUNS_CSV"));
    view.Bind(wxEVT_MENU, &RecordCommands::OnCopyRecord, this, XRCID("ID_COPY_RECORD"));
    view.Bind(wxEVT_UPDATE_UI, &RecordCommands::OnUpdateCopyRecord, this, XRCID("ID_COPY_RECORD"));
    view.Bind(wxEVT_MENU, &RecordCommands::OnCopyChart, this, XRCID("ID_COPY_CHART"));
    view.Bind(wxEVT_UPDATE_UI, &RecordCommands::OnUpdateCopyChart, this, XRCID("ID_COPY_CHART"));
    // The menu and the button send different event types under one id, so the handler is bound
    // twice.
    view.Bind(wxEVT_MENU, &RecordCommands::OnDeleteRecord, this, XRCID("IDC_DELETE_RECORD"));
    view.Bind(wxEVT_BUTTON, &RecordCommands::OnDeleteRecord, this, XRCID("IDC_DELETE_RECORD"));
    view.Bind(wxEVT_UPDATE_UI, &RecordCommands::OnUpdateDeleteRecord, this, XRCID("IDC_DELETE_RECORD"));
    view.Bind(wxEVT_MENU, &RecordCommands::OnRemoveSavedRuns, this, XRCID("ID_REMOVE_SAVED_RUNS"));
    view.Bind(wxEVT_UPDATE_UI, &RecordCommands::OnUpdateRemoveSavedRuns, this, XRCID("ID_REMOVE_SAVED_RUNS"));
}

// The cast is unchecked, so the view's document must be a RecordDocument. A view without a
// document gives null.
RecordDocument* RecordCommands::Doc() const { return static_cast<RecordDocument*>(m_view.GetDocument()); }

// A char hook event is seen before the control with the keyboard gets the key, and it travels up
// to parent windows, so binding a parent covers its children.
void RecordCommands::TakeDeleteKey(wxWindow& window) { window.Bind(wxEVT_CHAR_HOOK, &RecordCommands::OnDeleteKey, this); }

void RecordCommands::OnUpdateExport(wxUpdateUIEvent& event) { event.Enable(!Doc()->Records().Empty()); }

void RecordCommands::OnExportText(wxCommandEvent&) { Export("", res::kTextExtension, res::kTextFilter, ExportText); }

void RecordCommands::OnExportCsv(wxCommandEvent&)
{
    // The lambda reads m_labels when the file is written, so a lookup given after construction is
    // the one used.
    Export("", res::kCsvExtension, res::kCsvFilter,
           [this](const std::string& path, const RecordList& records, std::string& message) {
               return ExportCsv(path, records, m_labels, message);
           });
}

void RecordCommands::OnExportRunsCsv(wxCommandEvent&)
{
    Export(res::kRunsCsvSuffix, res::kCsvExtension, res::kCsvFilter,
           [this](const std::string& path, const RecordList& records, std::string& message) {
               return ExportRunsCsv(path, records, m_labels, message);
           });
}

void RecordCommands::Export(const char* suffix, const char* extension, const char* filter, const ExportRecords& write)
{
    // The suffix goes in front of the extension, so both reach ProposedReportName as one ending.
    const wxString proposed =
        FromUtf8(ProposedReportName(Doc()->PathName(), (std::string(suffix) + extension).c_str()));
    wxString path;
    // Cancelling ends the command without a message; only a failed write is reported.
    if (!AskSaveFileName(m_form.Panel(), proposed, FromUtf8(m_settings.DefaultPath()), filter, extension, path))
        return;
    std::string reason;
    if (!write(ToUtf8(path), Doc()->Records(), reason)) {
        MessageDialog box(m_form.Panel(), res::kCannotOpenForWriting, wxFileName(path).GetFullName(),
                          wxOK | wxICON_WARNING);
        box.SetExtendedMessage(FromUtf8(reason));  // the system's reason, below the fixed text
        box.ShowModal();
    }
}

bool RecordCommands::CopyRecord()
{
    // Without a record on show its index may be negative, and RecordHtml would look up a record by
    // it.
    if (!m_form.HasRecordOnShow())
        return false;
    // The text for a message; beside it a table whose times are numbers,
    // which spreadsheets take first.
    auto* both = new wxDataObjectComposite;
    // The composite owns both parts; true makes the text its preferred format.
    both->Add(new wxTextDataObject(m_form.RecordText()), true);
    both->Add(MakeHtmlDataObject(m_form.RecordHtml()));
    wxLogNull quiet;  // the refusal is said once, by the caller
    wxClipboardLocker locked;
    // The clipboard takes ownership only through SetData, so here the composite must be deleted by
    // hand. The locker closes the clipboard on return.
    if (!locked) {
        delete both;
        return false;
    }
    return wxTheClipboard->SetData(both);
}

// The keys reach here also while the item is greyed: with nothing on show
// they do nothing.
void RecordCommands::OnCopyRecord(wxCommandEvent&)
{
    // CopyRecord returns false for this case too; testing it first keeps the warning for a real
    // refusal.
    if (!m_form.HasRecordOnShow())
        return;
    if (!CopyRecord())
        MessageDialog(m_form.Panel(), res::kCannotCopyRecord, res::kAppTitle, wxOK | wxICON_WARNING).ShowModal();
}

void RecordCommands::OnUpdateCopyRecord(wxUpdateUIEvent& event) { event.Enable(m_form.HasRecordOnShow()); }

void RecordCommands::OnCopyChart(wxCommandEvent&)
{
    if (!m_chart.CopyToClipboard())
        MessageDialog(m_form.Panel(), res::kCannotCopyChart, res::kAppTitle, wxOK | wxICON_WARNING).ShowModal();
}

void RecordCommands::OnUpdateCopyChart(wxUpdateUIEvent& event)
{
    event.Enable(m_chart.IsShown() && m_form.RecordOnShow() >= 0);
}

void RecordCommands::OnDeleteRecord(wxCommandEvent&)
{
    // The key reaches here as the button does, and both act only while a
    // record is on show.
    if (!m_form.HasRecordOnShow())
        return;
    // Read before the question, so that the run named is the one deleted even if the form turns to
    // a newly added one meanwhile.
    const std::size_t record = std::size_t(m_form.RecordOnShow());
    MessageDialog ask(m_form.Panel(), wxString::Format(res::kDeleteRecordQuestion, m_form.NameOf(record)),
                      res::kAppTitle, wxYES_NO | wxICON_WARNING);
    if (ask.ShowModal() != wxID_YES)
        return;
    Doc()->DeleteRecord(record);
}

void RecordCommands::OnUpdateDeleteRecord(wxUpdateUIEvent& event) { event.Enable(m_form.HasRecordOnShow()); }

void RecordCommands::OnDeleteKey(wxKeyEvent& event)
{
    // Delete is the button's key only where the button would act; else it
    // goes on to the control that has the keyboard.
    if (event.GetKeyCode() == WXK_DELETE && event.GetModifiers() == wxMOD_NONE && m_form.HasRecordOnShow()) {
        // The event only fills the handler's parameter. Returning without Skip uses the key up,
        // even when the answer is No.
        wxCommandEvent command(wxEVT_MENU, XRCID("IDC_DELETE_RECORD"));
        OnDeleteRecord(command);
        return;
    }
    event.Skip();
}

void RecordCommands::OnRemoveSavedRuns(wxCommandEvent&)
{
    const std::size_t count = Doc()->SavedElsewhereCount();
    if (count == 0)
        return;
    // A single run has a fixed sentence; from two on the number is put into the text.
    const wxString question = count == 1 ? wxString(res::kRemoveSavedRunQuestion)
                                         : wxString::Format(res::kRemoveSavedRunsQuestion, int(count));
    MessageDialog ask(m_form.Panel(), question, res::kAppTitle, wxYES_NO | wxICON_WARNING);
    if (ask.ShowModal() == wxID_YES)
        Doc()->RemoveSavedRuns();
}

void RecordCommands::OnUpdateRemoveSavedRuns(wxUpdateUIEvent& event)
{
    // Unlike the other update handlers, this one allows for a view without a document and greys
    // the item then.
    event.Enable(Doc() != nullptr && Doc()->SavedElsewhereCount() > 0);
}

}  // namespace vt
