// The main window: the menu bar and its keys, a status bar that tells
// whether the timer is connected, and a close button that hides rather
// than quits.
#pragma once

#include <wx/eventfilter.h>
#include <wx/frame.h>
#include <wx/timer.h>

#include "view/DownloadScreen.h"

class CVT4410View;
namespace vt {
class DownloadController;
class Settings;
}  // namespace vt

class CMainFrame : public wxFrame, public vt::DownloadScreen {
public:
    // The settings are those the menu's check marks show and change. The
    // icons are the maker's to give.
    explicit CMainFrame(vt::Settings& settings);
    ~CMainFrame() override;
    // The menu bar with its keys, and the status bar: made by the maker once
    // the resources are loaded, which goes on while the window itself is
    // made (and the toolkit loads its theme for it).
    void MakeBars();
    // The menus' items and the keys of their commands. On GTK the bar holds
    // only its menus' titles until the window is on screen; the items come
    // then, or as soon as a key or a click might want them, whichever is
    // first.
    void FillMenus();
    bool MenusFilled() const { return m_menusFilled; }

    void SetView(CVT4410View* view) { m_view = view; }
    CVT4410View* GetActiveView() const { return m_view; }
    // The download whose link the status bar and the close path follow.
    void SetDownload(vt::DownloadController* download) { m_download = download; }

    // The idle text: "Connected!" while the link is open, else "Disconnected!".
    void ShowIdleMessage();
    // The caption: the document's title and "Velotrak".
    void ShowCaption(const wxString& documentTitle);

    // DownloadScreen: the status bar says whether the timer is connected,
    // or why it cannot be read.
    void LinkChanged(vt::TimerLink link, const std::string& problem) override;
    // The runs of this connection counted ("5 runs: 3 already saved, 2
    // new"); none (all removed): the idle text. Only while connected: the
    // status then says that the timer was let go, or why.
    void CountChanged(const std::string& count) override;

    // The window's inside is the view's form, and the lap chart below it
    // while shown: the window can be resized only then.
    void FitToView();
    // Shows or hides the lap chart, remembered in the settings, and fits
    // the window around it.
    void ShowChart(bool show);

    // "E&xit" and the close button: a new document, no link, hidden window.
    void HideToTray();

    // Whether "E&xit" and the close button hide the window (there is an
    // icon in the notification area to bring it back) or end the program
    // the way the icon's Exit does.
    void SetHideToTray(bool hide);
    bool HidesToTray() const { return m_hideToTray; }

    // The close request that really ends the program (the notification-area
    // icon's Exit): asks "OK to Disconnect?" while connected, then offers to
    // save. False when the user kept the window.
    bool RealClose();

    // A later start of the program: come to the front, also from hidden.
    void ActivateFromOtherInstance();

    // The lock-key panes, as they are now.
    void UpdateKeyIndicators();

protected:
    // Commands reach the view and its document before the frame, as in the
    // framework the program was designed for.
    bool TryBefore(wxEvent& event) override;
    // The menu's help texts give way to the idle text when the menu closes.
    void DoGiveHelp(const wxString& text, bool show) override;

private:
    void OnClose(wxCloseEvent& event);
    void OnHideWindow(wxCommandEvent& event);
    void OnUpdateHideWindow(wxUpdateUIEvent& event);
    void OnUpdateContinueSave(wxUpdateUIEvent& event);
    void OnViewChart(wxCommandEvent& event);
    void OnUpdateViewChart(wxUpdateUIEvent& event);
    void OnMenuOpen(wxMenuEvent& event);
    void OnMenuClose(wxMenuEvent& event);
    void OnIndicatorTimer(wxTimerEvent& event);
    void OnDropFiles(wxDropFilesEvent& event);

    vt::Settings& m_settings;
    wxStatusBar* m_statusBar = nullptr;
    CVT4410View* m_view = nullptr;
    vt::DownloadController* m_download = nullptr;
    bool m_connected = false;  // as the download last said
    wxTimer m_indicatorTimer;
    bool m_realClose = false;
    bool m_hideToTray = true;
    bool m_menusFilled = false;
    int m_openBarMenus = 0;             // menus of the bar open right now
    wxLongLong m_lastBarMenuClose = 0;  // when one last closed, in ms
    // A key or a click reaching the program's windows: no menu of the bar
    // is open then. A command's key (Ctrl+C) has Windows tell the menu that
    // holds the command that it opens, to bring its items up to date, and
    // never that it closes again. The first of them fills the menus, before
    // the toolkit looks for the key's command or opens a menu.
    class InputWatch : public wxEventFilter {
    public:
        explicit InputWatch(CMainFrame& frame) : m_frame(frame) {}
        int FilterEvent(wxEvent& event) override;

    private:
        CMainFrame& m_frame;
    };
    InputWatch m_inputWatch{*this};

    wxDECLARE_EVENT_TABLE();
};
