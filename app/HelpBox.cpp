#include "app/HelpBox.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/display.h>
#include <wx/filename.h>
#include <wx/persist.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stdpaths.h>
#include <wx/textctrl.h>
#include <wx/valgen.h>
#include <wx/xrc/xmlres.h>

#include "view/Utf8.h"
#include "data/ShellText.h"

namespace {

// The box's size as the user left it; its place is the screen's middle
// each time, as a dialog's is.
// Saved by the box as it goes, while it is whole (a window's destroy event
// comes when it is a dialog no more).
class PersistentHelpSize : public wxPersistentObject {
public:
    explicit PersistentHelpSize(wxDialog* box) : wxPersistentObject(box) {}
    wxString GetKind() const override { return "Window"; }
    wxString GetName() const override { return "Help"; }
    void Save() const override
    {
        if (Box()->IsMaximized())
            return;  // the size to come back to is the one before
        const wxSize size = Box()->GetSize();
        SaveValue("Width", size.x);
        SaveValue("Height", size.y);
    }
    bool Restore() override
    {
        int width = 0, height = 0;
        if (!RestoreValue("Width", &width) || !RestoreValue("Height", &height))
            return false;
        Box()->SetSize(wxSize(width, height));
        return true;
    }

private:
    wxDialog* Box() const { return static_cast<wxDialog*>(GetObject()); }
};

}  // namespace

wxBEGIN_EVENT_TABLE(CHelpBox, wxDialog)
    EVT_INIT_DIALOG(CHelpBox::OnInitDialog)
wxEND_EVENT_TABLE()

CHelpBox::CHelpBox(wxWindow* parent)
{
    m_loaded = wxXmlResource::Get()->LoadDialog(this, parent, "IDD_HELPBOX");
    if (!m_loaded)
        return;
    auto* text = dynamic_cast<wxTextCtrl*>(FindWindow(XRCID("IDC_HELP_TEXT")));
    wxWindow* ok = FindWindow(wxID_OK);
    if (text == nullptr || ok == nullptr) {
        m_loaded = false;
        return;
    }
    text->SetValidator(wxGenericValidator(&m_strText));
    // The box is made for one showing, so this reads the file anew each time.
    m_strText = vt::FromUtf8(vt::LoadHelpText(vt::ToUtf8(HelpFileName())));
    TransferDataToWindow();
    Arrange(*text, *ok);
}

void CHelpBox::Arrange(wxTextCtrl& text, wxWindow& ok)
{
    // The text fills the box, OK under it at the right; both follow the
    // box's edges as it is resized.
    const int border = FromDIP(10);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(&text, 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, border);
    column->Add(&ok, 0, wxALIGN_RIGHT | wxALL, border);
    SetSizer(column);

    // It opens showing about 80 columns and 30 lines of the text's own font
    // (the system's), and never larger than the screen's working area; it
    // may be made as small as a few lines.
    const int columns = text.GetCharWidth() * 80 + wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this) + FromDIP(12);
    const int lines = text.GetCharHeight() * 30 + FromDIP(8);
    const wxSize fewLines(text.GetCharWidth() * 20, text.GetCharHeight() * 4);
    text.SetMinSize(fewLines);
    column->SetSizeHints(this);
    text.SetMinSize(wxSize(columns, lines));
    wxSize wanted = column->ComputeFittingWindowSize(this);
    text.SetMinSize(fewLines);
    const int display = wxDisplay::GetFromWindow(GetParent() != nullptr ? GetParent() : this);
    const wxRect area = wxDisplay(display == wxNOT_FOUND ? 0u : unsigned(display)).GetClientArea();
    wanted.DecTo(area.GetSize());
    SetSize(wanted);
    wxPersistenceManager::Get().RegisterAndRestore(this, new PersistentHelpSize(this));
    m_sizeKept = true;
    // A size kept from a larger screen is cut to this one's.
    wxSize size = GetSize();
    size.DecTo(area.GetSize());
    SetSize(size);
    Layout();
    CentreOnScreen();
}

CHelpBox::~CHelpBox()
{
    if (m_sizeKept)
        wxPersistenceManager::Get().SaveAndUnregister(this);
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
    // OK takes the focus, not the text, which would show a caret; Escape
    // closes the box as OK does (it has no Cancel).
    if (wxWindow* ok = FindWindow(wxID_OK))
        ok->SetFocus();
}
