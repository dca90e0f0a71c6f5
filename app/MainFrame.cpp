#include "app/MainFrame.h"

#include <wx/display.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/statusbr.h>
#include <wx/utils.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>
#include <cmath>

#include <wx/panel.h>
#include <wx/textctrl.h>

#include "view/MessageDialog.h"
#include "app/DownloadController.h"
#include "app/Resources.h"
#include "app/VT4410App.h"
#include "app/VT4410Doc.h"
#include "data/Settings.h"
#include "resources/Strings.h"
#include "view/CVT4410View.h"
#include "view/FormChartSplit.h"
#include "view/LapChartCtrl.h"
#include "view/Utf8.h"

namespace {

constexpr int kIndicatorPollMs = 250;
const char* const kMenuBar = "IDR_MAINFRAME";

// The lap chart's height when the window opens, in dialog units (its least
// is what the chart needs to be read).
constexpr int kChartHeight = 120;
// And at least this much above its least, in pixels at the usual resolution
// (a small font makes dialog units small).
constexpr int kChartAboveLeast = 60;
// A menu of the bar opening this soon after another closed is the pointer
// or the arrow keys passing on to it.
constexpr long kPassOverMs = 150;

struct Indicator {
    wxKeyCode key;
    const char* text;
};
const Indicator kIndicators[] = {
    {WXK_CAPITAL, vt::res::kCapsIndicator},
    {WXK_NUMLOCK, vt::res::kNumIndicator},
    {WXK_SCROLL, vt::res::kScrollIndicator},
};

}  // namespace

wxBEGIN_EVENT_TABLE(CMainFrame, wxFrame)
    EVT_CLOSE(CMainFrame::OnClose)
    EVT_MENU(XRCID("ID_HIDE_WINDOW"), CMainFrame::OnHideWindow)
    EVT_UPDATE_UI(XRCID("ID_HIDE_WINDOW"), CMainFrame::OnUpdateHideWindow)
    EVT_UPDATE_UI(XRCID("ID_CONTINUE_SAVE"), CMainFrame::OnUpdateContinueSave)
    EVT_MENU(XRCID("ID_VIEW_CHART"), CMainFrame::OnViewChart)
    EVT_UPDATE_UI(XRCID("ID_VIEW_CHART"), CMainFrame::OnUpdateViewChart)
    EVT_MENU_OPEN(CMainFrame::OnMenuOpen)
    EVT_MENU_CLOSE(CMainFrame::OnMenuClose)
    EVT_TIMER(wxID_ANY, CMainFrame::OnIndicatorTimer)
    EVT_DROP_FILES(CMainFrame::OnDropFiles)
wxEND_EVENT_TABLE()

CMainFrame::CMainFrame(vt::Settings& settings)
    : wxFrame(nullptr, wxID_ANY, vt::res::kAppTitle, wxDefaultPosition, wxDefaultSize,
              // Made resizable, so that it can be while the lap chart is
              // shown; the view fixes its size while the chart is hidden.
              wxDEFAULT_FRAME_STYLE & ~wxMAXIMIZE_BOX),
      m_settings(settings),
      m_indicatorTimer(this)
{
    wxEvtHandler::AddFilter(&m_inputWatch);
}

void CMainFrame::MakeBars()
{
    SetMenuBar(vt::res::MenuBarTitles(kMenuBar));
#ifdef __WXGTK__
    // GTK makes a widget for each item as it is added, which held the
    // window's showing up by over a millisecond: the items come once the
    // window is on screen, or with the first key or click (InputWatch).
    CallAfter([this] { FillMenus(); });
#else
    // Windows looks a key's command up before the program sees the key.
    FillMenus();
#endif

    m_statusBar = new wxStatusBar(this, wxID_ANY, wxSTB_SHOW_TIPS | wxSTB_ELLIPSIZE_END | wxFULL_REPAINT_ON_RESIZE);
    // The message pane stretches; each indicator pane fits its text.
    int widths[1 + std::size(kIndicators)] = {-1};
    for (std::size_t i = 0; i < std::size(kIndicators); ++i)
        widths[i + 1] = m_statusBar->GetTextExtent(kIndicators[i].text).x + 2 * m_statusBar->GetTextExtent("W").x;
    m_statusBar->SetFieldsCount(int(std::size(widths)), widths);
    SetStatusBar(m_statusBar);
    ShowIdleMessage();
    UpdateKeyIndicators();
    m_indicatorTimer.Start(kIndicatorPollMs);
}

void CMainFrame::FillMenus()
{
    if (m_menusFilled || GetMenuBar() == nullptr)
        return;
    m_menusFilled = true;
    vt::res::FillMenuBar(*GetMenuBar(), kMenuBar);
    SetHideToTray(m_hideToTray);  // Exit's status text, which says what it does
    SetAcceleratorTable(vt::res::MainAccelerators(*GetMenuBar()));
}

bool CMainFrame::TryBefore(wxEvent& event)
{
    if (m_view != nullptr && event.IsCommandEvent() && m_view->ProcessEventLocally(event))
        return true;
    return wxFrame::TryBefore(event);
}

void CMainFrame::DoGiveHelp(const wxString& text, bool show)
{
    if (show)
        wxFrame::DoGiveHelp(text, show);
    else
        ShowIdleMessage();
}

void CMainFrame::ShowIdleMessage()
{
    if (m_statusBar == nullptr)
        return;
    SetStatusText(m_connected ? vt::res::kConnected : vt::res::kIdleMessage, 0);
}

void CMainFrame::LinkChanged(vt::TimerLink link, const std::string& problem)
{
    // A timer that paused is still connected: the status keeps what it says,
    // a count included.
    if (link == vt::TimerLink::Idle && m_connected)
        return;
    m_connected = link != vt::TimerLink::Disconnected;
    ShowIdleMessage();
    // A system that cannot read the timer at all says why, not just
    // "Disconnected!".
    if (!m_connected && !problem.empty() && m_statusBar != nullptr)
        SetStatusText(vt::FromUtf8(problem), 0);
}

void CMainFrame::CountChanged(const std::string& count)
{
    // A timer let go is said first: a count that comes after it (the last
    // runs of a timer pulled out are known only then) does not hide it.
    if (!m_connected)
        return;
    if (count.empty())
        ShowIdleMessage();
    else if (m_statusBar != nullptr)
        SetStatusText(vt::FromUtf8(count), 0);
}

void CMainFrame::ShowCaption(const wxString& documentTitle) { SetTitle(documentTitle + " - " + vt::res::kAppTitle); }

void CMainFrame::FitToView()
{
    wxPanel* form = m_view != nullptr ? m_view->Form().Panel() : nullptr;
    vt::FormChartSplit* split = m_view != nullptr ? m_view->Split() : nullptr;
    if (form == nullptr || split == nullptr || m_view->Form().ControlsForTests().lapList == nullptr)
        return;
    // The chart, when shown, lies below the form; the room beyond both
    // their least heights is shared between them by the sash.
    const wxSize client = m_view->Form().FittingSize();
    form->SetMinSize(client);

    const bool chart = m_view->Chart().IsShown();
    split->ShowChart(chart);
    const wxSize before = GetClientSize();
    const bool wasResizable = GetMaxClientSize() != GetMinClientSize();
    wxSize least = client, wanted = client;
    if (chart) {
        const int leastChart = m_view->Chart().Control()->LeastHeight();
        const int sash = split->GetSashSize();
        split->SetLeast(client.y, leastChart);
        split->SetShare(m_settings.ListShare());
        split->SetShareWatch([this](double share) { m_settings.SetListShare(share); });
        least.y += sash + leastChart;
        // As the window opens, the chart at its usual height, and the form
        // its share of the room that takes beyond their least heights.
        const int chartHeight = std::max(form->ConvertDialogToPixels(wxSize(0, kChartHeight)).y,
                                         leastChart + FromDIP(kChartAboveLeast));
        const double share = std::min(split->Share(), 0.9);
        wanted.y += sash + leastChart + int(std::lround((chartHeight - leastChart) / (1 - share)));
        const wxRect area = wxDisplay(unsigned(std::max(0, wxDisplay::GetFromWindow(this)))).GetClientArea();
        const wxSize frame = GetSize() - GetClientSize();
        wanted.y = std::max(least.y, std::min(wanted.y, area.height - frame.y));
        // A size the user gave the window stays.
        if (wasResizable && before.x >= least.x && before.y >= least.y)
            wanted = before;
    }
#ifdef __WXMSW__
    // Windows draws a sizing border only on a window that can be resized.
    // (GTK keeps the window as it was made, and the limits below hold it.)
    long style = GetWindowStyleFlag();
    style = chart ? style | wxRESIZE_BORDER : style & ~wxRESIZE_BORDER;
    if (style != GetWindowStyleFlag())
        SetWindowStyleFlag(style);
#endif
    // Lowest first, so that neither limit refuses the other.
    SetMinClientSize(wxSize(-1, -1));
    SetMaxClientSize(chart ? wxSize(-1, -1) : least);
    SetMinClientSize(least);
    if (GetClientSize() != wanted)
        SetClientSize(wanted);
    Layout();
}

void CMainFrame::ShowChart(bool show)
{
    if (m_view == nullptr || m_view->Form().Panel() == nullptr)
        return;
    m_settings.SetShowChart(show);  // remembered for the next start
    m_view->Chart().Show(show);
    FitToView();
}

void CMainFrame::OnViewChart(wxCommandEvent&) { ShowChart(m_view != nullptr && !m_view->Chart().IsShown()); }

void CMainFrame::OnUpdateViewChart(wxUpdateUIEvent& event)
{
    const bool form = m_view != nullptr && m_view->Form().Panel() != nullptr;
    event.Enable(form);
    event.Check(form && m_view->Chart().IsShown());
}

void CMainFrame::UpdateKeyIndicators()
{
    for (std::size_t i = 0; i < std::size(kIndicators); ++i) {
        const wxString text = wxGetKeyState(kIndicators[i].key) ? kIndicators[i].text : "";
        if (GetStatusBar()->GetStatusText(int(i) + 1) != text)
            SetStatusText(text, int(i) + 1);
    }
}

void CMainFrame::OnIndicatorTimer(wxTimerEvent&) { UpdateKeyIndicators(); }

void CMainFrame::HideToTray()
{
    // New asks to save a modified document; whatever the answer, the window
    // goes.
    wxCommandEvent newCommand(wxEVT_MENU, wxID_NEW);
    newCommand.SetEventObject(this);
    ProcessWindowEvent(newCommand);

    // Also a connection New began to open: the hidden window stays hidden.
    if (m_download != nullptr) {
        m_download->Disconnect();
        ShowIdleMessage();
    }
    Iconize(true);
    wxMilliSleep(500);
    Hide();
}

void CMainFrame::SetHideToTray(bool hide)
{
    m_hideToTray = hide;
    if (wxMenuBar* bar = m_menusFilled ? GetMenuBar() : nullptr)
        bar->SetHelpString(XRCID("ID_HIDE_WINDOW"), hide ? vt::res::kHideWindowHelp : vt::res::kQuitHelp);
}

bool CMainFrame::RealClose()
{
    m_realClose = true;
    const bool closed = Close();
    m_realClose = false;
    return closed;
}

void CMainFrame::OnClose(wxCloseEvent& event)
{
    if (!m_realClose && m_hideToTray && event.CanVeto()) {
        // The title bar's close button, like "E&xit", only hides.
        event.Veto();
        HideToTray();
        return;
    }

    if (m_download != nullptr && m_download->IsConnected() && event.CanVeto()) {
        wxString caption;
        if (wxDocument* doc = m_view != nullptr ? m_view->GetDocument() : nullptr)
            caption = doc->GetFilename();
        vt::MessageDialog ask(m_view != nullptr ? m_view->Form().Panel() : nullptr, vt::res::kOkToDisconnect, caption,
                        wxYES_NO | wxICON_WARNING);
        if (ask.ShowModal() != wxID_YES) {
            event.Veto();
            return;
        }
    }

    // The link is let go only once nothing can stop the close: a Cancel at
    // the save question must leave the program connected and reading, and
    // the document as the question showed it (the news waits meanwhile).
    if (event.CanVeto() && m_view != nullptr) {
        if (m_download != nullptr)
            m_download->Hold(true);
        wxDocument* doc = m_view->GetDocument();
        const bool saved = doc == nullptr || doc->OnSaveModified();
        if (m_download != nullptr)
            m_download->Hold(false);
        if (!saved) {
            event.Veto();
            return;
        }
    }
    if (m_download != nullptr) {
        m_download->Disconnect();  // a connection still opening goes too
        ShowIdleMessage();
    }
    m_indicatorTimer.Stop();
    Destroy();
}

void CMainFrame::OnHideWindow(wxCommandEvent&)
{
    if (m_hideToTray) {
        HideToTray();
        return;
    }
    wxCommandEvent exitCommand(wxEVT_MENU, wxID_EXIT);
    exitCommand.SetEventObject(this);
    ProcessWindowEvent(exitCommand);
}

void CMainFrame::OnUpdateHideWindow(wxUpdateUIEvent& event) { event.Enable(true); }

void CMainFrame::OnUpdateContinueSave(wxUpdateUIEvent& event)
{
    event.Enable(true);
    event.Check(m_settings.ContinueSave());
}

CMainFrame::~CMainFrame() { wxEvtHandler::RemoveFilter(&m_inputWatch); }

int CMainFrame::InputWatch::FilterEvent(wxEvent& event)
{
    const wxEventType type = event.GetEventType();
    const bool input = type == wxEVT_KEY_DOWN || type == wxEVT_KEY_UP || type == wxEVT_LEFT_DOWN ||
                       type == wxEVT_RIGHT_DOWN || type == wxEVT_MIDDLE_DOWN;
    if (input)
        m_frame.m_openBarMenus = 0;
    // A key is first the window's hook's, then its accelerators'.
    if (!m_frame.m_menusFilled && (input || type == wxEVT_CHAR_HOOK))
        m_frame.FillMenus();
    return Event_Skip;
}

void CMainFrame::OnMenuOpen(wxMenuEvent& event)
{
    FillMenus();
    // "&Help" is a command on the menu bar itself: its empty menu opening is
    // the click, or its key. The pointer sliding over it from an open menu
    // (or the arrow keys moving there) opens it too, while or right after
    // another menu of the bar is open: that is no command.
    wxMenuBar* bar = GetMenuBar();
    wxMenu* menu = event.GetMenu();
    if (bar != nullptr && menu != nullptr && menu->GetMenuBar() == bar) {
        const bool passingOver =
            m_openBarMenus > 0 || wxGetLocalTimeMillis() - m_lastBarMenuClose < kPassOverMs;
        ++m_openBarMenus;
        if (!passingOver && menu == bar->GetMenu(bar->GetMenuCount() - 1)) {
            CallAfter([this] {
                wxCommandEvent help(wxEVT_MENU, XRCID("ID_HELP_BOX"));
                help.SetEventObject(this);
                ProcessWindowEvent(help);
            });
        }
    }
    event.Skip();
}

void CMainFrame::OnMenuClose(wxMenuEvent& event)
{
    wxMenuBar* bar = GetMenuBar();
    wxMenu* menu = event.GetMenu();
    if (bar != nullptr && menu != nullptr && menu->GetMenuBar() == bar && m_openBarMenus > 0) {
        --m_openBarMenus;
        m_lastBarMenuClose = wxGetLocalTimeMillis();
    }
    event.Skip();
}

void CMainFrame::ActivateFromOtherInstance()
{
    Show();
    if (IsIconized())
        Iconize(false);
    Raise();
    SetFocus();
}

void CMainFrame::OnDropFiles(wxDropFilesEvent& event)
{
    // Each file in turn, as File > Open would; the last one read stays.
    for (int i = 0; i < event.GetNumberOfFiles(); ++i)
        wxGetApp().OpenDocumentFile(event.GetFiles()[i]);
}
