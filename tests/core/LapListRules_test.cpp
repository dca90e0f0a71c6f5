#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "LapListScreen.h"
#include "TestSupport.h"
#include "view/LapListRules.h"

// How entries group into the list's rows is tested with the other
// consumers in RecordRows_test.cpp.

namespace vt {
namespace {

using test::Entry;
using test::Speed;
using test::Time;
using Row = test::LapListScreen::Row;

struct Screen : test::LapListScreen {
    LapListRows rules;
    void Add(const LapEntry& entry) { Apply(rules.Add(entry)); }
};

const LapEntry kLap1 = Time(EntryKind::LapTime, 1, 0, 1, 2, 3);
const LapEntry kLap2 = Time(EntryKind::LapTime, 2, 0, 0, 59, 99);
const LapEntry kSplit1 = Time(EntryKind::SplitTime, 1, 0, 1, 2, 3);
const LapEntry kStop = Time(EntryKind::StopTime, 0, 1, 3, 4, 5);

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
        EXPECT_EQ(s.rules.RowCount(), c.rows.size()) << unsigned(c.entry.bytes[0]);
    }
}

TEST(LapListRules, WrittenRowIsSelectedButStatisticsLeaveTheSelection)
{
    Screen s;
    s.Add(kLap1);
    s.Add(kLap2);
    EXPECT_EQ(s.selected, 1);
    s.selected = 0;  // the user clicked the first row
    s.Add(Speed(EntryKind::AverageSpeed, 100));
    EXPECT_EQ(s.rows.size(), 2u);
    EXPECT_EQ(s.selected, 0);
    EXPECT_EQ(s.fields[StatisticsField::AverageSpeed], "1.00");
    // The split fills the open last row and selects it again.
    s.Add(kSplit1);
    EXPECT_EQ(s.selected, 1);
}

TEST(LapListRules, ResetStartsAnEmptyList)
{
    Screen s;
    s.Add(kLap1);  // an open row
    s.rules.Reset();
    EXPECT_EQ(s.rules.RowCount(), 0u);
    // With no open row left, the split starts row 0 of the new list.
    const LapListChange c = s.rules.Add(kSplit1);
    EXPECT_EQ(c.action, LapListChange::Action::AppendRow);
    EXPECT_EQ(c.row, 0u);
    EXPECT_EQ(c.cells, (Row{"1", "", "0:01'02.03", ""}));
    EXPECT_EQ(s.rules.RowCount(), 1u);
}

}  // namespace
}  // namespace vt
