/*
 * Asks the user for file names through the toolkit's dialogs. The functions that ask return true
 * only when the user goes through with it, and only then write `path`, so a caller's old value
 * survives a cancel. Saving a record file is the general save question with the record filter and
 * extension filled in.
 */
#include "view/FileDialogs.h"

#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>

#include "view/MessageDialog.h"
#include "resources/Strings.h"

namespace vt {

wxString RecordFilePattern() { return wxString("*") + res::kFilterExtension; }

wxString RecordFileFilter() { return wxString(res::kFilterName) + "|" + RecordFilePattern(); }

bool AskOpenRecordFile(wxWindow* parent, const wxString& folder, wxString& path)
{
    wxFileDialog dialog(parent, "Open", folder, wxString(), RecordFileFilter(), wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    path = dialog.GetPath();
    return true;
}

bool AskSaveFileName(wxWindow* parent, const wxString& proposed, const wxString& folder, const wxString& filter,
                     const wxString& extension, wxString& path)
{
    const wxFileName start(proposed);
    // A folder in the proposal wins over `folder`.
    const wxString startFolder = start.GetPath().empty() ? folder : start.GetPath();
    // The overwrite question is ours, after the extension is added, so it
    // is asked about the file that will really be written.
    wxFileDialog dialog(parent, "Save As", startFolder, start.GetFullName(), filter, wxFD_SAVE);
    if (dialog.ShowModal() != wxID_OK)
        return false;

    wxFileName chosen(dialog.GetPath());
    // The extension brings its own dot, so it is appended to the full name: "run" becomes
    // "run.VTD", while "run.txt" stays as typed.
    if (!chosen.HasExt())
        chosen.SetFullName(chosen.GetFullName() + extension);
    // Any answer but Yes gives up the whole save; the name is not asked for again.
    if (chosen.FileExists()) {
        MessageDialog ask(parent, wxString::Format(res::kReplaceQuestion, chosen.GetFullName()), "Confirm Save As",
                            wxYES_NO | wxICON_WARNING);
        if (ask.ShowModal() != wxID_YES)
            return false;
    }
    path = chosen.GetFullPath();
    return true;
}

bool AskSaveRecordFile(wxWindow* parent, const wxString& proposed, const wxString& folder, wxString& path)
{
    return AskSaveFileName(parent, proposed, folder, RecordFileFilter(), res::kFilterExtension, path);
}

}  // namespace vt
