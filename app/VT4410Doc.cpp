#include "app/VT4410Doc.h"

#include <wx/filename.h>
#include <wx/msgdlg.h>

#include "view/MessageDialog.h"
#include "view/SaveDialog.h"
#include "view/Utf8.h"
#include "data/FileSystem.h"
#include "data/RecordFile.h"
#include "resources/Strings.h"

wxIMPLEMENT_CLASS(CVT4410Doc, vt::RecordDocument);

wxBEGIN_EVENT_TABLE(CVT4410Doc, vt::RecordDocument)
    EVT_MENU(wxID_SAVE, CVT4410Doc::OnFileSave)
    EVT_MENU(wxID_SAVEAS, CVT4410Doc::OnFileSaveAs)
wxEND_EVENT_TABLE()

void CVT4410Doc::OnFileSave(wxCommandEvent&) { Save(); }

void CVT4410Doc::OnFileSaveAs(wxCommandEvent&) { SaveAs(); }

bool CVT4410Doc::OnNewDocument()
{
    SetFilename(wxString());
    SetTitle(res::kUntitled);
    Modify(false);
    SetDocumentSaved(false);
    m_records.Clear();
    ShowTitle();
    return true;
}

bool CVT4410Doc::OnOpenDocument(const wxString& path)
{
    vt::RecordList loaded;
    std::string message;
    if (!vt::LoadRecordFile(vt::ToUtf8(path), loaded, message)) {
        vt::MessageDialog(GetDocumentWindow(), vt::FromUtf8(message), res::kAppTitle, wxOK | wxICON_WARNING).ShowModal();
        return false;
    }
    m_records = std::move(loaded);
    NameAfter(path, true);
    Modify(false);
    SetDocumentSaved(true);
    return true;
}

bool CVT4410Doc::OnSaveDocument(const wxString& path)
{
    // The folder moves first, whatever becomes of the write.
    m_settings.SetDefaultPath(vt::ParentFolder(vt::ToUtf8(path)));

    std::string message;
    if (!vt::SaveRecordFile(vt::ToUtf8(path), m_records, message)) {
        vt::MessageDialog(GetDocumentWindow(), vt::FromUtf8(message), res::kAppTitle, wxOK | wxICON_WARNING).ShowModal();
        return false;
    }
    NameAfter(path, true);
    Modify(false);
    SetDocumentSaved(true);
    return true;
}

bool CVT4410Doc::Save()
{
    const wxString path = GetFilename();
    if (path.empty() || !wxFileName::FileExists(path) || !wxFileName::IsFileWritable(path))
        return SaveAs();
    return OnSaveDocument(path);
}

bool CVT4410Doc::SaveAs()
{
    // A download's path has no extension yet; an untitled document proposes
    // its title. Either way the default folder is where the dialog opens.
    wxString proposed = GetFilename();
    if (proposed.empty())
        proposed = GetTitle() + res::kFilterExtension;
    wxString path;
    if (!vt::AskSaveFileName(GetDocumentWindow(), proposed, vt::FromUtf8(m_settings.DefaultPath()),
                         wxString(res::kFilterName) + "|*.VTD", res::kFilterExtension, path))
        return false;
    return OnSaveDocument(path);
}

bool CVT4410Doc::OnSaveModified()
{
    if (!IsModified())
        return true;
    // The document's title, its file name: the folder is no part of the question.
    vt::MessageDialog ask(GetDocumentWindow(), wxString::Format(res::kSaveChangesQuestion, GetTitle()),
                        res::kAppTitle, wxYES_NO | wxCANCEL | wxICON_WARNING);
    switch (ask.ShowModal()) {
    case wxID_YES:
        return Save();
    case wxID_NO:
        return true;
    default:
        return false;
    }
}

void CVT4410Doc::NameAfter(const wxString& path, bool addToRecentFiles)
{
    SetFilename(path);
    SetTitle(wxFileName(path).GetFullName());
    if (addToRecentFiles && GetDocumentManager() != nullptr)
        GetDocumentManager()->AddFileToHistory(path);
    ShowTitle();
}

void CVT4410Doc::DeleteRecord(std::size_t index)
{
    m_records.RemoveAt(index);
    Modify(true);
    Tell(vt::RecordHint(vt::RecordHint::Kind::RecordDeleted, index));
}

void CVT4410Doc::AppendRecord(const vt::RecordHeader& header)
{
    m_records.AppendRecord().header = header;
    Tell(vt::RecordHint(vt::RecordHint::Kind::RecordAdded, m_records.Count() - 1));
}

void CVT4410Doc::AppendEntry(const vt::LapEntry& entry)
{
    m_records.AppendEntry(entry);
    Tell(vt::RecordHint(vt::RecordHint::Kind::EntryAdded, m_records.Count() - 1));
}

void CVT4410Doc::ReportStreamFailure(const std::string& text)
{
    Tell(vt::RecordHint(vt::RecordHint::Kind::StreamFailed, 0, text));
}

std::string CVT4410Doc::PathName() const { return vt::ToUtf8(GetFilename()); }

void CVT4410Doc::SetPathName(const std::string& path) { NameAfter(vt::FromUtf8(path), false); }

void CVT4410Doc::ShowTitle()
{
    if (wxView* view = GetFirstView())
        view->OnChangeFilename();
}
