// The save-file dialog as the program uses it for record files and reports.
#pragma once

#include <wx/string.h>

class wxWindow;

namespace vt {

// Asks for a file to write, proposing `proposed` (a path or a bare name,
// shown in `folder` when it has no folder of its own). Adds `extension`
// (".VTD") when the name the user gives has none, and asks before an
// existing file is replaced. False when the user gives up.
bool AskSaveFileName(wxWindow* parent, const wxString& proposed, const wxString& folder, const wxString& filter,
                     const wxString& extension, wxString& path);

}  // namespace vt
