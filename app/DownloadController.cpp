#include "app/DownloadController.h"

#include <wx/app.h>
#include <wx/evtloopsrc.h>

#ifdef __WXMSW__
#include "app/DeviceHook_win.h"
#endif
#include "app/MainFrame.h"
#include "app/VT4410Doc.h"

namespace vt {

DownloadController::DownloadController(const Settings& settings)
    : m_session(settings), m_chartTimer(this)
{
    Bind(wxEVT_THREAD, &DownloadController::OnNews, this);
    Bind(wxEVT_TIMER, &DownloadController::OnChartTimer, this);
}

DownloadController::~DownloadController() { Detach(); }

void DownloadController::Attach(CVT4410Doc& document, CMainFrame& frame, std::initializer_list<DownloadScreen*> screens)
{
    m_document = &document;
    m_frame = &frame;
    m_screens = screens;
    // The count is the document's to work out (it knows which runs are
    // saved), and the connection's to show.
    document.SetCountWatch([this](const std::string& count) { Tell(&DownloadScreen::CountChanged, count); });
}

void DownloadController::Detach()
{
    StopWatchingDevices();
    m_session.Disconnect();
    m_session.SetBackend(nullptr);
    m_chartTimer.Stop();
    m_chartDue = false;
    m_newsWaiting = false;
    if (m_document != nullptr)
        m_document->SetCountWatch(nullptr);
    m_document = nullptr;
    m_frame = nullptr;
    m_screens.clear();
}

void DownloadController::UseDevice(DeviceSetup setup)
{
    const bool wasOpen = m_session.LinkState() != DownloadSession::State::Closed;
    StopWatchingDevices();
    m_session.SetBackend(nullptr);  // disconnects
    if (wasOpen)
        ShowLink();
    m_device = std::move(setup);
    m_session.SetBackend(m_device.backend);
    if (m_frame != nullptr)
        WatchDevices();
}

void DownloadController::Start(bool bringToFront)
{
    if (m_frame == nullptr)
        return;
    WatchDevices();
    if (m_startHook)
        m_startHook();
    Connect(bringToFront);
}

void DownloadController::Connect(bool bringToFront)
{
    m_bringToFront = bringToFront;
    m_arrivedWhileOpening = false;
    // Opening closes first: what the last connection left unread is gone,
    // and the status changes once the reader has an answer.
    m_session.Connect([this] { wxQueueEvent(this, new wxThreadEvent(wxEVT_THREAD)); });
}

void DownloadController::Disconnect()
{
    m_session.Disconnect();
    if (m_document != nullptr)
        m_document->DownloadEnded();
    DrawChart(true);
    ShowLink();
}

void DownloadController::OnDeviceChange(const DeviceChange& change)
{
    switch (ActionFor(change, m_session.OpenPath())) {
    case DeviceAction::Connect:
        // One plug-in is one connection: the search at start-up and the
        // system's notice may both see the same timer, and a second connect
        // would drop what the first has read. A timer still being opened
        // may be refused before the system's rules let it be opened: the
        // notice that follows them is then tried once the refusal is in.
        if (m_session.LinkState() == DownloadSession::State::Open)
            break;
        if (IsOpening()) {
            m_arrivedWhileOpening = true;
            break;
        }
        Connect();
        break;
    case DeviceAction::Disconnect:
        // What the timer sent before it went is the user's: the notice may
        // come before the window had the idle time to decode it.
        TakeWhatWasRead();
        Disconnect();
        break;
    case DeviceAction::None:
        break;
    }
}

void DownloadController::TakeWhatWasRead()
{
    if (m_busy)
        return;  // a message box of a slice is open: that slice goes on after it
    // Whether or not its wake has been seen yet.
    const auto most = std::chrono::steady_clock::now() + kTakeAtRemoval;
    while (DecodeSlice() && std::chrono::steady_clock::now() < most) {
    }
}

void DownloadController::OnNews(wxThreadEvent&)
{
    // Posting the event woke the toolkit's idle time too: the decoding
    // happens there, after the window has drawn and answered its keys.
    m_newsWaiting = true;
}

void DownloadController::Hold(bool hold)
{
    m_held = hold;
    if (!hold && m_newsWaiting)
        wxWakeUpIdle();
}

bool DownloadController::ProcessIdle()
{
    if (!m_newsWaiting || m_busy || m_held)
        return false;
    if (!DecodeSlice())
        return false;
#ifdef __WXGTK__
    // GTK's idle step runs again at once for as long as no input waits,
    // whether the window needs drawing or not; a new wake-up instead comes
    // after the drawing and the timers, which GLib ranks above idle work.
    wxWakeUpIdle();
    return false;
#else
    return true;
#endif
}

bool DownloadController::DecodeSlice()
{
    if (m_document == nullptr) {
        m_newsWaiting = false;
        return false;
    }
    m_busy = true;
    m_newsWaiting = false;  // news from now on wakes us again
    const auto deadline = std::chrono::steady_clock::now() + kSliceBudget;
    bool more = false;
    Tell(&DownloadScreen::SliceBegins);
    for (;;) {
        const DownloadSession::Progress p = m_session.Process(*m_document, deadline);
        more = p.more;
        m_chartDue = m_chartDue || p.data;
        if (p.paused || p.ended)
            m_document->DownloadEnded();
        if (p.paused && !m_timerIdle) {
            m_timerIdle = true;
            ShowLink();
        }
        if (!p.opened && !p.ended)
            break;
        // What came before the event is on screen before the event shows.
        Tell(&DownloadScreen::SliceEnds);
        Show(p);
        if (!more || std::chrono::steady_clock::now() >= deadline)
            break;
        Tell(&DownloadScreen::SliceBegins);
    }
    Tell(&DownloadScreen::SliceEnds);
    DrawChart(false);
    m_busy = false;
    // A wake that came during a message box stays.
    m_newsWaiting = m_newsWaiting || more;
    return m_newsWaiting;
}

void DownloadController::Show(const DownloadSession::Progress& progress)
{
    if (progress.opened) {
        if (m_document != nullptr)
            m_document->ConnectionOpened();
        m_timerIdle = false;
        ShowLink();
        if (m_bringToFront && m_frame != nullptr) {
            if (!m_frame->IsShown() || m_frame->IsIconized()) {
                m_frame->Show();
                m_frame->Iconize(false);
            }
            m_frame->Raise();
        }
        return;
    }
    if (!progress.ended)
        return;
    switch (*progress.ended) {
    case DownloadOutcome::Finished:
    case DownloadOutcome::Interrupted:  // no session ends a download so
        break;
    case DownloadOutcome::NotFound:
        if (m_arrivedWhileOpening) {
            Connect(m_bringToFront);
            break;
        }
        // A link that was open before is closed now: the status says so.
        ShowLink();
        break;
    case DownloadOutcome::ReadFailed:
        DrawChart(true);
        ShowLink();
        break;
    case DownloadOutcome::Corrupted:
    case DownloadOutcome::BufferFull:
        // The link is closed already; the box comes after the status says so.
        DrawChart(true);
        ShowLink();
        if (const char* text = OutcomeWindowText(*progress.ended))
            Tell(&DownloadScreen::DownloadFailed, std::string(text));
        break;
    }
}

void DownloadController::ShowLink()
{
    const TimerLink link = !IsConnected() ? TimerLink::Disconnected : m_timerIdle ? TimerLink::Idle : TimerLink::Reading;
    Tell(&DownloadScreen::LinkChanged, link, IsConnected() ? std::string() : m_session.Problem());
}

void DownloadController::DrawChart(bool now)
{
    // While a download streams, the chart is drawn anew a few times a second
    // rather than after every slice: it is the window's largest drawing, and
    // the lap list already shows each entry as it comes.
    if (!m_chartDue)
        return;
    const auto time = std::chrono::steady_clock::now();
    const auto since = time - m_chartDrawnAt;
    if (now || since >= kChartPeriod) {
        m_chartTimer.Stop();
        m_chartDue = false;
        Tell(&DownloadScreen::ChartDue);
        m_chartDrawnAt = time;
    } else if (!m_chartTimer.IsRunning()) {
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(kChartPeriod - since);
        m_chartTimer.StartOnce(int(wait.count()) + 1);
    }
}

void DownloadController::OnChartTimer(wxTimerEvent&) { DrawChart(true); }

}  // namespace vt
