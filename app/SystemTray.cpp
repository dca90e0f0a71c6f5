#include "app/SystemTray.h"

#include <wx/menu.h>
#include <wx/xrc/xmlres.h>

#include "app/MainFrame.h"
#include "view/Utf8.h"
#include "app/VT4410App.h"
#include "data/ShellText.h"

wxBEGIN_EVENT_TABLE(CSystemTray, wxTaskBarIcon)
    EVT_MENU(XRCID("ID_TRAY_RESTORE"), CSystemTray::OnRestore)
    EVT_MENU(XRCID("ID_TRAY_EXIT"), CSystemTray::OnExit)
    EVT_TASKBAR_LEFT_DCLICK(CSystemTray::OnLeftDoubleClick)
wxEND_EVENT_TABLE()

CSystemTray::~CSystemTray()
{
    if (m_bIconAdded)
        RemoveIcon();
    m_bIconAdded = false;
}

bool CSystemTray::Create(const wxString& tip, const wxBitmapBundle& icon)
{
    m_tip = vt::FromUtf8(vt::TrayTip(vt::ToUtf8(tip)));
    // On X11 the toolkit takes an icon even when no notification area is
    // there to show it, which would leave the user with nothing to click.
    m_bIconAdded = wxTaskBarIcon::IsAvailable() && SetIcon(icon, m_tip);
    return m_bIconAdded;
}

wxMenu* CSystemTray::CreatePopupMenu() { return wxXmlResource::Get()->LoadMenu("IDR_TRAYMENU"); }

void CSystemTray::OnRestore(wxCommandEvent&)
{
    CMainFrame* frame = wxGetApp().MainFrame();
    if (frame == nullptr)
        return;
    frame->ActivateFromOtherInstance();
    wxCommandEvent newCommand(wxEVT_MENU, wxID_NEW);
    newCommand.SetEventObject(frame);
    frame->ProcessWindowEvent(newCommand);
}

void CSystemTray::OnExit(wxCommandEvent&)
{
    // The application's Exit: a real close request to the main window.
    CMainFrame* frame = wxGetApp().MainFrame();
    if (frame == nullptr)
        return;
    wxCommandEvent exitCommand(wxEVT_MENU, wxID_EXIT);
    exitCommand.SetEventObject(frame);
    frame->ProcessWindowEvent(exitCommand);
}

void CSystemTray::OnLeftDoubleClick(wxTaskBarIconEvent&)
{
    wxCommandEvent restore(wxEVT_MENU, XRCID("ID_TRAY_RESTORE"));
    restore.SetEventObject(this);
    ProcessEvent(restore);
}
