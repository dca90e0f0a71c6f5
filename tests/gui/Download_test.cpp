// The program's main task through the simulated timer: plug in, watch the
// runs arrive, save them; and what pulling the timer out, hiding the window
// and closing it do to the link.
#include "GuiTest.h"

#include <atomic>
#include <cerrno>
#include <thread>

#include <wx/xrc/xmlres.h>
#include <wx/uiaction.h>

#include "data/RecordFile.h"
#include "data/SavedRuns.h"
#include "device/DeviceWatcher.h"
#include "device/DownloadDecoder.h"
#include "device/DownloadStream.h"
#include "device/HidLink.h"
#include "device/SimulatedTimer.h"

namespace guitest {
namespace {

using vt::EntryKind;
using vt::test::Header;
using vt::test::Record;
using vt::test::Speed;
using vt::test::Time;

// Two runs as a timer sends them (byte 4 of time entries is converted from
// its digit pair on the way, so the lap numbers come back as numbers).
const vt::RecordList kRuns = vt::test::List({
    Record(Header(0x00, 0x51, 0x03, 0x42),  // MCH, 15/3/24
           {Time(EntryKind::LapTime, 1, 0, 1, 18, 90), Time(EntryKind::SplitTime, 1, 0, 1, 18, 90),
            Speed(EntryKind::LapSpeed, 1825), Time(EntryKind::LapTime, 2, 0, 1, 17, 2),
            Time(EntryKind::SplitTime, 2, 0, 2, 35, 92), Time(EntryKind::StopTime, 0, 0, 2, 35, 92),
            Time(EntryKind::AverageTime, 0, 0, 1, 17, 96), Speed(EntryKind::FastestSpeed, 1870)}),
    Record(Header(0x09, 0x61, 0x03, 0x42),  // MSP, 16/3/24
           {Time(EntryKind::LapTime, 1, 0, 0, 59, 1), Speed(EntryKind::LapSpeed, 2010),
            Time(EntryKind::StopTime, 0, 0, 0, 59, 1), Speed(EntryKind::AverageSpeed, 2010)}),
});

std::vector<std::uint8_t> StreamOf(const vt::RecordList& records)
{
    std::vector<std::string> warnings;
    auto stream = vt::EncodeStream(records, warnings);
    EXPECT_TRUE(warnings.empty());
    return stream;
}

class DownloadTest : public WindowTest {
protected:
    // Plugs in a timer holding `records` and waits until all of them arrived.
    vt::SimulatedTimer& DownloadRuns(const vt::RecordList& records)
    {
        vt::SimulatedTimer& timer = UseSimulator();
        timer.SetStream(StreamOf(records));
        timer.PlugIn();
        EXPECT_TRUE(PumpUntil([&] { return timer.Remaining() == 0 && Doc().Records() == records; }));
        // The download ends when the timer pauses: the runs are counted then.
        EXPECT_TRUE(PumpUntil([&] { return StatusText() == vt::DownloadCountText(records.Count(), 0); })) << StatusText();
        return timer;
    }

    std::string DownloadPath() { return (std::filesystem::path(m_defaultFolder) / "MCH-0001-15324").string(); }
};

TEST_F(DownloadTest, FromPlugInToSavedFile)
{
    // Manual procedure: start with the window hidden in the notification
    // area, plug in the timer, watch both runs arrive, press Ctrl+S, keep the
    // proposed folder but type another one and a name without extension.
    vt::SimulatedTimer& timer = UseSimulator();
    timer.SetStream(StreamOf(kRuns));
    EXPECT_EQ(StatusText(), "Disconnected!");
    Frame().Hide();

    timer.PlugIn();
    ASSERT_TRUE(PumpUntil([&] { return Download().IsConnected(); }));
    // The two runs may have come and been counted already.
    EXPECT_TRUE(StatusText() == "Connected!" || StatusText() == "2 runs: 0 already saved, 2 new") << StatusText();
    EXPECT_TRUE(Frame().IsShown()) << "plugging in brings the window back";

    ASSERT_TRUE(PumpUntil([&] { return timer.Remaining() == 0 && Doc().Records().Count() == 2 &&
                                       Doc().Records().At(1).entries.size() == 4; }));
    EXPECT_EQ(Doc().Records(), kRuns);
    EXPECT_TRUE(PumpUntil([&] { return StatusText() == "2 runs: 0 already saved, 2 new"; })) << StatusText();
    EXPECT_EQ(RecordNames(), (std::vector<std::string>{"MCH-0001", "MSP-0002"}));
    EXPECT_EQ(Form().recordBox->GetSelection(), 1);
    EXPECT_EQ(Text(Form().date), "16/3/24");
    EXPECT_EQ(Rows(), (std::vector<Row>{{"1", "0:00'59.01", "", "20.10"}, {"Stop", "0:00'59.01", "", ""}}));
    EXPECT_EQ(SelectedRow(), 1);
    EXPECT_EQ(Text(Form().averageSpeed), "20.10");
    EXPECT_EQ(Text(Form().fastestSpeed), "") << "the second run's own fields only";
    EXPECT_TRUE(Doc().IsModified());
    EXPECT_EQ(Doc().GetFilename(), DownloadPath());
    EXPECT_EQ(Frame().GetTitle(), "MCH-0001-15324 - Velotrak");
    EXPECT_TRUE(Download().IsConnected()) << "the link stays open, polling an idle timer";

    // Ctrl+S: the download's path has no file yet, so the save dialog opens
    // on the proposed name in the default folder.
    const std::string kept = m_dir / "Kept";
    std::filesystem::create_directory(kept);
    Frame().Raise();
    Form().recordBox->SetFocus();
    wxUIActionSimulator keys;
    const wxPoint inside = Frame().GetScreenPosition() + wxPoint(40, 60);
    keys.MouseMove(inside);
    Pump(std::chrono::milliseconds(50));
    wxTEST_DIALOG(
        {
            keys.Char('s', wxMOD_CONTROL);
            EXPECT_TRUE(PumpUntil([&] { return !Doc().IsModified(); }));
        },
        ExpectFileDialog(m_defaultFolder, "MCH-0001-15324", vt::test::TempDir::Utf8(m_dir.Path() / "Kept" / "monday")));

    const std::string saved = vt::test::TempDir::Utf8(m_dir.Path() / "Kept" / "monday.VTD");
    EXPECT_EQ(vt::test::ReadBytes(saved), vt::RecordFileBytes(kRuns));
    EXPECT_EQ(App().Settings().DefaultPath(), kept);
    EXPECT_EQ(Doc().GetFilename(), saved);
    EXPECT_EQ(Frame().GetTitle(), "monday.VTD - Velotrak");

    // The document now has a file: the next save writes it without asking.
    wxTEST_DIALOG(Command(XRCID("IDC_DELETE_RECORD")),
                  ExpectMessage("Delete MSP-0002 record?", "Velotrak", wxYES));
    Command(wxID_SAVE);
    vt::RecordList reread;
    std::string message;
    ASSERT_TRUE(vt::LoadRecordFile(saved, reread, message)) << message;
    EXPECT_EQ(reread.Count(), 1u);
    EXPECT_FALSE(Doc().IsModified());
}

TEST_F(DownloadTest, PullingTheTimerOutDisconnectsAndKeepsTheRecords)
{
    vt::SimulatedTimer& timer = DownloadRuns(kRuns);
    ASSERT_TRUE(Download().IsConnected());
    timer.Unplug();
    ASSERT_TRUE(PumpUntil([&] { return !Download().IsConnected(); }));
    EXPECT_EQ(StatusText(), "Disconnected!");
    EXPECT_EQ(Doc().Records(), kRuns);

    // Another device coming and going changes nothing.
    const std::size_t other = timer.AddDevice(0x258A, 0x0004);
    timer.RemoveDevice(other);
    Pump(std::chrono::milliseconds(50));
    EXPECT_FALSE(Download().IsConnected());
    EXPECT_EQ(StatusText(), "Disconnected!");
}

TEST_F(DownloadTest, AnArrivalOfTheTimerWhileItIsReadIsNoSecondConnection)
{
    // Manual procedure: with the timer connected, its plug-in is announced
    // again (the system's notice of the timer the search found already, or
    // a second timer): the connection goes on as it was, nothing it read is
    // lost. Another device changes nothing either.
    vt::SimulatedTimer& timer = DownloadRuns(kRuns);
    ASSERT_TRUE(Download().IsConnected());
    const std::string path = timer.Enumerate().back();

    Download().OnDeviceChange({vt::kDeviceArrival, vt::kDeviceTypeInterface, "0003:0000046D:0000C52B"});
    EXPECT_TRUE(Download().IsConnected()) << "another device's arrival";
    Download().OnDeviceChange({vt::kDeviceRemoveComplete, vt::kDeviceTypeInterface, "0003:0000046D:0000C52B"});
    EXPECT_TRUE(Download().IsConnected()) << "another device's removal";

    const std::size_t requests = timer.Requests();
    timer.AppendStream(StreamOf(vt::test::List({kRuns.At(0)})));
    Download().OnDeviceChange({vt::kDeviceArrival, vt::kDeviceTypeInterface, "0003:0000258A:00000003"});
    EXPECT_TRUE(Download().IsConnected()) << "the link stays open";
    EXPECT_EQ(timer.OpenHandles(path), 1);
    ASSERT_TRUE(PumpUntil([&] { return Doc().Records().Count() == 3; })) << "reading goes on";
    EXPECT_GT(timer.Requests(), requests);
    EXPECT_EQ(timer.OpenHandles(path), 1) << "never closed and opened again";

    // A timer still being opened, refused before the system's rules let it
    // be opened: the notice that follows the rules is tried once the
    // refusal is in.
    timer.Unplug();
    ASSERT_TRUE(PumpUntil([&] { return !Download().IsConnected(); }));
    timer.RefuseOpen(EACCES);
    timer.PlugIn();
    Download().Connect();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the reader's first try, refused
    timer.RefuseOpen(0);
    Download().OnDeviceChange({vt::kDeviceArrival, vt::kDeviceTypeInterface, "0003:0000258A:00000003"});
    EXPECT_TRUE(PumpUntil([&] { return Download().IsConnected(); })) << StatusText();
}

// A clock that only the test moves on; the reader's thread reads it.
std::atomic<std::int64_t> g_nowMs{0};
std::chrono::steady_clock::time_point FakeNow()
{
    return std::chrono::steady_clock::time_point(std::chrono::milliseconds(g_nowMs.load()));
}

// Manual procedure: pull the timer out just as it sent its last run, before
// the window had a moment to show it: the run is shown all the same.
TEST_F(DownloadTest, WhatTheTimerSentBeforeItWasPulledOutIsKept)
{
    const vt::RecordList five = vt::test::List({kRuns.At(0), kRuns.At(1), kRuns.At(0), kRuns.At(1), kRuns.At(0)});
    vt::SimulatedTimer& timer = UseSimulator();
    timer.SetStream(StreamOf(five));
    timer.SetClock(&FakeNow);
    timer.SetPace(std::chrono::milliseconds(1));  // a run each time the test moves the clock on
    timer.PlugIn();
    ASSERT_TRUE(PumpUntil([&] { return Download().IsConnected() && Doc().Records().Count() == 1; }));
    // The other runs are read while the window does nothing.
    while (timer.Remaining() > 0) {
        const std::size_t before = timer.Remaining();
        g_nowMs += 1;
        ASSERT_TRUE(vt::test::WaitFor([&] { return timer.Remaining() < before; }));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the reader hands its last read over
    Download().OnDeviceChange({vt::kDeviceRemoveComplete, vt::kDeviceTypeInterface, "0003:0000258A:00000003",
                               Download().Session().OpenPath()});
    EXPECT_FALSE(Download().IsConnected());
    EXPECT_EQ(Doc().Records(), five) << "decoded before the link was let go";
}

TEST_F(DownloadTest, AFailedReconnectLeavesTheTimerOff)
{
    // Opening closes first: when the timer is gone by then, the link is
    // closed and the status must say so.
    vt::SimulatedTimer& timer = DownloadRuns(kRuns);
    ASSERT_TRUE(Download().IsConnected());
    timer.Unplug();
    Download().Connect();
    EXPECT_FALSE(Download().IsConnected());
    ASSERT_TRUE(PumpUntil([&] { return !Download().IsOpening(); }));
    EXPECT_FALSE(Download().IsConnected());
    EXPECT_EQ(StatusText(), "Disconnected!");
}

TEST_F(DownloadTest, DamagedStreamIsReportedAfterTheLinkCloses)
{
    std::vector<std::uint8_t> stream = StreamOf(kRuns);
    stream.insert(stream.begin() + 5, {0x0A, 0, 0, 0, 0});  // a damaged unit after the first header
    vt::SimulatedTimer& timer = UseSimulator();
    timer.SetStream(stream);
    wxTEST_DIALOG(
        {
            timer.PlugIn();
            EXPECT_TRUE(PumpUntil([&] { return !Download().IsConnected() && Doc().Records().Count() == 1; }));
        },
        ExpectMessage("Data corrupted", "Download", wxOK));
    // The link closed: that is what the status says, also once the runs
    // that came are known.
    ASSERT_TRUE(PumpUntil([&] { return Doc().SavedMarkOf(0).current; }));
    Pump(std::chrono::milliseconds(50));
    EXPECT_EQ(StatusText(), "Disconnected!");
    EXPECT_EQ(RecordNames(), std::vector<std::string>{"MCH-0001"});
    EXPECT_TRUE(Rows().empty());
}

TEST_F(DownloadTest, NewOffersToSaveTheDownload)
{
    struct Case {
        int answer;
        bool cleared;
    } cases[] = {{wxNO, true}, {wxCANCEL, false}};
    for (const Case& c : cases) {
        DownloadRuns(kRuns);
        wxTEST_DIALOG(Command(wxID_NEW),
                      ExpectMessage("Save changes to MCH-0001-15324?", "Velotrak", c.answer));
        EXPECT_EQ(Doc().Records().Empty(), c.cleared) << c.answer;
        EXPECT_EQ(RecordNames().empty(), c.cleared) << c.answer;
        EXPECT_EQ(Frame().GetTitle(), c.cleared ? "Untitled - Velotrak" : "MCH-0001-15324 - Velotrak");
        EXPECT_EQ(Doc().IsModified(), !c.cleared) << c.answer;
        Doc().Modify(false);
        App().NewDocument();
    }

    // Yes saves first, through the save dialog, then empties.
    DownloadRuns(kRuns);
    const std::string path = m_dir / "saved.VTD";
    wxTEST_DIALOG(Command(wxID_NEW), ExpectMessage("Save changes to MCH-0001-15324?", "Velotrak", wxYES),
                  ExpectFileDialog(m_defaultFolder, "MCH-0001-15324", path));
    EXPECT_EQ(vt::test::ReadBytes(path), vt::RecordFileBytes(kRuns));
    EXPECT_TRUE(Doc().Records().Empty());
    EXPECT_EQ(App().Settings().DefaultPath(), m_dir.Path().string());
}

TEST_F(DownloadTest, ExitHidesWithAnEmptyDocumentAndNoLink)
{
    // Manual procedure: download, choose File > Exit, answer No to saving.
    DownloadRuns(kRuns);
    ASSERT_TRUE(Download().IsConnected());
    wxTEST_DIALOG(Command(XRCID("ID_HIDE_WINDOW")),
                  ExpectMessage("Save changes to MCH-0001-15324?", "Velotrak", wxNO));
    EXPECT_FALSE(Frame().IsShown());
    EXPECT_FALSE(Download().IsConnected());
    EXPECT_FALSE(Download().IsOpening()) << "New's reconnect is let go too";
    Pump(std::chrono::milliseconds(100));
    EXPECT_FALSE(Frame().IsShown()) << "nothing brings the hidden window back";
    EXPECT_EQ(StatusText(), "Disconnected!");
    EXPECT_TRUE(Doc().Records().Empty());
    EXPECT_TRUE(RecordNames().empty());
    EXPECT_EQ(Frame().GetTitle(), "Untitled - Velotrak");

    // The title bar's close button does the same: hides, no question when
    // nothing is modified or connected.
    Frame().Show();
    EXPECT_FALSE(Frame().Close());
    EXPECT_FALSE(Frame().IsShown());
}

TEST_F(DownloadTest, RealCloseAsksToDisconnectFirst)
{
    vt::SimulatedTimer& timer = DownloadRuns(kRuns);
    // No keeps everything.
    wxTEST_DIALOG(EXPECT_FALSE(Frame().RealClose()), ExpectMessage("OK to Disconnect?", DownloadPath(), wxNO));
    EXPECT_TRUE(Download().IsConnected());
    EXPECT_TRUE(Frame().IsShown());

    // Yes, then the save question; cancelling it leaves the program as it
    // was before the close: connected and reading, the document as the
    // question showed it while it was open.
    const vt::RecordList third = vt::test::List({kRuns.At(0)});
    auto arrives = [&] {
        timer.AppendStream(StreamOf(third));
        Pump(std::chrono::milliseconds(300));
        EXPECT_EQ(Doc().Records(), kRuns) << "nothing read is decoded while the question is open";
        EXPECT_TRUE(Download().IsConnected());
    };
    wxTEST_DIALOG(EXPECT_FALSE(Frame().RealClose()), ExpectMessage("OK to Disconnect?", DownloadPath(), wxYES),
                  ExpectMessage("Save changes to MCH-0001-15324?", "Velotrak", wxCANCEL).During(arrives));
    EXPECT_TRUE(Download().IsConnected());
    EXPECT_NE(StatusText(), "Disconnected!");
    EXPECT_TRUE(Frame().IsShown());
    EXPECT_TRUE(PumpUntil([&] { return Doc().Records().Count() == 3; })) << "the run that came meanwhile is read";
    EXPECT_EQ(Doc().Records().At(2), kRuns.At(0));
}

// Manual procedure: plug in the timer and let the runs arrive; Delete
// Record is there to press, and the Delete key in the lap list asks the
// same. In an empty window the key goes on to the lap list.
TEST_F(DownloadTest, DeleteRecordAndItsKeyActExactlyWhileARecordIsOnShow)
{
    DownloadRuns(kRuns);
    EXPECT_TRUE(Form().deleteButton->IsEnabled()) << "a download's record is on show";
    EXPECT_TRUE(IsEnabled(XRCID("IDC_DELETE_RECORD")));

    // The key where the list has the keyboard, a lap row selected.
    Frame().Raise();
    Form().lapList->SetFocus();
    wxUIActionSimulator keys;
    keys.MouseMove(Frame().GetScreenPosition() + wxPoint(40, 60));
    Pump(std::chrono::milliseconds(50));
    wxTEST_DIALOG(
        {
            keys.Char(WXK_DELETE);
            EXPECT_TRUE(PumpUntil([&] { return Doc().Records().Count() == 1; }));
        },
        ExpectMessage("Delete MSP-0002 record?", "Velotrak", wxYES));

    // Nothing on show: the button is greyed and the key is the list's.
    wxTEST_DIALOG(Command(XRCID("IDC_DELETE_RECORD")), ExpectMessage("Delete MCH-0001 record?", "Velotrak", wxYES));
    ASSERT_TRUE(Doc().Records().Empty());
    EXPECT_FALSE(Form().deleteButton->IsEnabled());
    EXPECT_FALSE(IsEnabled(XRCID("IDC_DELETE_RECORD")));
    bool listHadIt = false;
    auto seen = [&](wxKeyEvent& event) {
        listHadIt = listHadIt || event.GetKeyCode() == WXK_DELETE;
        event.Skip();
    };
    Form().lapList->Bind(wxEVT_KEY_DOWN, seen);
    Form().lapList->SetFocus();
    Pump(std::chrono::milliseconds(50));
    keys.Char(WXK_DELETE);  // an unexpected question would fail the test
    EXPECT_TRUE(PumpUntil([&] { return listHadIt; })) << "the key reached the lap list";
    Form().lapList->Unbind(wxEVT_KEY_DOWN, seen);
}

// What an empty window says agrees with the status bar in every state of
// the timer's link.
TEST_F(DownloadTest, AnEmptyWindowSaysWhatIsTrueOfTheTimer)
{
    vt::LapChartCtrl& chart = *View().Chart().Control();
    EXPECT_EQ(chart.Prompt(), "Plug in the timer, or open a record file (File > Open)");

    // A timer that takes its time, then holds nothing.
    vt::SimulatedTimer& timer = UseSimulator();
    timer.SetStream({});
    timer.SetLatency(std::chrono::milliseconds(500));
    timer.PlugIn();
    ASSERT_TRUE(PumpUntil([&] { return Download().IsConnected(); }));
    EXPECT_EQ(StatusText(), "Connected!");
    EXPECT_EQ(chart.Prompt(), wxString::FromUTF8("Connected: reading the timer\xE2\x80\xA6"));
    EXPECT_TRUE(PumpUntil([&] {
        return chart.Prompt() == "Connected: the timer holds no runs. Open a record file (File > Open)";
    })) << chart.Prompt();
    EXPECT_EQ(StatusText(), "Connected!");
    timer.Unplug();
    ASSERT_TRUE(PumpUntil([&] { return !Download().IsConnected(); }));

    // Runs that came and were all taken out (another timer).
    vt::SimulatedTimer& second = DownloadRuns(kRuns);
    EXPECT_EQ(chart.Prompt(), "") << "a run on show";
    wxTEST_DIALOG(Command(XRCID("IDC_DELETE_RECORD")), ExpectMessage("Delete MSP-0002 record?", "Velotrak", wxYES));
    wxTEST_DIALOG(Command(XRCID("IDC_DELETE_RECORD")), ExpectMessage("Delete MCH-0001 record?", "Velotrak", wxYES));
    EXPECT_EQ(chart.Prompt(), "Connected: the timer's runs are all taken out. Open a record file (File > Open)");
    EXPECT_TRUE(Download().IsConnected());

    second.Unplug();
    ASSERT_TRUE(PumpUntil([&] { return !Download().IsConnected(); }));
    EXPECT_EQ(StatusText(), "Disconnected!");
    EXPECT_EQ(chart.Prompt(), "Plug in the timer, or open a record file (File > Open)");
}

TEST_F(DownloadTest, StatusTextComesBackWhenTheMenuCloses)
{
    DownloadRuns(kRuns);
    wxMenuEvent highlight(wxEVT_MENU_HIGHLIGHT, wxID_NEW);
    highlight.SetEventObject(&Frame());
    Frame().ProcessWindowEvent(highlight);
    EXPECT_EQ(StatusText(), "Create a new document");
    wxMenuEvent close(wxEVT_MENU_CLOSE, 0, Frame().GetMenuBar()->GetMenu(0));
    close.SetEventObject(&Frame());
    Frame().ProcessWindowEvent(close);
    EXPECT_EQ(StatusText(), "Connected!");
}

}  // namespace
}  // namespace guitest
