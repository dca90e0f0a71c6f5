// The download as the window runs it: the connection to the timer (its
// reader thread and decoder), the plug-in and pull-out notices, and the
// rhythm in which what arrives is drawn. The reader thread only wakes the
// window's thread; the news is decoded into the document in short slices
// at the toolkit's idle time (the application calls ProcessIdle), so that
// drawing, keys and menus always come first.
#pragma once

#include <chrono>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include <wx/event.h>
#include <wx/timer.h>

#include "data/Settings.h"
#include "device/DeviceFactory.h"
#include "device/DownloadSession.h"
#include "view/DownloadScreen.h"

class CMainFrame;
class CVT4410Doc;
class wxEventLoopSource;
class wxEventLoopSourceHandler;

namespace vt {

class DeviceHook;

class DownloadController : public wxEvtHandler {
public:
    // Downloads are named into the settings' record folder.
    explicit DownloadController(const Settings& settings);
    ~DownloadController() override;
    DownloadController(const DownloadController&) = delete;
    DownloadController& operator=(const DownloadController&) = delete;

    // What a download fills, and the parts of the window that show the
    // connection; the frame comes to the front when a timer is connected,
    // and its window receives the system's device notices on Windows.
    void Attach(CVT4410Doc& document, CMainFrame& frame, std::initializer_list<DownloadScreen*> screens);
    // Lets go of the device and the notices before the window goes.
    void Detach();

    // The device to talk to (the real timer or the simulated one) and the
    // source of its plug-in and pull-out notices.
    void UseDevice(DeviceSetup setup);
    DeviceWatcher* Watcher() const { return m_device.watcher.get(); }
    SimulatedTimer* Simulator() const { return m_device.simulator; }

    // What follows every New and Open: the notices are followed, and the
    // timer is opened if it is there.
    void Start(bool bringToFront = true);
    // For tests: runs in Start between the start of the watch on the notices
    // and the first search for the timer, where a timer plugged in is seen
    // by both.
    void SetStartHook(std::function<void()> hook) { m_startHook = std::move(hook); }

    // Opens the timer on a reader thread; once it is open the status says
    // "Connected!" and the window comes to the front (unless told not to:
    // at start-up the window is shown, or kept hidden, by the program).
    void Connect(bool bringToFront = true);
    // Lets the timer go at once, even while a request is in flight.
    void Disconnect();
    bool IsConnected() const { return m_session.IsConnected(); }
    // Between Connect and the reader's answer.
    bool IsOpening() const { return m_session.LinkState() == DownloadSession::State::Opening; }
    void OnDeviceChange(const DeviceChange& change);
    void StopWatchingDevices();

    DownloadSession& Session() { return m_session; }

    // While held, nothing read is decoded into the document; the reader goes
    // on and its news waits. Closing holds it while it asks its questions,
    // so that a close given up leaves the connection and the document as
    // they were.
    void Hold(bool hold);

    // The toolkit's idle time, after its own idle work: one slice of
    // decoding when news waits. True when more idle time is wanted at once.
    bool ProcessIdle();

    // The longest the window's thread decodes before the toolkit's own work
    // comes first again.
    static constexpr std::chrono::milliseconds kSliceBudget{8};
    // The least time between two drawings of the lap chart while a download
    // streams.
    static constexpr std::chrono::milliseconds kChartPeriod{100};

private:
    void WatchDevices();
    // Decodes what the reader has handed over and the window has not yet
    // taken, before a removal lets the link go.
    void TakeWhatWasRead();
    // The longest a removal spends on that.
    static constexpr std::chrono::milliseconds kTakeAtRemoval{500};
    // The reader has news: decoding waits for the toolkit's idle time.
    void OnNews(wxThreadEvent& event);
    void OnChartTimer(wxTimerEvent& event);
    // One slice of decoding; true when news is left.
    bool DecodeSlice();
    // What an event of the session means for the window.
    void Show(const DownloadSession::Progress& progress);
    // The link as it is now, to every part that shows it.
    void ShowLink();
    // Tells every part that shows the connection.
    template <typename... Args, typename... Given>
    void Tell(void (DownloadScreen::*news)(Args...), Given&&... given)
    {
        for (DownloadScreen* screen : m_screens)
            (screen->*news)(given...);
    }
    // The chart's news drawn now, or once kChartPeriod has passed since it
    // was last drawn.
    void DrawChart(bool now);

    DownloadSession m_session;
    DeviceSetup m_device;
    CVT4410Doc* m_document = nullptr;
    CMainFrame* m_frame = nullptr;
    std::vector<DownloadScreen*> m_screens;
    bool m_bringToFront = true;
    bool m_newsWaiting = false;
    // Set while a slice runs, its message boxes included: the box's own
    // event loop must not start another over the same news.
    bool m_busy = false;
    bool m_held = false;
    bool m_timerIdle = false;  // the timer paused since the connection opened
    bool m_arrivedWhileOpening = false;  // a timer was plugged in while one was being opened
    std::function<void()> m_startHook;
    wxTimer m_chartTimer;
    bool m_chartDue = false;  // the document took news since the chart was last drawn
    std::chrono::steady_clock::time_point m_chartDrawnAt{};

#ifdef __WXMSW__
    std::unique_ptr<DeviceHook> m_deviceHook;
#else
    // The watch on the device watcher's descriptor (null while none).
    wxEventLoopSource* m_deviceNotify = nullptr;
    std::unique_ptr<wxEventLoopSourceHandler> m_deviceHandler;
#endif
};

}  // namespace vt
