/*
 * Feeds entries into a LapList one at a time and checks both the LapListChange that Add returns
 * and the state the list then holds: rows, statistics fields and the row written last. Row state
 * carries over between calls, so the order of entries within a test decides whether a split fills
 * a row or starts one.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "data/LapList.h"

// How entries group into the list's rows is tested with the other
// consumers in RecordRows_test.cpp.

namespace vt {
namespace {

using test::Entry;
using test::Speed;
using test::Time;
using Row = LapList::Row;

// The statistics fields that hold a text.
std::map<StatisticsField, std::string> Fields(const LapList& list)
{
    std::map<StatisticsField, std::string> fields;
    // An empty text counts as unset, so a field cleared to an empty text looks the same as one
    // never written.
    for (std::size_t i = 0; i < kStatisticsFieldCount; ++i) {
        if (!list.Field(StatisticsField(i)).empty())
            fields[StatisticsField(i)] = list.Field(StatisticsField(i));
    }
    return fields;
}

// The arguments after the kind are lap number, hours, minutes, seconds and hundredths: 1, 0, 1, 2,
// 3 shows as lap 1 with 0:01'02.03.
const LapEntry kLap1 = Time(EntryKind::LapTime, 1, 0, 1, 2, 3);
const LapEntry kLap2 = Time(EntryKind::LapTime, 2, 0, 0, 59, 99);
const LapEntry kSplit1 = Time(EntryKind::SplitTime, 1, 0, 1, 2, 3);
const LapEntry kStop = Time(EntryKind::StopTime, 0, 1, 3, 4, 5);

TEST(LapList, EachKindWritesItsCellOrField)
{
    // Speeds are given in hundredths, so 4321 shows as 43.21.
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
        // A fresh list for each case keeps a row left open by one case from taking the next entry.
        LapList list;
        const LapListChange change = list.Add(c.entry);
        EXPECT_EQ(list.Rows(), c.rows) << unsigned(c.entry.bytes[0]);
        EXPECT_EQ(Fields(list), c.fields) << unsigned(c.entry.bytes[0]);
        // The action follows from what the case expects: kStop has a row and gives WroteRow, an
        // average has only a field and gives SetField, code 0x0F has neither and gives None.
        const LapListChange::Action expected = !c.rows.empty()     ? LapListChange::Action::WroteRow
                                               : !c.fields.empty() ? LapListChange::Action::SetField
                                                                   : LapListChange::Action::None;
        EXPECT_EQ(change.action, expected) << unsigned(c.entry.bytes[0]);
        if (!c.fields.empty()) {
            EXPECT_EQ(change.field, c.fields.begin()->first);
        }
    }
}

TEST(LapList, TheRowWrittenLastIsKeptButStatisticsLeaveIt)
{
    LapList list;
    EXPECT_EQ(list.LastWritten(), -1);
    EXPECT_EQ(list.Add(kLap1).row, 0u);
    EXPECT_EQ(list.Add(kLap2).row, 1u);
    EXPECT_EQ(list.LastWritten(), 1);
    list.Add(Speed(EntryKind::AverageSpeed, 100));
    EXPECT_EQ(list.RowCount(), 2u);
    EXPECT_EQ(list.LastWritten(), 1);
    EXPECT_EQ(list.Field(StatisticsField::AverageSpeed), "1.00");
    // The split fills the open last row: written again, not added.
    const LapListChange change = list.Add(kSplit1);
    EXPECT_EQ(change.action, LapListChange::Action::WroteRow);
    EXPECT_EQ(change.row, 1u);
    EXPECT_EQ(list.RowCount(), 2u);
    // The split carries lap number 1 but lands in the row of lap 2, which keeps its own number:
    // only the split cell is filled.
    EXPECT_EQ(list.RowAt(1), (Row{"2", "0:00'59.99", "0:01'02.03", ""}));
}

TEST(LapList, StartEmptiesTheListForAnotherRecord)
{
    LapList list;
    EXPECT_EQ(list.Record(), -1);
    list.Start(3);
    list.Add(kLap1);  // an open row
    list.Add(Speed(EntryKind::FastestSpeed, 100));
    // By now the list has an open row, a last written row and a field, so Start has something of
    // each to clear.
    list.Start(4);
    EXPECT_EQ(list.Record(), 4);
    EXPECT_EQ(list.RowCount(), 0u);
    EXPECT_EQ(list.LastWritten(), -1);
    EXPECT_TRUE(Fields(list).empty());
    // With no open row left, the split starts row 0 of the new list.
    const LapListChange c = list.Add(kSplit1);
    EXPECT_EQ(c.action, LapListChange::Action::WroteRow);
    EXPECT_EQ(c.row, 0u);
    EXPECT_EQ(list.Rows(), (std::vector<Row>{{"1", "", "0:01'02.03", ""}}));
}

}  // namespace
}  // namespace vt
