// The Record box with a file of thousands of runs: dropping down at the run
// on show, typing a name's start, the keys of a drop-down list, a click in
// the list, deleting a run, and a download appending runs. Keys and clicks are real ones, sent to the
// window as a person's would be.
#include "GuiTest.h"

#include <wx/uiaction.h>
#include <wx/vlbox.h>
#include <wx/xrc/xmlres.h>

#include "data/TimingRecord.h"
#include "device/DownloadStream.h"
#include "device/SimulatedTimer.h"

namespace guitest {
namespace {

using namespace std::chrono_literals;
using vt::EntryKind;
using vt::test::Header;
using vt::test::Time;

constexpr int kRuns = 5000;

// Runs 1 to `count`: every seventh an MSP run, the others MCH; each with a
// date of its own and one lap.
vt::RecordList ManyRuns(int count)
{
    std::vector<vt::TimingRecord> runs;
    runs.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        const auto bcd = [](int n) { return std::uint8_t((n / 10) * 16 + n % 10); };
        runs.push_back(vt::test::Record(Header(i % 7 == 3 ? 0x09 : 0x00, bcd(i % 28 + 1), std::uint8_t(i / 28 % 9 + 1),
                                               bcd(i / 252 % 100)),
                                        {Time(EntryKind::LapTime, 1, 0, 1, unsigned(i % 60), 0)}));
    }
    vt::RecordList list;
    list.Assign(std::move(runs));
    return list;
}

class RecordBoxTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        m_runs = ManyRuns(kRuns);
        Open(WriteFile("season.VTD", m_runs));
        ASSERT_EQ(Box().GetCount(), unsigned(kRuns));
        // Keys sent to a busy machine may come far apart: a name typed here
        // ends where the test says, not after a second.
        Box().SetTypingPause(std::chrono::minutes(1));
        Frame().Raise();
        Box().SetFocus();
        m_keys.MouseMove(Frame().GetScreenPosition() + wxPoint(40, 60));
        Pump(50ms);
    }
    void TearDown() override
    {
        Box().SetTypingPause(std::chrono::seconds(1));
        if (Box().IsPopupShown())
            Box().Dismiss();
        WindowTest::TearDown();
    }

    vt::RecordBox& Box() { return *Form().recordBox; }
    wxVListBox& List() { return *dynamic_cast<wxVListBox*>(Box().GetPopupControl()->GetControl()); }

    // The run the form shows, by its date, or -1 when the box and the date
    // disagree.
    int ShownRun()
    {
        const int selected = Box().GetSelection();
        if (selected < 0 || Text(Form().date) != vt::DateText(m_runs.At(std::size_t(selected)).header))
            return -1;
        return selected;
    }

    void Press(int key, int modifiers = wxMOD_NONE)
    {
        m_keys.Char(key, modifiers);
        Pump(30ms);
    }
    void Type(const char* text)
    {
        for (const char* c = text; *c != '\0'; ++c)
            m_keys.Char(*c);
        Pump(30ms);
    }
    bool DropDown()
    {
        Press(WXK_DOWN, wxMOD_ALT);
        return PumpUntil([&] { return Box().IsPopupShown(); });
    }

    vt::RecordList m_runs;
    wxUIActionSimulator m_keys;
};

TEST_F(RecordBoxTest, DropsDownAtTheRunOnShowAndDrawsItsRows)
{
    ASSERT_EQ(ShownRun(), kRuns - 1);
    ASSERT_TRUE(DropDown());
    wxVListBox& list = List();
    EXPECT_EQ(list.GetItemCount(), std::size_t(kRuns));
    EXPECT_EQ(list.GetSelection(), kRuns - 1) << "the run on show is marked";
    EXPECT_TRUE(list.IsVisible(kRuns - 1)) << "and in sight";
    EXPECT_GE(list.GetVisibleRowsEnd() - list.GetVisibleRowsBegin(), 10u) << "a list to choose from, not a row";
#ifndef __WXMSW__
    Pump(100ms);
    const wxImage shown = OnScreen(list);
    if (const char* keep = std::getenv("VT_KEEP_SNAPSHOTS"))
        shown.SaveFile(wxString::FromUTF8(keep) + "/record-box-open.png", wxBITMAP_TYPE_PNG);
    const int rowHeight = list.GetItemRect(list.GetVisibleRowsBegin()).height;
    const wxRect firstRow(0, 0, list.GetClientSize().x, rowHeight);
    EXPECT_GT(DarkPixels(shown, firstRow), 10) << "the top row's name is drawn";
#endif
    // Escape leaves it as it was.
    Press(WXK_ESCAPE);
    EXPECT_TRUE(PumpUntil([&] { return !Box().IsPopupShown(); }));
    EXPECT_EQ(ShownRun(), kRuns - 1);
}

TEST_F(RecordBoxTest, TypingJumpsToTheFirstNameThatStartsSo)
{
    // In the closed box: the run is shown at once.
    Type("msp");
    EXPECT_TRUE(PumpUntil([&] { return ShownRun() == 3; })) << "MSP-004, the first MSP run: " << ShownRun();
    // In the open list, a new name (the list opening starts one): marked,
    // then chosen with Return.
    ASSERT_TRUE(DropDown());
    Type("mch-12");
    EXPECT_TRUE(PumpUntil([&] { return List().GetSelection() == 119; })) << "MCH-120: " << List().GetSelection();
    EXPECT_TRUE(List().IsVisible(119));
    EXPECT_EQ(ShownRun(), 3) << "not chosen before Return";
    Press(WXK_RETURN);
    EXPECT_TRUE(PumpUntil([&] { return !Box().IsPopupShown() && ShownRun() == 119; }));
    EXPECT_EQ(Box().GetValue(), "MCH-120");
    // A move with the keys starts a new name; what no name starts with
    // leaves the run on show.
    Press(WXK_DOWN);
    ASSERT_TRUE(PumpUntil([&] { return ShownRun() == 120; }));
    Type("x");
    Pump(100ms);
    EXPECT_EQ(ShownRun(), 120);
    // Nor does a pause go unnoticed: after it, a name of its own.
    Box().SetTypingPause(std::chrono::milliseconds(200));
    Type("m");
    ASSERT_TRUE(PumpUntil([&] { return ShownRun() == 0; })) << "MCH-001";
    Pump(300ms);
    Type("s");
    Pump(100ms);
    EXPECT_EQ(ShownRun(), 0) << "no name starts with s";
}

TEST_F(RecordBoxTest, KeysMoveAsInADropDownList)
{
    struct Step {
        int key;
        int run;
    } steps[] = {
        {WXK_HOME, 0}, {WXK_DOWN, 1}, {WXK_PAGEDOWN, 21}, {WXK_UP, 20}, {WXK_END, kRuns - 1}, {WXK_DOWN, kRuns - 1},
    };
    for (const Step& step : steps) {
        Press(step.key);
        EXPECT_TRUE(PumpUntil([&] { return ShownRun() == step.run; })) << "after key " << step.key << ": " << ShownRun();
    }
    // In the open list the keys only mark; Return chooses.
    ASSERT_TRUE(DropDown());
    Press(WXK_HOME);
    Press(WXK_DOWN);
    EXPECT_TRUE(PumpUntil([&] { return List().GetSelection() == 1; }));
    EXPECT_EQ(ShownRun(), kRuns - 1);
    Press(WXK_RETURN);
    EXPECT_TRUE(PumpUntil([&] { return ShownRun() == 1; }));
}

TEST_F(RecordBoxTest, AClickInTheListChoosesTheRun)
{
    ASSERT_TRUE(DropDown());
    wxVListBox& list = List();
    const int target = int(list.GetVisibleRowsBegin()) + 2;
    const wxCoord rowHeight = list.GetItemRect(list.GetVisibleRowsBegin()).height;
    m_keys.MouseMove(list.ClientToScreen(wxPoint(10, 2 * rowHeight + rowHeight / 2)));
    EXPECT_TRUE(PumpUntil([&] { return list.GetSelection() == target; })) << "the row under the pointer is marked";
    // The pointer rests on the row a moment, as a hand's does: wine
    // without a window manager closes the list on a click that follows the
    // move at once, before the list has it.
    Pump(200ms);
    m_keys.MouseClick();
    EXPECT_TRUE(PumpUntil([&] { return !Box().IsPopupShown() && ShownRun() == target; }))
        << "open " << Box().IsPopupShown() << ", shown " << ShownRun() << ", marked " << list.GetSelection() << ", target " << target;
}

TEST_F(RecordBoxTest, DeletingARunRemovesItsNameAlone)
{
    Box().Choose(2500);
    ASSERT_EQ(ShownRun(), 2500);
    wxTEST_DIALOG(Command(XRCID("IDC_DELETE_RECORD")), ExpectMessage("Delete MCH-2501 record?", "Velotrak", wxYES));
    ASSERT_EQ(Box().GetCount(), unsigned(kRuns - 1));
    // The names keep their numbers; the run after the deleted one is shown.
    EXPECT_EQ(Box().GetString(2499), "MCH-2500");
    EXPECT_EQ(Box().GetString(2500), "MCH-2502");
    EXPECT_EQ(Box().GetString(unsigned(kRuns - 2)), wxString::Format("MCH-%d", kRuns));
    EXPECT_EQ(Box().GetSelection(), 2500);
    EXPECT_EQ(Text(Form().date), vt::DateText(m_runs.At(2501).header));
    ASSERT_TRUE(DropDown());
    EXPECT_EQ(List().GetItemCount(), std::size_t(kRuns - 1));
    EXPECT_EQ(List().GetSelection(), 2500);
}

TEST_F(RecordBoxTest, ADownloadAppendsToTheOpenList)
{
    // Manual procedure: with the season's file open and the box dropped
    // down, plug in a timer holding three runs.
    ASSERT_TRUE(DropDown());
    std::vector<std::string> warnings;
    const vt::RecordList three = ManyRuns(3);
    vt::SimulatedTimer& timer = UseSimulator();
    timer.SetStream(vt::EncodeStream(three, warnings));
    timer.SetLatency(5ms);
    timer.PlugIn();
    ASSERT_TRUE(PumpUntil([&] { return Doc().Records().Count() == std::size_t(kRuns + 3); }, 10s));
    ASSERT_TRUE(PumpUntil([&] { return Box().GetCount() == unsigned(kRuns + 3); }));
    // Appended in the downloaded names' form; the newest is on show.
    EXPECT_EQ(Box().GetString(unsigned(kRuns)), wxString::Format("MCH-%d", kRuns + 1));
    EXPECT_EQ(Box().GetString(unsigned(kRuns + 2)), wxString::Format("MCH-%d", kRuns + 3));
    EXPECT_EQ(Box().GetSelection(), kRuns + 2);
    if (Box().IsPopupShown()) {
        EXPECT_EQ(List().GetItemCount(), std::size_t(kRuns + 3)) << "the open list follows";
    } else {
        ASSERT_TRUE(DropDown());
        EXPECT_EQ(List().GetItemCount(), std::size_t(kRuns + 3));
        EXPECT_EQ(List().GetSelection(), kRuns + 2);
    }
    EXPECT_EQ(Box().GetValue(), wxString::Format("MCH-%d", kRuns + 3));
}

}  // namespace
}  // namespace guitest
