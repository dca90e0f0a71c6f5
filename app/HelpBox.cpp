#include "app/HelpBox.h"

#include <wx/button.h>
#include <wx/filename.h>
#include <wx/stdpaths.h>
#include <wx/textctrl.h>
#include <wx/valgen.h>
#include <wx/xrc/xmlres.h>

#include "view/Utf8.h"
#include "data/ShellText.h"

wxBEGIN_EVENT_TABLE(CHelpBox, wxDialog)
    EVT_INIT_DIALOG(CHelpBox::OnInitDialog)
wxEND_EVENT_TABLE()

CHelpBox::CHelpBox(wxWindow* parent)
{
    m_loaded = wxXmlResource::Get()->LoadDialog(this, parent, "IDD_HELPBOX");
    if (!m_loaded)
        return;
    if (wxWindow* text = FindWindow(XRCID("IDC_HELP_TEXT")))
        text->SetValidator(wxGenericValidator(&m_strText));
    // The box is made for one showing, so this reads the file anew each time.
    m_strText = vt::FromUtf8(vt::LoadHelpText(vt::ToUtf8(HelpFileName())));
    TransferDataToWindow();
}

wxString CHelpBox::HelpFileName()
{
    const std::string program = vt::ToUtf8(wxStandardPaths::Get().GetExecutablePath());
    const wxString beside = vt::FromUtf8(vt::HelpFilePath(program));
#ifndef __WXMSW__
    if (!wxFileName::FileExists(beside)) {
        const wxString shared = vt::FromUtf8(vt::SharedHelpFilePath(program));
        if (!shared.empty() && wxFileName::FileExists(shared))
            return shared;
    }
#endif
    return beside;
}

void CHelpBox::OnInitDialog(wxInitDialogEvent& event)
{
    event.Skip();
    // OK takes the focus, not the text, which would show a caret.
    if (wxWindow* ok = FindWindow(wxID_OK))
        ok->SetFocus();
}
