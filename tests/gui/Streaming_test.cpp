// The window while the timer streams: what the lap list draws as the laps
// come, the help box and the keyboard during a download, a timer that takes
// a second per request, and letting the timer go while a request is in
// flight. The loop is the program's own (drawing before idle work), and
// what is checked is what the screen shows, not only what a control holds.
#include "GuiTest.h"

#include <cstdlib>
#include <functional>

#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/xrc/xmlres.h>

#include "app/HelpBox.h"
#include "device/DownloadStream.h"
#include "device/SimulatedTimer.h"

namespace guitest {
namespace {

using namespace std::chrono_literals;
using vt::EntryKind;
using vt::test::Header;
using vt::test::Time;

// One run of `laps` laps, as the timer sends it.
// Laps enough (eight seconds of reading at 1 ms a request) that the run is
// still coming when the checks of a test end, also on a busy machine whose
// window takes the bytes in slowly; a test ends at once and lets it go.
constexpr unsigned kLongerThanTheChecks = 200000;

std::vector<std::uint8_t> LongRun(unsigned laps)
{
    vt::TimingRecord record{Header(0x00, 0x51, 0x03, 0x42), {}};
    for (unsigned lap = 1; lap <= laps; ++lap)
        record.entries.push_back(Time(EntryKind::LapTime, lap % 100, 0, 1, lap % 60, 10));
    vt::RecordList list;
    list.AppendRecord() = record;
    std::vector<std::string> warnings;
    auto stream = vt::EncodeStream(list, warnings);
    EXPECT_TRUE(warnings.empty());
    return stream;
}

#ifndef __WXMSW__
// The part of a generic list that draws its rows: the tallest of its
// children (the other is its column headings).
wxWindow& RowsWindow(wxWindow& list)
{
    wxWindow* rows = &list;
    for (wxWindow* child : list.GetChildren())
        if (rows == &list || child->GetSize().y > rows->GetSize().y)
            rows = child;
    return *rows;
}

// Counts the paints a window is sent, leaving them to the window.
class PaintCount {
public:
    explicit PaintCount(wxWindow& window) : m_window(window) { m_window.Bind(wxEVT_PAINT, &PaintCount::OnPaint, this); }
    ~PaintCount() { m_window.Unbind(wxEVT_PAINT, &PaintCount::OnPaint, this); }
    PaintCount(const PaintCount&) = delete;
    PaintCount& operator=(const PaintCount&) = delete;

    int paints = 0;

private:
    void OnPaint(wxPaintEvent& event)
    {
        ++paints;
        event.Skip();
    }

    wxWindow& m_window;
};

#endif

// The help box, answered at once; `shown` says it came, and `seen` is
// called as it comes.
class ExpectHelp : public wxExpectModalBase<CHelpBox, ExpectHelp> {
public:
    explicit ExpectHelp(bool& shown, std::function<void()> seen = {}) : m_shown(shown), m_seen(std::move(seen)) {}

protected:
    int OnInvoked(CHelpBox*) const override
    {
        m_shown = true;
        if (m_seen)
            m_seen();
        return wxID_OK;
    }

private:
    bool& m_shown;
    std::function<void()> m_seen;
};

class StreamingTest : public WindowTest {
protected:
    // A timer with `stream` at `latency` per request, plugged in.
    vt::SimulatedTimer& Stream(const std::vector<std::uint8_t>& stream, std::chrono::milliseconds latency)
    {
        vt::SimulatedTimer& timer = UseSimulator();
        timer.SetStream(stream);
        timer.SetLatency(latency);
        Frame().Raise();
        timer.PlugIn();
        return timer;
    }

    // "&Help" on the menu bar opened, as Alt+H opens it.
    void OpenHelpMenu()
    {
#ifdef __WXMSW__
        // Windows keeps a menu opened with a key in a loop of its own until
        // the user leaves it: its opening and closing, as the system tells them.
        wxMenuBar* bar = Frame().GetMenuBar();
        for (wxEventType type : {wxEVT_MENU_OPEN, wxEVT_MENU_CLOSE}) {
            wxMenuEvent event(type, 0, bar->GetMenu(bar->GetMenuCount() - 1));
            event.SetEventObject(&Frame());
            Frame().ProcessWindowEvent(event);
        }
#else
        PressKey('h', wxMOD_ALT);
#endif
    }

    // The keys a person would press, with the pointer inside the window.
    void PressKey(int key, int modifiers = wxMOD_NONE)
    {
        wxUIActionSimulator keys;
        keys.MouseMove(Frame().GetScreenPosition() + wxPoint(40, 60));
        Pump(50ms);
        keys.Char(key, modifiers);
    }
};

TEST_F(StreamingTest, TheLapListDrawsItsRowsWhileTheTimerStreams)
{
    // Manual procedure: plug in a timer holding a long run, at the real
    // timer's pace (1 ms a request), and watch the lap list while it comes.
    // A list that counts its rows can still draw none until the end: the
    // generic list lays out new rows at idle time and draws nothing before.
    // 1,600 requests: the timer is read on a thread of its own and does not
    // wait for a window that a busy machine slows down.
    Stream(LongRun(kLongerThanTheChecks), 1ms);
    vt::LapListCtrl& list = *Form().lapList;
    // A while of streaming, drawn as the program's loop draws.
    ASSERT_TRUE(RunLoopUntil([&] { return list.GetItemCount() > 1500; }));

#ifndef __WXMSW__
    // The screen as the list last painted it (a window held up for a while
    // catches up in one slice, and the check can come before its paint),
    // before anything here touches the list: asking it where its rows are
    // lays them out.
    {
        PaintCount count(RowsWindow(list));
        ASSERT_TRUE(RunLoopUntil([&] { return count.paints >= 2; }));
    }
    const wxImage shown = OnScreen(list);
    if (const char* keep = std::getenv("VT_KEEP_SNAPSHOTS"))
        shown.SaveFile(wxString::FromUTF8(keep) + "/lap-list-streaming.png", wxBITMAP_TYPE_PNG);
#endif
    // The newest row is on show and selected.
    const long top = list.GetTopItem();
    const long selected = SelectedRow();
    ASSERT_GE(top, 0);
    EXPECT_EQ(selected, list.GetItemCount() - 1);
    EXPECT_GE(selected, top);
    EXPECT_EQ(list.GetItemText(top, 0), wxString::Format("%ld", (top + 1) % 100)) << "a lap's row";
#ifdef __WXMSW__
    // What wine reads back from a window holds no text, so the picture is
    // looked at on GTK.
#else
    // Rows drawn with their text all down the list's visible part (the
    // screen may be a frame behind, scrolled a row or two higher).
    wxRect first, last;
    ASSERT_TRUE(list.GetItemRect(top, first));
    ASSERT_TRUE(list.GetItemRect(selected, last));
    EXPECT_GT(DarkPixels(shown, first), 20) << "the first row on show is drawn with its text";
    const wxRect middle(first.GetLeft(), (first.GetTop() + last.GetTop()) / 2, first.GetWidth(), first.GetHeight());
    EXPECT_GT(DarkPixels(shown, middle), 20) << "a row further down too";
#endif
    // All that while the run was coming in (the timer may be read to its
    // end before a window held up by a busy machine has taken it in).
    const long rows = list.GetItemCount();
    EXPECT_TRUE(RunLoopUntil([&] { return list.GetItemCount() > rows; })) << "the run must still be coming";
}

TEST_F(StreamingTest, KeysAndMenusAnswerDuringADownload)
{
    // Manual procedure: while a long run streams in, press Alt+H: the help
    // box comes at once. The keyboard sits on the form's list, never in a
    // read-only field.
    Stream(LongRun(kLongerThanTheChecks), 1ms);
    ASSERT_TRUE(RunLoopUntil([&] { return Form().lapList->GetItemCount() > 100; }));

    wxWindow* focus = wxWindow::FindFocus();
    EXPECT_NE(focus, Form().date) << "no caret in the date field";
    const bool onTheForm = focus == Form().recordBox || focus == Form().lapList ||
                           (focus != nullptr && focus->GetParent() == Form().lapList);
    EXPECT_TRUE(onTheForm) << (focus != nullptr ? focus->GetName() : wxString("no focus"));

    bool helped = false;
    long rowsThen = 0;
    wxTEST_DIALOG(
        {
            OpenHelpMenu();
            EXPECT_TRUE(RunLoopUntil([&] { return helped; }, 5s)) << "the help box during the download";
        },
        ExpectHelp(helped, [&] { rowsThen = Form().lapList->GetItemCount(); }));
    EXPECT_TRUE(RunLoopUntil([&] { return Form().lapList->GetItemCount() > rowsThen; }))
        << "it came while the run was streaming";
#ifndef __WXMSW__
    // The help menu, whose opening was the command, closes again.
    PressKey(WXK_ESCAPE);
    RunLoopUntil([] { return false; }, 100ms);
#endif
}

TEST_F(StreamingTest, ATimerThatTakesASecondPerRequestLeavesTheWindowFree)
{
    // Manual procedure: a timer that answers each request after a second;
    // meanwhile choose File > Exit. The window answers at once, the link is
    // let go at once, and the timer is closed when its request returns.
    vt::SimulatedTimer& timer = Stream(LongRun(200), 1000ms);
    const std::string path = vt::SimulatedTimer::kTimerPath;
    ASSERT_TRUE(PumpUntil([&] { return Download().IsConnected(); }));
    ASSERT_TRUE(PumpUntil([&] { return timer.Requests() >= 1; }));
    const std::size_t inFlight = timer.Requests();

    // A command and a help box while the request is in flight.
    bool helped = false;
    wxTEST_DIALOG(
        {
            Command(XRCID("ID_HELP_BOX"));
            EXPECT_TRUE(RunLoopUntil([&] { return helped; }, 5s));
        },
        ExpectHelp(helped));
    EXPECT_EQ(timer.Requests(), inFlight) << "answered within the request";

    // The first report arrives; then the link goes in the middle of the next
    // request.
    ASSERT_TRUE(PumpUntil([&] { return Doc().Records().Count() == 1; }, 5s));
    ASSERT_TRUE(PumpUntil([&] { return timer.Requests() > inFlight; }, 5s));
    const std::size_t entries = Doc().Records().At(0).entries.size();
    Download().Disconnect();
    EXPECT_FALSE(Download().IsConnected());
    EXPECT_EQ(StatusText(), "Disconnected!");
    EXPECT_EQ(timer.OpenHandles(path), 1) << "the request in flight still holds the timer";
    ASSERT_TRUE(PumpUntil([&] { return timer.OpenHandles(path) == 0; }, 5s)) << "closed when it returns";
    Pump(100ms);
    EXPECT_EQ(Doc().Records().At(0).entries.size(), entries) << "nothing read after the disconnect arrives";
}

TEST_F(StreamingTest, ANewConnectionWaitsForTheOldRequestToReturn)
{
    // The timer is opened again (File > New, File > Open) while the old
    // link's request is still in flight: the new link opens once the old
    // one has let the timer go.
    vt::SimulatedTimer& timer = Stream(LongRun(200), 300ms);
    const std::string path = vt::SimulatedTimer::kTimerPath;
    ASSERT_TRUE(PumpUntil([&] { return Download().IsConnected() && timer.Requests() >= 1; }));
    Download().Connect();
    EXPECT_TRUE(Download().IsOpening());
    ASSERT_TRUE(PumpUntil([&] { return Download().IsConnected(); }, 5s));
    EXPECT_EQ(timer.OpenHandles(path), 1);
    EXPECT_EQ(StatusText(), "Connected!");
    Download().Disconnect();
    PumpUntil([&] { return timer.OpenHandles(path) == 0; }, 5s);
}

}  // namespace
}  // namespace guitest
