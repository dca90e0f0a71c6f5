#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "view/LapListRules.h"

namespace vt {
namespace {

using test::Entry;
using test::Speed;
using test::Time;
using Row = std::array<std::string, kLapColumnCount>;

// The lap list and fields as the window holds them, changed only through
// the rules, so a sequence of entries reads like the screen it gives.
struct Screen {
    std::vector<Row> rows;
    std::map<StatisticsField, std::string> fields;
    int selected = -1;

    void Add(const LapEntry& entry)
    {
        const bool open = !rows.empty() && IsOpenRow(rows.back()[2], rows.back()[3]);
        const LapListChange c = LapListChangeFor(rows.size(), open, entry);
        switch (c.action) {
        case LapListChange::Action::None:
            break;
        case LapListChange::Action::AppendRow:
            ASSERT_EQ(c.row, rows.size());
            rows.push_back(c.cells);
            selected = int(c.row);
            break;
        case LapListChange::Action::FillLastRow:
            ASSERT_EQ(c.row + 1, rows.size());
            rows.back()[std::size_t(c.column)] = c.cells[std::size_t(c.column)];
            selected = int(c.row);
            break;
        case LapListChange::Action::SetField:
            fields[c.field] = c.text;
            break;
        }
    }
};

const LapEntry kLap1 = Time(EntryKind::LapTime, 1, 0, 1, 2, 3);
const LapEntry kSplit1 = Time(EntryKind::SplitTime, 1, 0, 1, 2, 3);
const LapEntry kLap2 = Time(EntryKind::LapTime, 2, 0, 0, 59, 99);
const LapEntry kSplit2 = Time(EntryKind::SplitTime, 2, 0, 2, 2, 2);
const LapEntry kStop = Time(EntryKind::StopTime, 0, 1, 3, 4, 5);
const LapEntry kSpeed = Speed(EntryKind::LapSpeed, 1234);
const LapEntry kSpeed2 = Speed(EntryKind::LapSpeed, 5);

TEST(LapListRules, EachKindWritesItsCellOrField)
{
    struct Case {
        LapEntry entry;
        std::vector<Row> rows;
        std::map<StatisticsField, std::string> fields;
    } cases[] = {
        {kLap1, {{"1", "0:01'02.03", "", ""}}, {}},
        {Time(EntryKind::LapTime, 12, 0, 0, 0, 0), {{"12", "0:00'00.00", "", ""}}, {}},
        {kStop, {{"Stop", "1:03'04.05", "", ""}}, {}},
        {Time(EntryKind::AverageTime, 3, 0, 0, 1, 0), {}, {{StatisticsField::AverageTime, "0:00'01.00"}}},
        {Time(EntryKind::FastestTime, 3, 0, 0, 2, 0), {}, {{StatisticsField::FastestTime, "0:00'02.00"}}},
        {Speed(EntryKind::AverageSpeed, 4321), {}, {{StatisticsField::AverageSpeed, "43.21"}}},
        {Speed(EntryKind::FastestSpeed, 9999999), {}, {{StatisticsField::FastestSpeed, "99999.99"}}},
        // Header kinds and invalid codes show nowhere.
        {Entry(0x00, 1, 1, 1, 1), {}, {}},
        {Entry(0x09, 1, 1, 1, 1), {}, {}},
        {Entry(0x0A, 1, 1, 1, 1), {}, {}},
        {Entry(0x0F, 1, 1, 1, 1), {}, {}},
    };
    for (const Case& c : cases) {
        Screen s;
        s.Add(c.entry);
        EXPECT_EQ(s.rows, c.rows) << unsigned(c.entry.bytes[0]);
        EXPECT_EQ(s.fields, c.fields) << unsigned(c.entry.bytes[0]);
    }
}

TEST(LapListRules, LapsSplitsAndStopGiveOneRowEach)
{
    Screen s;
    for (const LapEntry& e : {kLap1, kSplit1, kLap2, kSplit2, kStop})
        s.Add(e);
    const std::vector<Row> want = {
        {"1", "0:01'02.03", "0:01'02.03", ""},
        {"2", "0:00'59.99", "0:02'02.02", ""},
        {"Stop", "1:03'04.05", "", ""},
    };
    EXPECT_EQ(s.rows, want);
    EXPECT_EQ(s.selected, 2);
}

TEST(LapListRules, SpeedFillsTheOpenRowThenStartsARowWithoutNumber)
{
    Screen s;
    for (const LapEntry& e : {kLap1, kSpeed, kSpeed2})
        s.Add(e);
    const std::vector<Row> want = {
        {"1", "0:01'02.03", "", "12.34"},
        {"", "", "", "0.05"},
    };
    EXPECT_EQ(s.rows, want);
    EXPECT_EQ(s.selected, 1);
}

TEST(LapListRules, SplitAfterAFilledRowStartsItsOwnRow)
{
    Screen s;
    for (const LapEntry& e : {kLap1, kSplit1, kSplit2})
        s.Add(e);
    ASSERT_EQ(s.rows.size(), 2u);
    EXPECT_EQ(s.rows[1], (Row{"2", "", "0:02'02.02", ""}));
    EXPECT_EQ(s.selected, 1);
}

TEST(LapListRules, OpennessComesFromTheCellsNotTheLapNumbers)
{
    // A split of lap 2 still fills the open row of lap 1, and filling it
    // selects that row again.
    Screen s;
    s.Add(kLap1);
    s.Add(kSplit2);
    EXPECT_EQ(s.rows, (std::vector<Row>{{"1", "0:01'02.03", "0:02'02.02", ""}}));
    // The Stop row is open too, so a speed lands in it.
    s.Add(kStop);
    s.Add(kSpeed);
    EXPECT_EQ(s.rows[1], (Row{"Stop", "1:03'04.05", "", "12.34"}));
}

TEST(LapListRules, SplitOrSpeedOnAnEmptyListStartsARow)
{
    Screen split;
    split.Add(kSplit1);
    EXPECT_EQ(split.rows, (std::vector<Row>{{"1", "", "0:01'02.03", ""}}));
    EXPECT_EQ(split.selected, 0);

    Screen speed;
    speed.Add(kSpeed);
    EXPECT_EQ(speed.rows, (std::vector<Row>{{"", "", "", "12.34"}}));
    EXPECT_EQ(speed.selected, 0);
}

TEST(LapListRules, StatisticsLeaveListAndSelectionAlone)
{
    Screen s;
    s.Add(kLap1);
    s.Add(kLap2);
    s.selected = 0;  // the user clicked the first row
    s.Add(Speed(EntryKind::AverageSpeed, 100));
    EXPECT_EQ(s.rows.size(), 2u);
    EXPECT_EQ(s.selected, 0);
    EXPECT_EQ(s.fields[StatisticsField::AverageSpeed], "1.00");
}

}  // namespace
}  // namespace vt
