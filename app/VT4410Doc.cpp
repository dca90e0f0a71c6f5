#include "app/VT4410Doc.h"

#include <wx/filename.h>
#include <wx/msgdlg.h>

#include "app/MessageBox.h"
#include "app/SaveDialog.h"
#include "app/Utf8.h"
#include "app/VT4410App.h"
#include "data/FileSystem.h"
#include "data/RecordFile.h"
#include "resources/Strings.h"

wxIMPLEMENT_DYNAMIC_CLASS(CVT4410Doc, wxDocument);

wxBEGIN_EVENT_TABLE(CVT4410Doc, wxDocument)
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
    records.Clear();
    ShowTitle();
    return true;
}

bool CVT4410Doc::OnOpenDocument(const wxString& path)
{
    vt::RecordList loaded;
    std::string message;
    if (!vt::LoadRecordFile(ToUtf8(path), loaded, message)) {
        CMessageBox(GetDocumentWindow(), FromUtf8(message), res::AFX_IDS_APP_TITLE, wxOK | wxICON_WARNING).ShowModal();
        return false;
    }
    records = std::move(loaded);
    NameAfter(path, true);
    Modify(false);
    SetDocumentSaved(true);
    return true;
}

bool CVT4410Doc::OnSaveDocument(const wxString& path)
{
    // The folder moves first, whatever becomes of the write.
    wxGetApp().m_strDefaultPath = vt::ParentFolder(ToUtf8(path));

    std::string message;
    if (!vt::SaveRecordFile(ToUtf8(path), records, message)) {
        CMessageBox(GetDocumentWindow(), FromUtf8(message), res::AFX_IDS_APP_TITLE, wxOK | wxICON_WARNING).ShowModal();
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
    if (!AskSaveFileName(GetDocumentWindow(), proposed, FromUtf8(wxGetApp().m_strDefaultPath),
                         wxString(res::kFilterName) + "|*.VTD", res::kFilterExtension, path))
        return false;
    return OnSaveDocument(path);
}

bool CVT4410Doc::OnSaveModified()
{
    if (!IsModified())
        return true;
    // The document's title, its file name: the folder is no part of the question.
    CMessageBox ask(GetDocumentWindow(), wxString::Format(res::kSaveChangesQuestion, GetTitle()),
                        res::AFX_IDS_APP_TITLE, wxYES_NO | wxCANCEL | wxICON_WARNING);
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

std::string CVT4410Doc::PathName() const { return ToUtf8(GetFilename()); }

void CVT4410Doc::SetPathName(const std::string& path) { NameAfter(FromUtf8(path), false); }

void CVT4410Doc::ShowTitle()
{
    if (wxView* view = GetFirstView())
        view->OnChangeFilename();
}
