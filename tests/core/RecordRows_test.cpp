/*
 * Feeds the same lists of lap entries to the text report, the printed page and the lap list, and
 * checks which entries each of them puts together on one row. The three outputs have different
 * shapes, so a helper for each reduces its output to lines of cells joined by '|', which one table
 * of cases can then spell out. The report is taken apart by line ends and tabs, the page by the
 * positions of its items, and the lap list is read row by row.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "data/TextReport.h"
#include "data/LapList.h"
#include "data/PrintLayout.h"

namespace vt {
namespace {

using namespace vt::test;
using Lines = std::vector<std::string>;

// ReportLines spells out this header's date and the name MCH-001 in the heading it expects, so
// they must change together.
const RecordHeader kMch = Header(0x00, 0x51, 0x03, 0x42);  // 15/3/24
// PrintedLines knows the end of the table by this header's date, so no line of the first record
// may read the same.
const RecordHeader kMsp = Header(0x09, 0x10, 0x0C, 0x00);  // 01/12/00

std::string Join(const std::string& a, const std::string& b, const std::string& c, const std::string& d)
{
    return a + "|" + b + "|" + c + "|" + d;
}

// Takes off blanks only; a tab or a line end would stay. An empty string and one of blanks alone
// both give "", which is how an unfilled report cell comes out.
std::string Trim(const std::string& s)
{
    const auto first = s.find_first_not_of(' ');
    return first == std::string::npos ? "" : s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// The report's lines for one record: a row's cells, or a statistic's label
// and value, trimmed and joined by '|'.
Lines ReportLines(const std::vector<LapEntry>& entries)
{
    std::string text;
    AppendTextReport(text, List({TimingRecord{kMch, {entries.begin(), entries.end()}}}));
    const std::string head = "15/3/24\r\nMCH-001\r\n    Lap#  \t Lap Time \t Split Time \t Speed\r\n";
    // The size test comes before the last comparison: the final CR LF must be a line of its own
    // and not the end of the heading, and the subtraction would wrap on a text shorter than two
    // bytes.
    if (text.compare(0, head.size(), head) != 0 || text.size() < head.size() + 2 ||
        text.compare(text.size() - 2, 2, "\r\n") != 0) {
        ADD_FAILURE() << "not one record's block: " << text;
        return {};
    }
    Lines lines;
    // Cuts off the closing empty line but keeps the CR LF of the last row. A record without
    // entries leaves an empty body, and so no lines.
    const std::string body = text.substr(head.size(), text.size() - head.size() - 2);
    for (std::size_t at = 0; at < body.size();) {
        const std::size_t end = body.find("\r\n", at);
        // With no CR LF left, end is npos and the count is huge; substr stops at the end of the
        // body.
        const std::string line = body.substr(at, end - at);
        at = end == std::string::npos ? body.size() : end + 2;
        std::string joined;
        // The loop has no condition because the cell after the last tab must be added too, even an
        // empty one. A row's three tabs give four cells, as in 1|0:01'01.00||, and a statistic's
        // one tab gives two.
        for (std::size_t from = 0;;) {
            const std::size_t tab = line.find('\t', from);
            joined += Trim(line.substr(from, tab - from));
            if (tab == std::string::npos)
                break;
            joined += '|';
            from = tab + 1;
        }
        lines.push_back(joined);
    }
    return lines;
}

// Gives the layout round sizes, so that PrintedLines can divide an item's position by them to get
// its line and column. Only the ten W's measure kColumn wide; other text is 1 wide whatever its
// length.
class Measurer : public PrintMeasurer {
public:
    static constexpr int kLine = 10;
    static constexpr int kColumn = 100;
    TextExtent Measure(const std::string& text) const override
    {
        return {text == "WWWWWWWWWW" ? kColumn : 1, kLine};
    }
};

// The printed lines of one record's table, an empty line as "". A second
// record follows, so that an empty line at the end of the table shows.
Lines PrintedLines(const std::vector<LapEntry>& entries)
{
    PrintLayout layout;
    layout.Measure(Measurer());
    // Starting at 0, 0 the positions need no offset, and a height of 10000 lines keeps the cases
    // on page 1.
    const PrintRect area{0, 0, 1000, 100000};
    const PrintedPage page = layout.LayOutPage(List({TimingRecord{kMch, {entries.begin(), entries.end()}}, Record(kMsp, {})}), area, 1);

    std::vector<Lines> cells;  // by line, the four cells or one text
    for (const PrintItem& item : page.items) {
        const std::size_t n = std::size_t(item.rect.top / Measurer::kLine);
        if (cells.size() <= n)
            cells.resize(n + 1);
        // A left-aligned item is a text with the line to itself, such as a date; other items are
        // one of the four cells.
        if (item.align == PrintAlign::Left) {
            cells[n] = {item.text};
            continue;
        }
        // Cells placed earlier are kept, and those without an item stay "". A left edge of 200
        // means cell 2, the split time.
        cells[n].resize(4);
        cells[n][std::size_t(item.rect.left / Measurer::kColumn)] = item.text;
    }
    // Date, name and heading come first; the empty line closing the record
    // and the next record's date come last.
    Lines lines;
    for (std::size_t n = 3; n < cells.size() && cells[n] != Lines{"01/12/00"}; ++n) {
        const Lines& c = cells[n];
        // The size tells the kinds of line apart: 0 where no item was placed, 1 for a text, 4 for
        // a row.
        lines.push_back(c.empty() ? "" : c.size() == 1 ? c[0] : Join(c[0], c[1], c[2], c[3]));
    }
    // Even a record without entries must give one line here, the closing one. It is taken off
    // below, so such a record returns no lines, just as from ReportLines.
    if (lines.empty() || lines.back() != "") {
        ADD_FAILURE() << "no empty line closes the record";
        return lines;
    }
    lines.pop_back();
    return lines;
}

// The lap list's rows, as the window draws them.
Lines LapListLines(const std::vector<LapEntry>& entries)
{
    // Each case needs a fresh list, since a row left open by an earlier entry can take a later
    // one.
    LapList list;
    for (const LapEntry& e : entries)
        list.Add(e);
    Lines lines;
    for (const auto& row : list.Rows())
        lines.push_back(Join(row[0], row[1], row[2], row[3]));
    return lines;
}

// Laps last one minute and splits two, so a time in the wrong column shows: Lap(2, 2) reads
// 0:01'02.00 and Split(2, 2) reads 0:02'02.00.
LapEntry Lap(unsigned n, unsigned sec) { return Time(EntryKind::LapTime, n, 0, 1, sec, 0); }
LapEntry Split(unsigned n, unsigned sec) { return Time(EntryKind::SplitTime, n, 0, 2, sec, 0); }
// The value is in hundredths: 1234 reads 12.34 and 5 reads 0.05.
LapEntry LapSpeed(std::uint32_t v) { return Speed(EntryKind::LapSpeed, v); }
LapEntry Stat(EntryKind kind) { return Time(kind, 0, 0, 1, 2, 34); }

TEST(RecordRows, EachConsumerGroupsTheEntriesItsWay)
{
    const std::string L1 = "0:01'01.00", L2 = "0:01'02.00", S1 = "0:02'01.00", S2 = "0:02'02.00",
                      S4 = "0:02'04.00", S9 = "0:02'09.00", T = "0:01'02.34";
    const auto R = Join;
    // In the report a lap, its split and its speed share a row. On paper and in the lap list the
    // split already fills the row, so a speed of 1234 after it stands alone as |||12.34; straight
    // after the lap it joins the lap's row.
    struct Case {
        const char* name;
        // The lap number of a split matters to two of the three: Lap(1, 1), Split(2, 2) makes two
        // rows in the report and on paper, but one in the lap list, with the split beside lap 1.
        std::vector<LapEntry> entries;
        // The lap list shows the stop time and skips the other statistics. Header kinds and
        // invalid codes leave no trace in it or in the report. On paper the first of them after an
        // open row just ends that row, and each further one prints an empty line, so four after
        // lap 1 give three empty lines.
        Lines report, printout, lapList;
    } cases[] = {
        {"no entries", {}, {}, {}, {}},
        {"a lap's split and speed, then a lap left open at the end",
         {Lap(1, 1), Split(1, 1), LapSpeed(1234), Lap(2, 2)},
         {R("1", L1, S1, "12.34"), R("2", L2, "", "")},
         {R("1", L1, S1, ""), R("", "", "", "12.34"), R("2", L2, "", "")},
         {R("1", L1, S1, ""), R("", "", "", "12.34"), R("2", L2, "", "")}},
        {"a speed straight after its lap", {Lap(1, 1), LapSpeed(5)}, {R("1", L1, "", "0.05")},
         {R("1", L1, "", "0.05")}, {R("1", L1, "", "0.05")}},
        {"a second speed after a full row",
         {Lap(1, 1), LapSpeed(100), LapSpeed(200)},
         {R("1", L1, "", "1.00"), R("", "", "", "2.00")},
         {R("1", L1, "", "1.00"), R("", "", "", "2.00")},
         {R("1", L1, "", "1.00"), R("", "", "", "2.00")}},
        {"two lap times in a row",
         {Lap(1, 1), Lap(2, 2), Split(2, 2)},
         {R("1", L1, "", ""), R("2", L2, S2, "")},
         {R("1", L1, "", ""), R("2", L2, S2, "")},
         {R("1", L1, "", ""), R("2", L2, S2, "")}},
        {"laps with splits, then a stop",
         {Lap(1, 1), Split(1, 1), Lap(2, 2), Split(2, 2), Stat(EntryKind::StopTime)},
         {R("1", L1, S1, ""), R("2", L2, S2, ""), "Stop time|" + T},
         {R("1", L1, S1, ""), R("2", L2, S2, ""), R("Stop", T, "", "")},
         {R("1", L1, S1, ""), R("2", L2, S2, ""), R("Stop", T, "", "")}},
        {"the report carries a split into the next lap's row until a statistic",
         {Lap(1, 1), Split(1, 1), Lap(2, 2), Stat(EntryKind::AverageTime)},
         {R("1", L1, S1, ""), R("2", L2, S1, ""), "Average time|" + T},
         {R("1", L1, S1, ""), R("2", L2, "", ""), R("Average Time", T, "", "")},
         {R("1", L1, S1, ""), R("2", L2, "", "")}},
        {"a split of another lap ends the row, except in the lap list",
         {Lap(1, 1), Split(2, 2), LapSpeed(1)},
         {R("1", L1, "", ""), R("2", "", S2, "0.01")},
         {R("1", L1, "", ""), R("2", "", S2, ""), R("", "", "", "0.01")},
         {R("1", L1, S2, ""), R("", "", "", "0.01")}},
        {"a second split of the same lap",
         {Lap(1, 1), Split(1, 1), Split(1, 9)},
         {R("1", L1, S9, "")},
         {R("1", L1, S1, ""), R("1", "", S9, "")},
         {R("1", L1, S1, ""), R("1", "", S9, "")}},
        {"a split of the next lap after a full row",
         {Lap(1, 1), Split(1, 1), Split(2, 2)},
         {R("1", L1, S1, ""), R("2", "", S2, "")},
         {R("1", L1, S1, ""), R("2", "", S2, "")},
         {R("1", L1, S1, ""), R("2", "", S2, "")}},
        {"a split with no open row: no number in the report",
         {Split(4, 4), LapSpeed(9999999)},
         {R("", "", S4, "99999.99")},
         {R("4", "", S4, ""), R("", "", "", "99999.99")},
         {R("4", "", S4, ""), R("", "", "", "99999.99")}},
        {"a lone split has no line in the report", {Split(1, 1)}, {}, {R("1", "", S1, "")}, {R("1", "", S1, "")}},
        {"a lone split joins the next lap's row in the report",
         {Split(4, 4), Lap(1, 1), LapSpeed(5)},
         {R("1", L1, S4, "0.05")},
         {R("4", "", S4, ""), R("1", L1, "", "0.05")},
         {R("4", "", S4, ""), R("1", L1, "", "0.05")}},
        {"a lone speed", {LapSpeed(1234)}, {R("", "", "", "12.34")}, {R("", "", "", "12.34")},
         {R("", "", "", "12.34")}},
        {"a statistic ends the row, except in the lap list",
         {Lap(1, 1), Stat(EntryKind::AverageTime), Split(1, 1)},
         {R("1", L1, "", ""), "Average time|" + T},
         {R("1", L1, "", ""), R("Average Time", T, "", ""), R("1", "", S1, "")},
         {R("1", L1, S1, "")}},
        {"the lap list's stop row takes a speed",
         {Lap(1, 1), Split(2, 2), Stat(EntryKind::StopTime), LapSpeed(1234)},
         {R("1", L1, "", ""), R("2", "", S2, ""), "Stop time|" + T, R("", "", "", "12.34")},
         {R("1", L1, "", ""), R("2", "", S2, ""), R("Stop", T, "", ""), R("", "", "", "12.34")},
         {R("1", L1, S2, ""), R("Stop", T, "", "12.34")}},
        {"every statistic",
         {Stat(EntryKind::FastestTime), Speed(EntryKind::AverageSpeed, 5), Speed(EntryKind::FastestSpeed, 3456789),
          Stat(EntryKind::StopTime)},
         {"Fastest time|" + T, "Average speed|0.05", "Fastest speed|34567.89", "Stop time|" + T},
         {R("Fastest Time", T, "", ""), R("Average Speed", "0.05", "", ""), R("Fastest Speed", "34567.89", "", ""),
          R("Stop", T, "", "")},
         {R("Stop", T, "", "")}},
        {"header kinds and invalid codes end the row on paper only",
         {Lap(1, 1), Entry(0x0A), Entry(0x00), Entry(0x09), Entry(0x0F), Split(1, 1), LapSpeed(1)},
         {R("1", L1, S1, "0.01")},
         {R("1", L1, "", ""), "", "", "", R("1", "", S1, ""), R("", "", "", "0.01")},
         {R("1", L1, S1, ""), R("", "", "", "0.01")}},
        {"header kinds with no open row are empty lines on paper",
         {Entry(0x00), Stat(EntryKind::StopTime), Entry(0x59)},
         {"Stop time|" + T},
         {"", R("Stop", T, "", ""), ""},
         {R("Stop", T, "", "")}},
    };
    // EXPECT rather than ASSERT, so that one mismatch does not hide the other consumers or the
    // cases after it.
    for (const Case& c : cases) {
        EXPECT_EQ(ReportLines(c.entries), c.report) << c.name;
        EXPECT_EQ(PrintedLines(c.entries), c.printout) << c.name;
        EXPECT_EQ(LapListLines(c.entries), c.lapList) << c.name;
    }
}

}  // namespace
}  // namespace vt
