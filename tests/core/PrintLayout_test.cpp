#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "data/PrintLayout.h"

namespace vt {
namespace {

using namespace vt::test;

// Lines are kLine high and a W is kChar wide, so a column is 70 wide.
constexpr int kLine = 10;
constexpr int kChar = 7;
constexpr int kColumn = 10 * kChar;

class FakeMeasurer : public PrintMeasurer {
public:
    FakeMeasurer(int lineHeight, int charWidth) : m_lineHeight(lineHeight), m_charWidth(charWidth) {}
    TextExtent Measure(const std::string& text) const override
    {
        // Only "Aj" has the line height and only W the character width, so
        // measuring any other text shows.
        int width = 0;
        for (char c : text)
            width += c == 'W' ? m_charWidth : 3;
        return {width, text == "Aj" ? m_lineHeight : 999};
    }

private:
    int m_lineHeight;
    int m_charWidth;
};

// A drawing rectangle `lines` line heights tall, deliberately not at x = 0.
PrintRect Area(int lines) { return {25, 40, 500, 40 + lines * kLine}; }

const PrintRect kTallPage = Area(100);

const RecordHeader kMch = Header(0x00, 0x51, 0x03, 0x42);  // 15/3/24
const RecordHeader kMsp = Header(0x09, 0x10, 0x0C, 0x00);  // 01/12/00
const std::string kHeading = "^Lap #|Lap Time|Split Time|Speed";

LapEntry Lap(unsigned n, unsigned sec) { return Time(EntryKind::LapTime, n, 0, 1, sec, 0); }
LapEntry Split(unsigned n, unsigned sec) { return Time(EntryKind::SplitTime, n, 0, 2, sec, 0); }
LapEntry Stat(EntryKind kind) { return Time(kind, 0, 0, 1, 2, 34); }  // 0:01'02.34

PrintLayout Measured()
{
    PrintLayout layout;
    layout.Measure(FakeMeasurer(kLine, kChar));
    return layout;
}

// One string per line of a page, down to its last drawn line: a date or
// name line's text, or the row's four cells joined by '|' with "^" before a
// centred cell. Items off the line grid or outside their column fail.
std::vector<std::string> Render(const std::vector<PrintItem>& items, const PrintRect& area = kTallPage)
{
    struct Line {
        std::string text;
        std::array<std::string, 4> cells;
        bool hasText = false, hasCells = false;
    };
    std::vector<Line> lines;
    for (const PrintItem& item : items) {
        const int offset = item.rect.top - area.top;
        if (offset < 0 || offset % kLine != 0 || item.rect.bottom != item.rect.top + kLine) {
            ADD_FAILURE() << "\"" << item.text << "\" is off the line grid at " << item.rect.top;
            continue;
        }
        const std::size_t n = std::size_t(offset / kLine);
        if (lines.size() <= n)
            lines.resize(n + 1);
        Line& line = lines[n];
        if (item.align == PrintAlign::Left) {
            EXPECT_EQ(item.rect.left, area.left) << item.text;
            EXPECT_EQ(item.rect.right, area.right) << item.text;
            EXPECT_FALSE(line.hasText || line.hasCells) << "line " << n << " drawn twice";
            line.text = item.text;
            line.hasText = true;
            continue;
        }
        const int j = item.rect.left / kColumn;
        if (j < 0 || j > 3 || item.rect.left != j * kColumn || item.rect.right != (j + 1) * kColumn) {
            ADD_FAILURE() << "\"" << item.text << "\" is not in a column: " << item.rect.left << ".."
                          << item.rect.right;
            continue;
        }
        EXPECT_FALSE(line.hasText) << "line " << n << " drawn twice";
        EXPECT_TRUE(line.cells[std::size_t(j)].empty()) << "cell drawn twice on line " << n;
        line.cells[std::size_t(j)] = (item.align == PrintAlign::Centre ? "^" : "") + item.text;
        line.hasCells = true;
    }
    std::vector<std::string> out;
    for (const Line& line : lines) {
        if (line.hasCells)
            out.push_back(line.cells[0] + "|" + line.cells[1] + "|" + line.cells[2] + "|" + line.cells[3]);
        else
            out.push_back(line.text);
    }
    return out;
}

std::vector<std::string> RenderPage(const RecordList& records, const PrintRect& area, int page)
{
    PrintLayout layout = Measured();
    return Render(layout.LayOutPage(records, area, page).items, area);
}

using Lines = std::vector<std::string>;

TEST(PrintLayout, MeasuresLineHeightFromAjAndColumnsFromTenW)
{
    PrintLayout layout;
    layout.Measure(FakeMeasurer(17, 9));
    EXPECT_EQ(layout.LineHeight(), 17);
    EXPECT_EQ(layout.ColumnWidth(), 90);
    EXPECT_EQ(layout.Column(3, 5, 22), (PrintRect{270, 5, 360, 22}));

    // A second job with another printer starts the columns at 0 again.
    layout.Measure(FakeMeasurer(12, 5));
    EXPECT_EQ(layout.LineHeight(), 12);
    EXPECT_EQ(layout.Column(0, 0, 12), (PrintRect{0, 0, 50, 12}));
    EXPECT_EQ(layout.Column(1, 0, 12), (PrintRect{50, 0, 100, 12}));
}

TEST(PrintLayout, ARecordPrintsItsDateNameHeadingAndRowsInColumns)
{
    const RecordList records = List({Record(kMch, {Lap(1, 5), Split(1, 6), Lap(2, 7), Speed(EntryKind::LapSpeed, 1234)})});
    PrintLayout layout = Measured();
    const PrintedPage page = layout.LayOutPage(records, kTallPage, 1);

    const auto line = [](int n) { return PrintRect{25, 40 + n * kLine, 500, 50 + n * kLine}; };
    const auto cell = [](int j, int n) { return PrintRect{j * kColumn, 40 + n * kLine, (j + 1) * kColumn, 50 + n * kLine}; };
    const std::vector<PrintItem> expected = {
        {"15/3/24", line(0), PrintAlign::Left},
        {"MCH-001", line(1), PrintAlign::Left},
        {"Lap #", cell(0, 2), PrintAlign::Centre},
        {"Lap Time", cell(1, 2), PrintAlign::Right},
        {"Split Time", cell(2, 2), PrintAlign::Right},
        {"Speed", cell(3, 2), PrintAlign::Right},
        {"1", cell(0, 3), PrintAlign::Right},
        {"0:01'05.00", cell(1, 3), PrintAlign::Right},
        {"0:02'06.00", cell(2, 3), PrintAlign::Right},
        {"2", cell(0, 4), PrintAlign::Right},
        {"0:01'07.00", cell(1, 4), PrintAlign::Right},
        {"12.34", cell(3, 4), PrintAlign::Right},
    };
    EXPECT_EQ(page.items, expected);
    EXPECT_FALSE(page.morePages);
    EXPECT_EQ(layout.CountPages(records, kTallPage), 1);
}

TEST(PrintLayout, LapTimeEndingARecordPrintsInThatRecord)
{
    // Left pending, the lap would join the next record's split of lap 1.
    const RecordList records = List({Record(kMch, {Lap(1, 5)}), Record(kMsp, {Split(1, 6)}), Record(kMch, {Lap(4, 9)})});
    EXPECT_EQ(RenderPage(records, kTallPage, 1),
              (Lines{"15/3/24", "MCH-001", kHeading, "1|0:01'05.00||", "",  //
                     "01/12/00", "MSP-002", kHeading, "1||0:02'06.00|", "",  //
                     "15/3/24", "MCH-003", kHeading, "4|0:01'09.00||"}));
}

TEST(PrintLayout, PagesLaidOutAgainInAnyOrderPrintTheSame)
{
    // Seven lines fit on a page; the second record's date takes the last.
    const RecordList records = List({Record(kMch, {Lap(1, 5), Split(1, 6), Lap(2, 7), Split(2, 8)}),
                                     Record(kMsp, {Lap(1, 1), Split(1, 2)})});
    const PrintRect area = Area(8);
    const Lines page1 = {"15/3/24", "MCH-001", kHeading, "1|0:01'05.00|0:02'06.00|", "2|0:01'07.00|0:02'08.00|",
                         "", "01/12/00"};
    const Lines page2 = {"MSP-002", kHeading, "1|0:01'01.00|0:02'02.00|"};

    PrintLayout layout = Measured();
    EXPECT_EQ(layout.CountPages(records, area), 2);
    for (int page : {2, 1, 1, 2, 3, 1}) {
        const PrintedPage printed = layout.LayOutPage(records, area, page);
        EXPECT_EQ(Render(printed.items, area), page == 1 ? page1 : page == 2 ? page2 : Lines{}) << "page " << page;
        EXPECT_EQ(printed.morePages, page == 1) << "page " << page;
    }
}

TEST(PrintLayout, PagesFromTheMarksAreThePagesFromTheStart)
{
    // Runs of many laps, one spanning pages, so that marks fall in the
    // middle of a table as well as between runs.
    std::vector<TimingRecord> runs;
    for (unsigned r = 0; r < 60; ++r) {
        TimingRecord run = Record(r % 2 ? kMsp : kMch, {});
        for (unsigned lap = 1; lap <= (r == 7 ? 700 : r % 9 + 1); ++lap) {
            run.entries.push_back(Lap(lap % 99 + 1, lap % 60));
            run.entries.push_back(Split(lap % 99 + 1, lap % 60));
        }
        runs.push_back(run);
    }
    RecordList records;
    records.Assign(std::move(runs));
    const PrintRect area = Area(9);

    PrintLayout layout = Measured();
    PrintLayout::PageMarks marks;
    const int pages = layout.CountPages(records, area, &marks);
    ASSERT_GT(pages, 2 * PrintLayout::kPagesPerMark + 2);
    EXPECT_EQ(int(marks.size()), (pages - 1) / PrintLayout::kPagesPerMark + 1);
    const int k = PrintLayout::kPagesPerMark;
    for (int page : {1, 2, k, k + 1, k + 2, 2 * k, 2 * k + 1, pages - 1, pages, pages + 1, 3}) {
        const PrintedPage fromStart = Measured().LayOutPage(records, area, page);
        const PrintedPage fromMark = layout.LayOutPage(records, area, page, &marks);
        EXPECT_EQ(fromMark.items, fromStart.items) << "page " << page;
        EXPECT_EQ(fromMark.morePages, fromStart.morePages) << "page " << page;
    }
}

TEST(PrintLayout, PageFullMidTableContinuesWithoutHeading)
{
    // Five lines fit. Lap 3 closes the row of lap 2, which fills page 1;
    // lap 3 itself opens page 2.
    const RecordList records = List({Record(kMch, {Lap(1, 1), Split(1, 2), Lap(2, 3), Lap(3, 4), Split(3, 5),
                                                   Speed(EntryKind::LapSpeed, 1234), Stat(EntryKind::AverageTime)})});
    const PrintRect area = Area(6);
    EXPECT_EQ(RenderPage(records, area, 1),
              (Lines{"15/3/24", "MCH-001", kHeading, "1|0:01'01.00|0:02'02.00|", "2|0:01'03.00||"}));
    EXPECT_EQ(RenderPage(records, area, 2),
              (Lines{"3|0:01'04.00|0:02'05.00|", "|||12.34", "Average Time|0:01'02.34||"}));
    EXPECT_EQ(Measured().CountPages(records, area), 2);
}

TEST(PrintLayout, EmptyLineThatNoLongerFitsStartsTheNextPage)
{
    // Four lines fit: the row is the last, so the empty line goes over.
    const PrintRect area = Area(5);
    const TimingRecord first = Record(kMch, {Lap(1, 5), Split(1, 6)});
    const Lines page1 = {"15/3/24", "MCH-001", kHeading, "1|0:01'05.00|0:02'06.00|"};

    const RecordList last = List({first});
    EXPECT_EQ(RenderPage(last, area, 1), page1);
    EXPECT_EQ(RenderPage(last, area, 2), Lines{});
    EXPECT_EQ(Measured().CountPages(last, area), 2);

    const RecordList more = List({first, Record(kMsp, {Stat(EntryKind::StopTime)})});
    EXPECT_EQ(RenderPage(more, area, 2), (Lines{"", "01/12/00", "MSP-002", kHeading}));
    EXPECT_EQ(RenderPage(more, area, 3), (Lines{"Stop|0:01'02.34||"}));
    EXPECT_EQ(Measured().CountPages(more, area), 3);
}

TEST(PrintLayout, EmptyDocumentIsOneBlankPage)
{
    PrintLayout layout = Measured();
    EXPECT_EQ(layout.CountPages(RecordList(), kTallPage), 1);
    const PrintedPage page = layout.LayOutPage(RecordList(), kTallPage, 1);
    EXPECT_TRUE(page.items.empty());
    EXPECT_FALSE(page.morePages);
}

TEST(PrintLayout, PageCountFollowsThePageFullRules)
{
    // On one page: date, name, heading, row, empty line, date, name,
    // heading, stop, empty line.
    const RecordList records = List({Record(kMch, {Lap(1, 5), Split(1, 6)}), Record(kMsp, {Stat(EntryKind::StopTime)})});
    struct Case {
        int lines;  // height of the drawing rectangle in line heights
        int pages;
    } cases[] = {
        {11, 1},  // the stop's line and one free line below it fit
        {10, 2},  // the stop fills page 1; the closing empty line makes a blank page 2
        {2, 9},   // one line a page; an empty line at a page's top still fits, with the next date
        {1, 11},  // one line a page; an empty line at a page's top overruns and ends the page
        {0, 11},  // a rectangle too small for anything still gives one step a page
    };
    for (const Case& c : cases) {
        PrintLayout layout = Measured();
        EXPECT_EQ(layout.CountPages(records, Area(c.lines)), c.pages) << c.lines << " lines";
        EXPECT_FALSE(layout.LayOutPage(records, Area(c.lines), c.pages).morePages) << c.lines << " lines";
        if (c.pages > 1) {
            EXPECT_TRUE(layout.LayOutPage(records, Area(c.lines), c.pages - 1).morePages) << c.lines << " lines";
        }
    }
}

TEST(PrintLayout, DrawFlagChangesOnlyTheOutput)
{
    const RecordList records = List({Record(kMch, {Lap(1, 5), Lap(2, 6), Entry(0x0B), Split(2, 7)}),
                                     Record(kMsp, {Lap(1, 1)}), Record(kMch, {})});
    const PrintRect area = Area(4);
    PrintLayout drawing = Measured(), counting = Measured();
    int page = 1;
    for (bool more = true; more; ++page) {
        std::vector<PrintItem> drawn, none;
        more = drawing.PrintPage(records, area, true, drawn);
        EXPECT_EQ(counting.PrintPage(records, area, false, none), more) << "page " << page;
        EXPECT_EQ(drawing.State(), counting.State()) << "page " << page;
        EXPECT_TRUE(none.empty()) << "page " << page;
        EXPECT_EQ(drawn, Measured().LayOutPage(records, area, page).items) << "page " << page;
    }
    EXPECT_EQ(page - 1, Measured().CountPages(records, area));
}

}  // namespace
}  // namespace vt
