// The help box: the text of the help file that lies beside the executable,
// read anew every time the box opens.
#pragma once

#include <wx/dialog.h>

class wxTextCtrl;

class CHelpBox : public wxDialog {
public:
    explicit CHelpBox(wxWindow* parent = nullptr);
    ~CHelpBox() override;

    // False when the dialog template could not be loaded.
    bool IsLoaded() const { return m_loaded; }
    const wxString& Text() const { return m_strText; }

    // The running executable's path with ".hlp" for its extension; on Linux,
    // when no such file is there, the installed one under share/vt4410.
    static wxString HelpFileName();

private:
    void Arrange(wxTextCtrl& text, wxWindow& ok);
    void OnInitDialog(wxInitDialogEvent& event);

    wxString m_strText;  // bound to the edit box
    bool m_loaded = false;
    bool m_sizeKept = false;  // its size is kept by the toolkit's persistence

    wxDECLARE_EVENT_TABLE();
};
