// The lap chart below the form: it follows the record on show, grows while
// a download brings laps, names the lap under the pointer, goes to the
// clipboard as a picture and is hidden for good when the user hides it.
#include "GuiTest.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include <wx/clipbrd.h>
#include <wx/config.h>
#include <wx/settings.h>
#include <wx/uiaction.h>
#include <wx/xrc/xmlres.h>

#include "data/RecordFile.h"
#include "device/DownloadStream.h"
#include "device/SimulatedTimer.h"

namespace guitest {
namespace {

using vt::EntryKind;
using vt::test::Header;
using vt::test::Record;
using vt::test::Speed;
using vt::test::Time;

// Laps of 1'10.00 + i seconds (i below 50), with splits after the first
// `splits` of them, closed by the stop time.
vt::TimingRecord Laps(unsigned count, unsigned splits = 0, std::uint8_t day = 0x10)
{
    vt::TimingRecord record{Header(0x00, day, 0x04, 0x42), {}};
    unsigned total = 0;
    for (unsigned lap = 1; lap <= count; ++lap) {
        const unsigned seconds = 70 + lap % 50;
        total += seconds;
        record.entries.push_back(Time(EntryKind::LapTime, lap, 0, seconds / 60, seconds % 60, 0));
        if (lap <= splits)
            record.entries.push_back(Time(EntryKind::SplitTime, lap, total / 3600, total / 60 % 60, total % 60, 0));
    }
    record.entries.push_back(Time(EntryKind::StopTime, 0, total / 3600, total / 60 % 60, total % 60, 0));
    return record;
}

// Counts the chart's paints by the laps and splits each drew, for as long as it lives:
// a handler pushed onto the chart sees its events first.
class PaintWatch : public wxEvtHandler {
public:
    explicit PaintWatch(vt::LapChartCtrl& chart) : m_chart(chart)
    {
        Bind(wxEVT_PAINT, &PaintWatch::OnPaint, this);
        m_chart.PushEventHandler(this);
    }
    ~PaintWatch() override { m_chart.PopEventHandler(); }

    std::vector<std::size_t> painted;

private:
    void OnPaint(wxPaintEvent& event)
    {
        painted.push_back(m_chart.Chart().bars.size() + m_chart.Chart().splits.size());
        event.Skip();
    }
    vt::LapChartCtrl& m_chart;
};

class LapChartTest : public WindowTest {
protected:
    vt::LapChartCtrl& Chart() { return *View().Chart().Control(); }

    void MoveTo(double x, double y, wxEventType type = wxEVT_MOTION)
    {
        wxMouseEvent move(type);
        move.SetPosition(wxPoint(int(x), int(y)));
        move.SetEventObject(&Chart());
        Chart().ProcessWindowEvent(move);
    }
};

TEST_F(LapChartTest, ShowsTheLapsOfTheRecordOnShow)
{
    Open(WriteFile("runs.VTD", vt::test::List({Laps(3, 3), Record(Header(0x09, 0x20, 0x04, 0x42), {}), Laps(12)})));
    Pump(std::chrono::milliseconds(100));
    const vt::LapChart& twelve = Chart().Chart();
    ASSERT_EQ(twelve.bars.size(), 12u) << "the last record, as the form shows it";
    EXPECT_TRUE(twelve.splits.empty());
    EXPECT_EQ(LapNumber(twelve.bars[0].lap), 1u);
    EXPECT_EQ(twelve.fastest, 0u);
    EXPECT_EQ(twelve.slowest, 11u);
    // The plot fills the window bar its margins.
    const wxRect2DDouble plot = Chart().PlotArea();
    EXPECT_GT(plot.m_x, 10);
    EXPECT_GT(plot.m_width, Chart().GetClientSize().x * 0.7);
    EXPECT_GT(plot.m_height, 80);
    EXPECT_LE(plot.m_y + plot.m_height, Chart().GetClientSize().y);

    ChooseRecord(0);
    EXPECT_EQ(Chart().Chart().bars.size(), 3u);
    EXPECT_EQ(Chart().Chart().splits.size(), 3u);
    ChooseRecord(1);
    EXPECT_TRUE(Chart().Chart().bars.empty());
    EXPECT_EQ(Chart().Chart().message, "No laps");

    // Deleting the record on show shows the chart of the one now selected.
    ChooseRecord(2);
    wxTEST_DIALOG(Command(XRCID("IDC_DELETE_RECORD")), ExpectMessage("Delete MCH-003 record?", "Velotrak", wxYES));
    EXPECT_TRUE(Chart().Chart().bars.empty());
    Doc().Modify(false);
    ASSERT_TRUE(App().NewDocument());
    EXPECT_TRUE(Chart().Chart().bars.empty());
    EXPECT_FALSE(IsEnabled(XRCID("ID_COPY_CHART")));
}

TEST_F(LapChartTest, GrowsWithTheListDuringADownload)
{
    // Paints are counted by the laps and splits they draw: the chart must be
    // seen with part of the run, not only at its end. The run's last split
    // may come up to a redraw period after its last lap.
    PaintWatch watch(Chart());
    const std::vector<std::size_t>& painted = watch.painted;
    // (A stream carries lap numbers up to 99.)
    const vt::RecordList runs = vt::test::List({Laps(90, 90)});
    std::vector<std::string> warnings;
    vt::SimulatedTimer& timer = UseSimulator();
    timer.SetStream(vt::EncodeStream(runs, warnings));
    // About two seconds of streaming: the timer is read on a thread of its
    // own and does not wait for a window that a busy machine slows down.
    timer.SetReportSize(5);
    timer.SetLatency(std::chrono::milliseconds(10));
    timer.PlugIn();
    // The program's own loop: a test's pump that handles pending events at
    // once would hide a window that draws nothing while the timer streams.
    ASSERT_TRUE(RunLoopUntil([&] { return timer.Remaining() == 0 && Doc().Records() == runs; }));
    RunLoopUntil([&] { return !painted.empty() && painted.back() == 180; }, std::chrono::milliseconds(1000));
    EXPECT_EQ(Chart().Chart().bars.size(), 90u);
    EXPECT_EQ(Chart().Chart().splits.size(), 90u);
    // All of it drawn, while the link stays open and polls.
    ASSERT_FALSE(painted.empty());
    EXPECT_EQ(painted.back(), 180u);
    EXPECT_TRUE(Download().IsConnected());
    std::set<std::size_t> partial;
    for (std::size_t n : painted)
        if (n > 0 && n < 180)
            partial.insert(n);
    EXPECT_GE(partial.size(), 2u) << "painted while the laps came";
    EXPECT_TRUE(std::is_sorted(painted.begin(), painted.end()));
}

TEST_F(LapChartTest, ThePointerNamesItsLap)
{
    Open(WriteFile("runs.VTD", vt::test::List({Laps(5)})));
    Pump(std::chrono::milliseconds(100));
    const wxRect2DDouble plot = Chart().PlotArea();
    const vt::ChartBar third = Chart().Chart().bars[2];
    // Above a short bar in its column counts: the whole column is the lap's.
    MoveTo(plot.m_x + third.x + third.width / 2, plot.m_y + 2);
    EXPECT_EQ(Chart().HoverText(), "Lap 3: 0:01'13.00");
    MoveTo(plot.m_x - 5, plot.m_y + 10);
    EXPECT_EQ(Chart().HoverText(), "") << "left of the plot";
    MoveTo(plot.m_x + third.x + 1, plot.m_y + plot.m_height - 1);
    EXPECT_EQ(Chart().HoverText(), "Lap 3: 0:01'13.00");
    MoveTo(0, 0, wxEVT_LEAVE_WINDOW);
    EXPECT_EQ(Chart().HoverText(), "");
}

TEST_F(LapChartTest, ThousandsOfLapsDrawAsAnArea)
{
    Open(WriteFile("runs.VTD", vt::test::List({Laps(3000, 100)})));
    Pump(std::chrono::milliseconds(100));
    const vt::LapChart& chart = Chart().Chart();
    ASSERT_EQ(chart.bars.size(), 3000u);
    EXPECT_TRUE(chart.asArea);
    ASSERT_GE(chart.lapLabels.size(), 2u);
    EXPECT_GT(chart.lapLabels[1].x - chart.lapLabels[0].x, 3 * 7.0) << "labels of three digits keep apart";
    // The pointer still finds single laps inside the area (the timer counts
    // laps in a byte).
    // A pixel holds several laps: one of those around the 1500th.
    MoveTo(Chart().PlotArea().m_x + chart.bars[1499].x, Chart().PlotArea().m_y + 5);
    std::set<wxString> around;
    for (unsigned lap = 1490; lap <= 1510; ++lap)
        around.insert(wxString::Format("Lap %u: 0:01'%02u.00", lap % 256, 10 + lap % 50));
    EXPECT_EQ(around.count(Chart().HoverText()), 1u) << Chart().HoverText();
}

TEST_F(LapChartTest, CopyChartPutsAPictureOnTheClipboard)
{
    Open(WriteFile("runs.VTD", vt::test::List({Laps(8, 8)})));
    Pump(std::chrono::milliseconds(100));
    ASSERT_TRUE(IsEnabled(XRCID("ID_COPY_CHART")));
    {
        wxClipboardLocker locked;
        ASSERT_FALSE(!locked);
        wxTheClipboard->Clear();
    }
    Command(XRCID("ID_COPY_CHART"));
    wxClipboardLocker locked;
    ASSERT_FALSE(!locked);
    ASSERT_TRUE(wxTheClipboard->IsSupported(wxDF_BITMAP));
    wxBitmapDataObject data;
    ASSERT_TRUE(wxTheClipboard->GetData(data));
    const wxImage picture = data.GetBitmap().ConvertToImage();
    EXPECT_EQ(picture.GetSize(), Chart().GetClientSize());
    // The bars' colour fills a good part of the plot, below its top.
    const wxRect2DDouble plot = Chart().PlotArea();
    const vt::ChartBar bar = Chart().Chart().bars[3];
    std::set<unsigned long> colours;
    for (int y = int(plot.m_y + bar.top) + 3; y < int(plot.m_y + plot.m_height) - 2; y += 5)
        colours.insert(picture.GetRed(int(plot.m_x + bar.x + bar.width / 2), y) << 16 |
                       picture.GetGreen(int(plot.m_x + bar.x + bar.width / 2), y) << 8 |
                       picture.GetBlue(int(plot.m_x + bar.x + bar.width / 2), y));
    EXPECT_LE(colours.size(), 3u) << "one bar colour, crossed by grid or average lines at most";
    const wxColour background = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
    EXPECT_EQ(picture.GetRed(2, 2), background.Red());
    EXPECT_EQ(picture.GetGreen(2, 2), background.Green());
    const int midX = int(plot.m_x + bar.x + bar.width / 2), midY = int(plot.m_y + plot.m_height - 3);
    EXPECT_NE(wxColour(picture.GetRed(midX, midY), picture.GetGreen(midX, midY), picture.GetBlue(midX, midY)),
              background)
        << "a bar is drawn there";
}

TEST_F(LapChartTest, TheFastestAndSlowestLapsAreDrawnInTheirColours)
{
    // Ties for both: the first of each is marked, the others look like any lap.
    vt::TimingRecord record{Header(0x00, 0x10, 0x04, 0x42), {}};
    const unsigned seconds[] = {75, 71, 80, 71, 80, 76};
    for (unsigned lap = 1; lap <= 6; ++lap)
        record.entries.push_back(Time(EntryKind::LapTime, lap, 0, 1, seconds[lap - 1] - 60, 0));
    Open(WriteFile("runs.VTD", vt::test::List({record})));
    Pump(std::chrono::milliseconds(100));
    const wxImage picture = Chart().RenderBitmap(Chart().GetClientSize()).ConvertToImage();
    const wxRect2DDouble plot = Chart().PlotArea();
    const vt::LapChart& chart = Chart().Chart();
    ASSERT_EQ(chart.bars.size(), 6u);
    const vt::ChartPalette& palette = vt::PaletteFor(wxSystemSettings::GetAppearance().IsUsingDarkBackground()
                                                         ? vt::ChartBackground::Dark
                                                         : vt::ChartBackground::Light);
    auto at = [&](double x, double y) {
        const int px = int(plot.m_x + x), py = int(plot.m_y + y);
        return vt::ChartColour{picture.GetRed(px, py), picture.GetGreen(px, py), picture.GetBlue(px, py)};
    };
    // The colour most of a bar's column shows: grid and average lines cross it.
    auto barColour = [&](const vt::ChartBar& b) {
        std::map<unsigned long, int> seen;
        for (double y = b.top + 2; y < plot.m_height - 2; ++y) {
            const vt::ChartColour c = at(b.x + b.width / 2, y);
            ++seen[c.red << 16 | c.green << 8 | c.blue];
        }
        const auto most = std::max_element(seen.begin(), seen.end(),
                                           [](const auto& x, const auto& y) { return x.second < y.second; });
        return vt::ChartColour{std::uint8_t(most->first >> 16), std::uint8_t(most->first >> 8), std::uint8_t(most->first)};
    };
    const vt::ChartColour expected[] = {palette.bar, palette.fastest, palette.slowest, palette.bar, palette.bar, palette.bar};
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(barColour(chart.bars[i]), expected[i]) << "bar " << i;
    // Each mark is filled with its bar's colour, at its middle.
    ASSERT_EQ(chart.marks.size(), 2u);
    for (const vt::ChartMark& m : chart.marks) {
        EXPECT_EQ(at((m.tip.x + m.left.x + m.right.x) / 3, (m.tip.y + m.left.y + m.right.y) / 3), expected[m.bar])
            << vt::MarkName(m.kind);
    }
}

TEST_F(LapChartTest, HidingIsRemembered)
{
    // The setting the program writes at exit (the process tests read it
    // back from the file).
    Command(XRCID("ID_VIEW_CHART"));
    EXPECT_FALSE(App().Settings().ShowChart());
    Frame().GetMenuBar()->UpdateMenus();
    EXPECT_FALSE(Frame().GetMenuBar()->IsChecked(XRCID("ID_VIEW_CHART")));
    EXPECT_FALSE(IsEnabled(XRCID("ID_COPY_CHART")));
    Command(XRCID("ID_VIEW_CHART"));
    EXPECT_TRUE(App().Settings().ShowChart());
}

TEST_F(LapChartTest, AnEmptyWindowSaysHowRunsComeIn)
{
    ASSERT_TRUE(App().NewDocument());
    EXPECT_EQ(Chart().Prompt(), "Plug in the timer, or open a record file (File > Open)");
    // The words are drawn across the middle of the chart.
    auto inked = [&] {
        const wxImage picture = Chart().RenderBitmap(Chart().GetClientSize()).ConvertToImage();
        const wxColour background = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
        int count = 0;
        for (int y = picture.GetHeight() / 2 - 10; y < picture.GetHeight() / 2 + 10; ++y)
            for (int x = picture.GetWidth() / 4; x < picture.GetWidth() * 3 / 4; ++x)
                count += wxColour(picture.GetRed(x, y), picture.GetGreen(x, y), picture.GetBlue(x, y)) != background;
        return count;
    };
    EXPECT_GT(inked(), 50);
    Open(WriteFile("runs.VTD", vt::test::List({Laps(3)})));
    EXPECT_EQ(Chart().Prompt(), "");
}

// Laps of the given hundredths, dated the `day`th of April 2024.
vt::TimingRecord Times(std::initializer_list<unsigned> times, std::uint8_t day)
{
    vt::TimingRecord record{Header(0x00, day, 0x04, 0x42), {}};
    unsigned lap = 0;
    for (unsigned t : times)
        record.entries.push_back(Time(EntryKind::LapTime, ++lap, 0, t / 6000, t / 100 % 60, t % 100));
    return record;
}

// Three runs of one athlete: MCH-001 of 1/4 with two laps, MCH-002 of 2/4
// with three, MCH-003 of 3/4 with three, on show after an open.
const vt::RecordList kWeeks = vt::test::List({
    Times({7811, 7700}, 0x10),
    Times({7900, 7800, 7765}, 0x20),
    Times({7765, 7811, 7000}, 0x30),
});

class CompareTest : public LapChartTest {
protected:
    // The colour drawn at the middle of a bar of the chart's picture.
    wxColour ColourIn(const vt::ChartBar& bar)
    {
        const wxImage picture = Chart().RenderBitmap(Chart().GetClientSize()).ConvertToImage();
        const wxRect2DDouble plot = Chart().PlotArea();
        const int x = int(plot.m_x + bar.x + bar.width / 2), y = int(plot.m_y + bar.top + bar.height / 2);
        return wxColour(picture.GetRed(x, y), picture.GetGreen(x, y), picture.GetBlue(x, y));
    }
    const vt::ChartPalette& Palette()
    {
        const bool dark = wxSystemSettings::GetAppearance().IsUsingDarkBackground();
        return vt::PaletteFor(dark ? vt::ChartBackground::Dark : vt::ChartBackground::Light);
    }
};

wxColour Wx(vt::ChartColour c) { return wxColour(c.red, c.green, c.blue); }

TEST_F(CompareTest, ARunOfTheDocumentIsDrawnBesideTheRunOnShow)
{
    Open(WriteFile("weeks.VTD", kWeeks));
    EXPECT_FALSE(IsEnabled(XRCID("ID_STOP_COMPARING")));
    ASSERT_TRUE(IsEnabled(XRCID("ID_COMPARE_WITH")));
    // The other runs with their dates and laps, then a file's.
    wxTEST_DIALOG(Command(XRCID("ID_COMPARE_WITH")),
                  ExpectChoice({"MCH-001 01/4/24, 2 laps", "MCH-002 02/4/24, 3 laps", "From a File..."}, 1));
    Pump(std::chrono::milliseconds(100));
    ASSERT_TRUE(Chart().IsComparing());
    EXPECT_TRUE(IsEnabled(XRCID("ID_STOP_COMPARING")));
    const vt::LapChart chart = Chart().Chart();
    ASSERT_EQ(chart.bars.size(), 3u);
    ASSERT_EQ(chart.comparedBars.size(), 3u);
    // MCH-003 less MCH-002: -1.35, +0.11, -7.65.
    EXPECT_EQ(Chart().DifferenceText(), wxString::FromUTF8("Over 3 laps: \xE2\x88\x92" "8.89 (MCH-003 faster)"));

    // Both series are on the picture in their own colours.
    EXPECT_EQ(ColourIn(chart.comparedBars[0]), Wx(Palette().compared));
    EXPECT_EQ(ColourIn(chart.bars[0]), Wx(Palette().bar)) << "neither the fastest nor the slowest";

    // Pointing at a lap names both times and the difference.
    const wxRect2DDouble plot = Chart().PlotArea();
    MoveTo(plot.m_x + chart.comparedBars[0].x, plot.m_y + 5);
    EXPECT_EQ(Chart().HoverText(), wxString::FromUTF8("Lap 1: 0:01'17.65 vs 0:01'19.00 (\xE2\x88\x92" "1.35)"));

    // Copy Chart copies the comparison as shown.
    Command(XRCID("ID_COPY_CHART"));
    {
        wxClipboardLocker locked;
        ASSERT_FALSE(!locked);
        wxBitmapDataObject data;
        ASSERT_TRUE(wxTheClipboard->GetData(data));
        const wxImage picture = data.GetBitmap().ConvertToImage();
        const vt::ChartBar& b = chart.comparedBars[2];
        const int x = int(plot.m_x + b.x + b.width / 2), y = int(plot.m_y + b.top + b.height / 2);
        EXPECT_EQ(wxColour(picture.GetRed(x, y), picture.GetGreen(x, y), picture.GetBlue(x, y)), Wx(Palette().compared));
    }

    // Another record on show keeps the comparison.
    ChooseRecord(0);
    EXPECT_TRUE(Chart().IsComparing());
    EXPECT_EQ(Chart().Chart().slots, 3u) << "the longer run's laps";

    Command(XRCID("ID_STOP_COMPARING"));
    EXPECT_FALSE(Chart().IsComparing());
    EXPECT_TRUE(Chart().Chart().comparedBars.empty());
    EXPECT_FALSE(IsEnabled(XRCID("ID_STOP_COMPARING")));
}

TEST_F(CompareTest, ARunOfAFileIsChosenAfterTheOpenDialog)
{
    Open(WriteFile("weeks.VTD", kWeeks));
    const std::string track = (std::filesystem::path(VT_SOURCE_DIR) / "samples" / "Track-2024-03-15.VTD").string();
    wxTEST_DIALOG(Command(XRCID("ID_COMPARE_WITH")),
                  ExpectChoice({"MCH-001 01/4/24, 2 laps", "MCH-002 02/4/24, 3 laps", "From a File..."}, 2),
                  ExpectFileDialog("", "", track),
                  ExpectChoice({"MCH-001 15/3/24, 6 laps", "MSP-002 15/3/24, 8 laps", "MCH-003 16/3/24, 12 laps"}, 2));
    ASSERT_TRUE(Chart().IsComparing());
    EXPECT_EQ(Chart().Chart().comparedBars.size(), 12u);
    EXPECT_EQ(Chart().Chart().slots, 12u);
    EXPECT_TRUE(Chart().DifferenceText().EndsWith(" faster)")) << Chart().DifferenceText();

    // A file that is not a record file says why, and the comparison stays.
    const std::string bad = m_dir / "bad.VTD";
    vt::test::WriteBytes(bad, {1, 2, 3});
    std::string reason;
    vt::RecordList unused;
    ASSERT_FALSE(vt::LoadRecordFile(bad, unused, reason));
    wxTEST_DIALOG(Command(XRCID("ID_COMPARE_WITH")),
                  ExpectChoice({"MCH-001 01/4/24, 2 laps", "MCH-002 02/4/24, 3 laps", "From a File..."}, 2),
                  ExpectFileDialog("", "", bad),
                  ExpectMessage(wxString::FromUTF8(reason), "Velotrak", wxOK));
    EXPECT_EQ(Chart().Chart().comparedBars.size(), 12u);
}

TEST_F(CompareTest, ComparingEndsWithTheComparedRunAndWithNewOrOpen)
{
    const std::string weeks = WriteFile("weeks.VTD", kWeeks);
    Open(weeks);
    wxTEST_DIALOG(Command(XRCID("ID_COMPARE_WITH")),
                  ExpectChoice({"MCH-001 01/4/24, 2 laps", "MCH-002 02/4/24, 3 laps", "From a File..."}, 1));
    // The document drawn anew as a whole (as after Remove Saved Runs): the
    // compared run is found again.
    Doc().UpdateAllViews();
    ASSERT_TRUE(Chart().IsComparing());
    EXPECT_EQ(*Chart().ComparedRun(), kWeeks.At(1));
    // Another run deleted: the compared one moves up and stays.
    ChooseRecord(0);
    wxTEST_DIALOG(Command(XRCID("IDC_DELETE_RECORD")), ExpectMessage("Delete MCH-001 record?", "Velotrak", wxYES));
    ASSERT_TRUE(Chart().IsComparing());
    ASSERT_NE(Chart().ComparedRun(), nullptr);
    EXPECT_EQ(*Chart().ComparedRun(), kWeeks.At(1));
    // The compared run deleted: comparing ends.
    ChooseRecord(0);
    wxTEST_DIALOG(Command(XRCID("IDC_DELETE_RECORD")), ExpectMessage("Delete MCH-002 record?", "Velotrak", wxYES));
    EXPECT_FALSE(Chart().IsComparing());

    for (const bool open : {true, false}) {
        Doc().Modify(false);
        Open(weeks);
        wxTEST_DIALOG(Command(XRCID("ID_COMPARE_WITH")),
                      ExpectChoice({"MCH-001 01/4/24, 2 laps", "MCH-002 02/4/24, 3 laps", "From a File..."}, 0));
        ASSERT_TRUE(Chart().IsComparing());
        if (open)
            Open(weeks);
        else
            ASSERT_TRUE(App().NewDocument());
        EXPECT_FALSE(Chart().IsComparing()) << (open ? "Open" : "New");
    }
    EXPECT_FALSE(IsEnabled(XRCID("ID_COMPARE_WITH"))) << "nothing on show to compare";
}

TEST_F(CompareTest, TheKeysMoveThroughTheRunsOnOffer)
{
    // Manual procedure: View > Compare With..., press Down and Enter: the
    // second run is compared.
    vt::RunChoiceDialog dialog(&Frame(), "Compare With", "Compare the run on show with:", 3,
                               [](std::size_t i) { return wxString::Format("run %zu", i); });
    dialog.Show();
    ASSERT_TRUE(PumpUntil([&] {
        const wxWindow* focus = wxWindow::FindFocus();
        return dynamic_cast<const wxListCtrl*>(focus) != nullptr &&
               wxGetTopLevelParent(const_cast<wxWindow*>(focus)) == &dialog;
    }, std::chrono::seconds(3))) << "the keyboard is on the list";
    EXPECT_EQ(dialog.Selection(), 0);
    wxUIActionSimulator keys;
    keys.Char(WXK_DOWN);
    EXPECT_TRUE(PumpUntil([&] { return dialog.Selection() == 1; }, std::chrono::seconds(3)));
    dialog.Hide();
}

}  // namespace
}  // namespace guitest

