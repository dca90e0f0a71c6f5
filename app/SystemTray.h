// The program's icon in the notification area. Its menu brings the main
// window back with a new document, or ends the program; a double click
// brings the window back too.
#pragma once

#include <wx/taskbar.h>

class CSystemTray : public wxTaskBarIcon {
public:
    ~CSystemTray() override;

    // Puts the icon into the notification area with the tip cut to what the
    // area takes. False when it was not put there, also when there is no
    // notification area at all.
    bool Create(const wxString& tip, const wxBitmapBundle& icon);
    bool IsIconAdded() const { return m_bIconAdded; }
    const wxString& Tip() const { return m_tip; }

    // The icon's menu; the caller (the toolkit, when the icon is clicked) owns it.
    wxMenu* CreatePopupMenu() override;

private:
    void OnRestore(wxCommandEvent& event);
    void OnExit(wxCommandEvent& event);
    void OnLeftDoubleClick(wxTaskBarIconEvent& event);

    bool m_bIconAdded = false;
    wxString m_tip;

    wxDECLARE_EVENT_TABLE();
};
