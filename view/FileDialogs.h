// The file dialogs as the program asks them: which record file to open,
// and where to write a record file or a report.
#pragma once

#include <wx/string.h>

class wxWindow;

namespace vt {

// The record files' wildcard, "*.VTD", and the filter a file dialog offers
// them by, "Velotrak Files (*.VTD)|*.VTD".
wxString RecordFilePattern();
wxString RecordFileFilter();

// Asks for an existing record file, shown in `folder` first. False when the
// user gives up.
bool AskOpenRecordFile(wxWindow* parent, const wxString& folder, wxString& path);

// Asks for a file to write, proposing `proposed` (a path or a bare name,
// shown in `folder` when it has no folder of its own). Adds `extension`
// (".VTD") when the name the user gives has none, and asks before an
// existing file is replaced. False when the user gives up.
bool AskSaveFileName(wxWindow* parent, const wxString& proposed, const wxString& folder, const wxString& filter,
                     const wxString& extension, wxString& path);

// The same for a record file.
bool AskSaveRecordFile(wxWindow* parent, const wxString& proposed, const wxString& folder, wxString& path);

}  // namespace vt
