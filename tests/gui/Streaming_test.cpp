// The window while the timer streams: what the lap list draws as the laps
// come, the help box and the keyboard during a download, a timer that takes
// a second per request, and letting the timer go while a request is in
// flight. The loop is the program's own (drawing before idle work), and
// what is checked is what the screen shows, not only what a control holds.
#include "GuiTest.h"

#include <cstdlib>

#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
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
// What the screen shows of a window's inside right now.
wxImage OnScreen(wxWindow& window)
{
    const wxSize size = window.GetClientSize();
    const wxPoint origin = window.ClientToScreen(wxPoint(0, 0));
    wxBitmap picture(size);
    {
        wxMemoryDC memory(picture);
        wxScreenDC screen;
        memory.Blit(0, 0, size.x, size.y, &screen, origin.x, origin.y);
    }
    return picture.ConvertToImage();
}

// Pixels in `area` much darker than the list's background: the strokes of
// its text.
int DarkPixels(const wxImage& image, const wxRect& area)
{
    int dark = 0;
    const wxRect inside = area.Intersect(wxRect(image.GetSize()));
    for (int y = inside.GetTop(); y <= inside.GetBottom(); ++y)
        for (int x = inside.GetLeft(); x <= inside.GetRight(); ++x)
            if (image.GetRed(x, y) + image.GetGreen(x, y) + image.GetBlue(x, y) < 3 * 110)
                ++dark;
    return dark;
}
#endif

// The help box, answered at once; `shown` says it came.
class ExpectHelp : public wxExpectModalBase<CHelpBox, ExpectHelp> {
public:
    explicit ExpectHelp(bool& shown) : m_shown(shown) {}

protected:
    int OnInvoked(CHelpBox*) const override
    {
        m_shown = true;
        return wxID_OK;
    }

private:
    bool& m_shown;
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

// `count` runs of laps with their splits and speeds, closed by the stop
// time, as the timer sends them.
std::vector<std::uint8_t> ManyRuns(unsigned count)
{
    vt::RecordList list;
    for (unsigned r = 0; r < count; ++r) {
        vt::TimingRecord& record = list.AppendRecord();
        record.header = Header(r % 2 ? 0x09 : 0x00, 0x51, 0x03, 0x42);
        unsigned split = 0;
        for (unsigned lap = 1; lap <= 6; ++lap) {
            split += 70 + lap;
            record.entries.push_back(Time(EntryKind::LapTime, lap, 0, 1, 10 + lap, 25));
            record.entries.push_back(Time(EntryKind::SplitTime, lap, 0, split / 60, split % 60, 25));
            record.entries.push_back(vt::test::Speed(EntryKind::LapSpeed, 2000 + lap));
        }
        record.entries.push_back(Time(EntryKind::StopTime, 0, 0, split / 60, split % 60, 25));
    }
    std::vector<std::string> warnings;
    auto stream = vt::EncodeStream(list, warnings);
    EXPECT_TRUE(warnings.empty());
    return stream;
}

TEST_F(StreamingTest, TheLapListDrawsItsRowsWhileTheTimerStreams)
{
    // Manual procedure: plug in a timer holding many runs, at the real
    // timer's pace (1 ms a request), and watch the lap list while they
    // come. A list that only counts its rows can still draw none until the
    // end.
    vt::SimulatedTimer& timer = Stream(ManyRuns(400), 1ms);
    CLapListCtrl& list = *View().lapList;
    // A while of streaming, drawn as the program's loop draws.
    ASSERT_TRUE(RunLoopUntil([&] { return Doc().records.Count() > 100 && list.GetItemCount() >= 3; }));
    ASSERT_GT(timer.Remaining(), 0u) << "the runs must still be coming; " << Doc().records.Count()
                                     << " records in, the list counts " << list.GetItemCount();

    // The rows the list holds are the shown record's, so far.
    const long top = list.GetTopItem();
    ASSERT_GE(top, 0);
    const long selected = SelectedRow();
    ASSERT_GT(selected, top) << "the newest row is on show, below the first one visible";
    // Two rows a lap: its times, then its speed.
    const long lapRow = top - top % 2;
    EXPECT_EQ(list.GetItemText(lapRow, 0), wxString::Format("%ld", lapRow / 2 + 1)) << "a lap's row";

#ifdef __WXMSW__
    // What wine reads back from a window holds no text, so the picture is
    // looked at on GTK; here the program's loop has drawn (idle time came,
    // the lap list's own work included) when it answers the test's timer.
#else
    // What is due to be drawn is drawn now; a list that has not laid out
    // its rows draws nothing even so.
    list.Update();
    const wxImage shown = OnScreen(list);
    if (const char* keep = std::getenv("VT_KEEP_SNAPSHOTS"))
        shown.SaveFile(wxString::FromUTF8(keep) + "/lap-list-streaming.png", wxBITMAP_TYPE_PNG);
    wxRect firstRow, lastRow;
    ASSERT_TRUE(list.GetItemRect(top, firstRow));
    ASSERT_TRUE(list.GetItemRect(selected, lastRow));
    EXPECT_GT(DarkPixels(shown, firstRow), 20) << "row " << top << " is drawn with its text";
    // The newest row, selected, is drawn in the selection's colours: it is
    // not the plain background either.
    const wxColour background = list.GetBackgroundColour();
    const wxPoint middle(lastRow.GetLeft() + 5, lastRow.GetTop() + lastRow.GetHeight() / 2);
    EXPECT_NE(wxColour(shown.GetRed(middle.x, middle.y), shown.GetGreen(middle.x, middle.y),
                       shown.GetBlue(middle.x, middle.y)),
              background)
        << "row " << selected << " is drawn selected";
#endif
    EXPECT_GT(timer.Remaining(), 0u);
}

TEST_F(StreamingTest, KeysAndMenusAnswerDuringADownload)
{
    // Manual procedure: while a long run streams in, press Alt+H: the help
    // box comes at once. The keyboard sits on the form's list, never in a
    // read-only field.
    vt::SimulatedTimer& timer = Stream(LongRun(8000), 1ms);
    ASSERT_TRUE(RunLoopUntil([&] { return View().lapList->GetItemCount() > 100; }));

    wxWindow* focus = wxWindow::FindFocus();
    EXPECT_NE(focus, View().dateBox) << "no caret in the date field";
    const bool onTheForm = focus == View().recordBox || focus == View().lapList ||
                           (focus != nullptr && focus->GetParent() == View().lapList);
    EXPECT_TRUE(onTheForm) << (focus != nullptr ? focus->GetName() : wxString("no focus"));

    bool helped = false;
    wxTEST_DIALOG(
        {
            OpenHelpMenu();
            EXPECT_TRUE(RunLoopUntil([&] { return helped; }, 5s)) << "the help box during the download";
        },
        ExpectHelp(helped));
    EXPECT_GT(timer.Remaining(), 0u) << "it came while the run was streaming";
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
    ASSERT_TRUE(PumpUntil([&] { return Doc().records.Count() == 1; }, 5s));
    ASSERT_TRUE(PumpUntil([&] { return timer.Requests() > inFlight; }, 5s));
    const std::size_t entries = Doc().records.At(0).entries.size();
    Download().Disconnect();
    EXPECT_FALSE(Download().IsConnected());
    EXPECT_EQ(StatusText(), "Disconnected!");
    EXPECT_EQ(timer.OpenHandles(path), 1) << "the request in flight still holds the timer";
    ASSERT_TRUE(PumpUntil([&] { return timer.OpenHandles(path) == 0; }, 5s)) << "closed when it returns";
    Pump(100ms);
    EXPECT_EQ(Doc().records.At(0).entries.size(), entries) << "nothing read after the disconnect arrives";
}

TEST_F(StreamingTest, ANewConnectionWaitsForTheOldRequestToReturn)
{
    // The timer is plugged in again while the old link's request is still
    // in flight: the new link opens once the old one has let the timer go.
    vt::SimulatedTimer& timer = Stream(LongRun(200), 300ms);
    const std::string path = vt::SimulatedTimer::kTimerPath;
    ASSERT_TRUE(PumpUntil([&] { return Download().IsConnected() && timer.Requests() >= 1; }));
    Download().OnDeviceChange({vt::kDeviceArrival, vt::kDeviceTypeInterface, "0003:0000258A:00000003"});
    EXPECT_TRUE(Download().IsOpening());
    ASSERT_TRUE(PumpUntil([&] { return Download().IsConnected(); }, 5s));
    EXPECT_EQ(timer.OpenHandles(path), 1);
    EXPECT_EQ(StatusText(), "Connected!");
    Download().Disconnect();
    PumpUntil([&] { return timer.OpenHandles(path) == 0; }, 5s);
}

}  // namespace
}  // namespace guitest
