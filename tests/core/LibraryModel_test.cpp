#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "TestSupport.h"
#include "data/CsvReport.h"
#include "data/LibraryModel.h"
#include "data/RecordFile.h"

namespace vt {
namespace {

using test::Entry;
using test::List;
using test::Record;
using test::Speed;
using test::Time;
using Texts = std::vector<std::string>;

std::uint8_t Digits(unsigned v) { return std::uint8_t(v / 10 | (v % 10) << 4); }

// A header of the day given, as the timer writes it; `tag` (byte 4) tells
// runs of one day apart.
RecordHeader Day(unsigned day, unsigned month, unsigned year, std::uint8_t tag = 0, bool msp = false)
{
    return test::Header(msp ? 0x09 : 0x00, Digits(day), std::uint8_t(month), Digits(year), tag);
}

LapEntry Lap(unsigned n, unsigned sec) { return Time(EntryKind::LapTime, n, 0, 1, sec, 0); }
LapEntry Stop(unsigned hours, unsigned min, unsigned sec) { return Time(EntryKind::StopTime, 0, hours, min, sec, 0); }
LapEntry Fastest(unsigned sec) { return Time(EntryKind::FastestTime, 0, 0, 0, sec, 0); }
LapEntry AverageSpeed(std::uint32_t v) { return Speed(EntryKind::AverageSpeed, v); }
// A speed the timer did not know: the window shows dashes.
const LapEntry kUnknownSpeed = Entry(0x07, 0x99, 0x99, 0xA9);

// Each row as its file's first letter and its place there: "a2".
Texts Order(const LibraryModel& model)
{
    Texts order;
    for (std::size_t row = 0; row < model.RowCount(); ++row) {
        const std::string name = model.CellText(row, LibraryColumn::File);
        order.push_back(name.substr(0, 1) + std::to_string(model.PlaceOf(row) + 1));
    }
    return order;
}

// Five runs over three files whose order by path (a, c, sub/b) is not their
// order by name (a, b, c); every column's values differ from their texts'
// order somewhere (laps 10 before 3, a speed of 100.00 before 40.00).
class Library : public testing::Test {
protected:
    void SetUp() override
    {
        files.emplace_back("/lib/sub/b.VTD",
                      List({Record(Day(1, 1, 23), {Stop(0, 1, 0), Fastest(57), AverageSpeed(4000)}),
                            Record(Day(0, 0, 0, 0, true),
                                   {Lap(1, 1), Lap(2, 1), Lap(3, 1), Lap(4, 1), Lap(5, 1), Lap(6, 1), Lap(7, 1),
                                    Lap(8, 1), Lap(9, 1), Lap(10, 1), Stop(1, 0, 0), AverageSpeed(10000)})}));
        files.emplace_back("/lib/a.VTD",
                      List({Record(Day(15, 3, 24), {Lap(1, 5), Lap(2, 7), Stop(0, 2, 0), Fastest(58), AverageSpeed(3000)}),
                            Record(Day(16, 3, 24), {Lap(1, 9)})}));
        files.emplace_back("/lib/c.VTD", List({Record(Day(15, 3, 24, 1),
                                                 {Lap(1, 1), Lap(2, 2), Lap(3, 3), Stop(0, 9, 0), Stop(0, 10, 0),
                                                  Fastest(59), kUnknownSpeed})}));
        for (const auto& [path, runs] : files)
            model.SetFile(path, runs);
    }
    std::vector<std::pair<std::string, RecordList>> files;  // not in the order of their paths
    LibraryModel model;
};

TEST_F(Library, CellsShowWhatTheWindowShows)
{
    ASSERT_EQ(Order(model), (Texts{"a2", "a1", "c1", "b1", "b2"}));
    const Texts a1 = {"15/3/24", "MCH-001", "2", "0:02'00.00", "0:00'58.00", "30.00", "a.VTD"};
    const Texts a2 = {"16/3/24", "MCH-002", "1", "", "", "", "a.VTD"};
    // The last stop time of c1 is its own; its average speed is one the timer did not know.
    const Texts c1 = {"15/3/24", "MCH-001", "3", "0:10'00.00", "0:00'59.00", "-----.--", "c.VTD"};
    const Texts b2 = {"00/0/00", "MSP-002", "10", "1:00'00.00", "", "100.00", "b.VTD"};
    for (const auto& [row, cells] : {std::pair{1, a1}, {0, a2}, {2, c1}, {4, b2}}) {
        for (std::size_t c = 0; c < kLibraryColumnCount; ++c)
            EXPECT_EQ(model.CellText(std::size_t(row), LibraryColumn(c)), cells[c]) << kLibraryColumnHeadings[c];
    }
    EXPECT_EQ(model.PathOf(3), "/lib/sub/b.VTD");
    EXPECT_EQ(model.FilesOf(3), Texts{"/lib/sub/b.VTD"});
    EXPECT_EQ(model.RowRun(1).laps, 2u);
    EXPECT_EQ(model.FileCount(), 3u);
    EXPECT_EQ(model.RunCount(), 5u);
}

TEST_F(Library, EachColumnSortsByValueBothWaysAndEqualsKeepTheNewestFirst)
{
    struct Case {
        LibraryColumn column;
        bool ascending;
        Texts order;
    } cases[] = {
        // Newest first; one day's runs by file path, then place; no real day sorts before every real one.
        {LibraryColumn::Date, false, {"a2", "a1", "c1", "b1", "b2"}},
        {LibraryColumn::Date, true, {"b2", "b1", "a1", "c1", "a2"}},
        {LibraryColumn::Run, true, {"a1", "c1", "b1", "a2", "b2"}},
        {LibraryColumn::Run, false, {"b2", "a2", "a1", "c1", "b1"}},
        {LibraryColumn::Laps, true, {"b1", "a2", "a1", "c1", "b2"}},
        {LibraryColumn::Laps, false, {"b2", "c1", "a1", "a2", "b1"}},
        {LibraryColumn::StopTime, true, {"a2", "b1", "a1", "c1", "b2"}},
        {LibraryColumn::StopTime, false, {"b2", "c1", "a1", "b1", "a2"}},
        {LibraryColumn::FastestTime, true, {"a2", "b2", "b1", "a1", "c1"}},
        {LibraryColumn::FastestTime, false, {"c1", "a1", "b1", "a2", "b2"}},
        // An unknown speed after the empty cells, before every speed.
        {LibraryColumn::AverageSpeed, true, {"a2", "c1", "a1", "b1", "b2"}},
        {LibraryColumn::AverageSpeed, false, {"b2", "b1", "a1", "c1", "a2"}},
        // By the name shown, not the folder.
        {LibraryColumn::File, true, {"a2", "a1", "b1", "b2", "c1"}},
        {LibraryColumn::File, false, {"c1", "b1", "b2", "a2", "a1"}},
    };
    // The same files given in the order of their paths, as a first reading
    // gives them, where the newest-first order is made another way.
    LibraryModel inPathOrder;
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [path, runs] : files)
        inPathOrder.SetFile(path, runs);
    for (LibraryModel* given : {&model, &inPathOrder}) {
        for (const Case& c : cases) {
            given->SortBy(c.column, c.ascending);
            EXPECT_EQ(given->SortColumn(), c.column);
            EXPECT_EQ(given->SortAscending(), c.ascending);
            EXPECT_EQ(Order(*given), c.order) << kLibraryColumnHeadings[std::size_t(c.column)]
                                              << (c.ascending ? " up" : " down") << (given == &model ? "" : " in path order");
        }
    }
}

TEST_F(Library, EveryWordMustMatchSomeCell)
{
    struct Case {
        const char* words;
        Texts rows;
    } cases[] = {
        {"", {"a2", "a1", "c1", "b1", "b2"}},
        {"  \t ", {"a2", "a1", "c1", "b1", "b2"}},
        {"mch", {"a2", "a1", "c1", "b1"}},
        {"MsP", {"b2"}},
        {"16/3", {"a2"}},
        {"B.vtd", {"b1", "b2"}},
        {"15/3/24 a.VTD", {"a1"}},
        {"mch 15/3/24", {"a1", "c1"}},
        {"0:10 -----", {"c1"}},
        {"a.VTD b.VTD", {}},
        // A word never runs on from one cell into the next.
        {"3/24mch", {}},
        {"nothing", {}},
    };
    for (const Case& c : cases) {
        model.SetFilter(c.words);
        EXPECT_EQ(model.Filter(), c.words);
        EXPECT_EQ(Order(model), c.rows) << '"' << c.words << '"';
    }
}

TEST_F(Library, TheFilterNarrowsWidensAndFollowsTheFilesAndTheSort)
{
    model.SetFilter("1");
    const Texts ones = Order(model);
    model.SetFilter("15");
    EXPECT_EQ(Order(model), (Texts{"a1", "c1"}));
    model.SetFilter("1");
    EXPECT_EQ(Order(model), ones);

    model.SortBy(LibraryColumn::Laps, false);
    model.SetFilter("15");
    EXPECT_EQ(Order(model), (Texts{"c1", "a1"}));
    model.SetFile("/lib/d.VTD", List({Record(Day(15, 4, 24), {Lap(1, 1), Lap(2, 1), Lap(3, 1), Lap(4, 1)})}));
    EXPECT_EQ(Order(model), (Texts{"d1", "c1", "a1"}));
    EXPECT_EQ(model.CountText(), "3 of 6 runs");
}

TEST_F(Library, TypeAheadFindsTheNextRowWhoseSortedCellStartsSo)
{
    // Rows by date, newest first: a2 16/3/24, a1 15/3/24, c1 15/3/24, b1 01/1/23, b2 00/0/00.
    struct Case {
        LibraryColumn column;
        std::size_t from;
        const char* prefix;
        std::size_t row;
    } cases[] = {
        {LibraryColumn::Date, 0, "15", 1},
        {LibraryColumn::Date, 2, "15", 2},      // from a row that starts so: that row
        {LibraryColumn::Date, 3, "15/3", 1},    // round past the last
        {LibraryColumn::Date, 0, "15/3/24x", 5},
        {LibraryColumn::Date, 0, "", 5},
        {LibraryColumn::Run, 0, "msp", 4},      // without regard to case; the sorted column only
        {LibraryColumn::Run, 0, "a.VTD", 5},
        {LibraryColumn::File, 0, "C", 4},
    };
    for (const Case& c : cases) {
        model.SortBy(c.column, c.column != LibraryColumn::Date);
        EXPECT_EQ(model.FindRow(c.from, c.prefix), c.row) << kLibraryColumnHeadings[std::size_t(c.column)] << " "
                                                        << c.from << " \"" << c.prefix << '"';
    }
    model.SortBy(LibraryColumn::Date, false);
    model.SetFilter("mch");
    EXPECT_EQ(model.FindRow(0, "01"), 3u) << "among the rows shown";
    model.SetFilter("nothing");
    EXPECT_EQ(model.FindRow(0, "1"), 0u);
}

TEST(LibraryModel, TheCountSaysHowManyRunsShowOfHowMany)
{
    LibraryModel model;
    EXPECT_EQ(model.CountText(), "0 runs");
    model.SetFile("/one.VTD", List({Record(Day(1, 2, 24), {})}));
    EXPECT_EQ(model.CountText(), "1 run");
    model.SetFilter("nothing");
    EXPECT_EQ(model.CountText(), "0 of 1 run");

    std::vector<TimingRecord> runs;
    for (unsigned i = 0; i < 1234; ++i)
        runs.push_back(Record(Day(1 + i % 28, 1 + i / 28 % 12, 24, std::uint8_t(i)), {Lap(1, i % 60), Lap(2, i / 60)}));
    RecordList many;
    many.Assign(runs);
    model.SetFile("/many.VTD", many);
    EXPECT_EQ(model.CountText(), "0 of 1,235 runs");
    model.SetFilter("many");
    EXPECT_EQ(model.CountText(), "1,234 of 1,235 runs");
    model.SetFilter("");
    EXPECT_EQ(model.CountText(), "1,235 runs");
}

TEST(LibraryModel, ARunInSeveralFilesIsOneRowNamedByTheFirstByPath)
{
    const TimingRecord run = Record(Day(2, 5, 24), {Lap(1, 3), Lap(2, 4), Stop(0, 2, 7)});
    TimingRecord copy = run;
    copy.entries[1].bytes[5] = 0x5A;  // what SameRun leaves aside
    // Alike in all a row shows, not in its laps' times.
    const TimingRecord other = Record(run.header, {Lap(1, 3), Lap(2, 5), Stop(0, 2, 7)});
    const TimingRecord older = Record(Day(1, 5, 24), {});

    LibraryModel model;
    model.SetFile("/lib/x.VTD", List({older, copy, run}));
    model.SetFile("/lib/w.VTD", List({run, other}));
    EXPECT_EQ(model.RunCount(), 3u);
    ASSERT_EQ(model.RowCount(), 3u);
    // Newest first, equal days by path: w's two runs, then x's older.
    EXPECT_EQ(model.CellText(0, LibraryColumn::File), "w.VTD and 1 more");
    EXPECT_EQ(model.FilesOf(0), (Texts{"/lib/w.VTD", "/lib/x.VTD"}));
    EXPECT_EQ(model.PathOf(0), "/lib/w.VTD");
    EXPECT_EQ(model.PlaceOf(0), 0u);
    EXPECT_EQ(model.CellText(1, LibraryColumn::File), "w.VTD");
    EXPECT_EQ(model.CellText(1, LibraryColumn::Run), "MCH-002");
    EXPECT_EQ(model.CellText(2, LibraryColumn::File), "x.VTD");
    model.SetFilter("more");
    EXPECT_EQ(model.RowCount(), 1u);
    model.SetFilter("");

    // The other file holds it still, at its first place there.
    model.RemoveFile("/lib/w.VTD");
    EXPECT_EQ(model.FileCount(), 1u);
    EXPECT_EQ(model.RunCount(), 2u);
    EXPECT_EQ(model.CellText(0, LibraryColumn::File), "x.VTD");
    EXPECT_EQ(model.CellText(0, LibraryColumn::Run), "MCH-002");
    EXPECT_EQ(model.FilesOf(0), Texts{"/lib/x.VTD"});

    // x read again without it: it goes; a removed file's name comes back as new.
    model.SetFile("/lib/x.VTD", List({older}));
    EXPECT_EQ(model.RunCount(), 1u);
    model.SetFile("/lib/w.VTD", List({other, run}));
    model.SetFile("/lib/v.VTD", List({run}));
    EXPECT_EQ(model.RunCount(), 3u);
    EXPECT_EQ(model.CellText(0, LibraryColumn::File), "v.VTD and 1 more");
    EXPECT_EQ(model.FilesOf(0), (Texts{"/lib/v.VTD", "/lib/w.VTD"}));
    model.RemoveFile("/lib/v.VTD");
    EXPECT_EQ(model.CellText(0, LibraryColumn::Run), "MCH-001");  // the first place of w is `other`
    EXPECT_EQ(model.PlaceOf(1), 1u);
    EXPECT_EQ(model.CellText(1, LibraryColumn::File), "w.VTD");
    model.RemoveFile("/lib/nowhere.VTD");
    model.Clear();
    EXPECT_EQ(model.RunCount(), 0u);
    EXPECT_EQ(model.FileCount(), 0u);
    EXPECT_EQ(model.RowCount(), 0u);
}

TEST(LibraryModel, FilesReadAgainReplaceTheirRunsAndLeaveOthersAlone)
{
    LibraryModel model;
    model.SortBy(LibraryColumn::Laps, true);
    model.SetFile("/a.VTD", List({Record(Day(1, 1, 24), {Lap(1, 1)}), Record(Day(2, 1, 24), {Lap(1, 1), Lap(2, 1)})}));
    model.SetFile("/b.VTD", List({Record(Day(3, 1, 24), {Lap(1, 1), Lap(2, 1), Lap(3, 1)})}));
    ASSERT_EQ(model.RowCount(), 3u);
    model.SetFile("/a.VTD", List({Record(Day(9, 9, 24), {}), Record(Day(2, 1, 24), {Lap(1, 1), Lap(2, 1)}),
                                  Record(Day(1, 1, 24), {Lap(1, 1)})}));
    EXPECT_EQ(model.FileCount(), 2u);
    ASSERT_EQ(model.RowCount(), 4u);
    Texts rows;
    for (std::size_t row = 0; row < model.RowCount(); ++row)
        rows.push_back(model.CellText(row, LibraryColumn::Date) + " " + model.CellText(row, LibraryColumn::Run));
    EXPECT_EQ(rows, (Texts{"09/9/24 MCH-001", "01/1/24 MCH-003", "02/1/24 MCH-002", "03/1/24 MCH-001"}));
    model.SetFile("/a.VTD", RecordList());
    EXPECT_EQ(model.FileCount(), 2u);
    EXPECT_EQ(model.RunCount(), 1u);
}

// One day's runs go by file path, then place, whatever order the files
// came in and however they were read again or removed since.
TEST(LibraryModel, OneDaysRunsGoByFileAndPlaceHoweverTheFilesCameAndWent)
{
    const auto run = [](std::uint8_t tag) { return Record(Day(1, 2, 24, tag), {Lap(1, tag)}); };
    LibraryModel model;
    model.SetFile("/b.VTD", List({run(1)}));
    model.SetFile("/c.VTD", List({run(2)}));
    EXPECT_EQ(Order(model), (Texts{"b1", "c1"}));
    model.SetFile("/a.VTD", List({run(3), run(4)}));  // before the others by path
    EXPECT_EQ(Order(model), (Texts{"a1", "a2", "b1", "c1"}));

    LibraryModel again;
    again.SetFile("/a.VTD", List({run(1)}));
    again.SetFile("/b.VTD", List({run(2)}));
    again.SetFile("/c.VTD", List({run(3), run(1)}));
    EXPECT_EQ(Order(again), (Texts{"a1", "b1", "c1"}));
    // The run passes to the next file that holds it, at its place there.
    again.RemoveFile("/a.VTD");
    EXPECT_EQ(Order(again), (Texts{"b1", "c1", "c2"}));
    // Read again: the file's places freed and taken again.
    again.SetFile("/b.VTD", List({run(4), run(2)}));
    EXPECT_EQ(Order(again), (Texts{"b1", "b2", "c1", "c2"}));
}

TEST(LibraryModel, DamagedRunsMakeRowsWithEmptyCells)
{
    LibraryModel model;
    // No entries, entries of codes beyond the timer's, a header of no day,
    // statistics without laps, one run twice in one file.
    const TimingRecord twice = Record(Day(3, 3, 24), {Lap(1, 1)});
    model.SetFile("/odd.VTD",
                  List({Record(test::Header(0x00), {}), Record(Day(31, 2, 24), {Entry(0x0F, 0xFF, 0xFF, 0xFF, 0xFF)}),
                        Record(Day(29, 2, 24), {Time(EntryKind::FastestTime, 0, 0, 0, 1, 0)}), twice, twice}));
    EXPECT_EQ(model.RunCount(), 4u);
    EXPECT_EQ(model.RowsText(), "03/3/24\tMCH-004\t1\t\t\t\todd.VTD\n"
                                "29/2/24\tMCH-003\t0\t\t0:00'01.00\t\todd.VTD\n"
                                "00/0/00\tMCH-001\t0\t\t\t\todd.VTD\n"
                                "31/2/24\tMCH-002\t0\t\t\t\todd.VTD\n");
    for (std::size_t c = 0; c < kLibraryColumnCount; ++c) {
        model.SortBy(LibraryColumn(c), true);
        EXPECT_EQ(model.RowCount(), 4u);
    }
    EXPECT_THROW(model.RowRun(4), std::out_of_range);
}

TEST(LibraryModel, TheCsvIsTheRunsFileWithAFileColumn)
{
    const RecordList runs = List({
        Record(Day(15, 3, 24), {Lap(1, 5), Lap(2, 7), Stop(0, 2, 0), Time(EntryKind::AverageTime, 0, 0, 1, 6, 0),
                                Fastest(58), Fastest(57), AverageSpeed(3000), Speed(EntryKind::FastestSpeed, 3512)}),
        Record(Day(15, 3, 24, 1), {}),
        Record(Day(15, 3, 24, 2), {Lap(1, 1), kUnknownSpeed}),
    });
    LibraryModel model;
    model.SetFile("/lib/a,\"b\".VTD", runs);
    model.SortBy(LibraryColumn::Run, true);
    std::string expected;
    AppendRunsCsv(expected, runs);
    const std::string file = ",\"/lib/a,\"\"b\"\".VTD\"\r\n";
    for (std::size_t at = 0; (at = expected.find("\r\n", at)) != std::string::npos; at += file.size())
        expected.replace(at, 2, file);
    expected.replace(expected.find(file), file.size(), ",File\r\n");
    EXPECT_EQ(model.RowsCsv(), expected);

    model.SetFilter("MCH-002");
    EXPECT_EQ(model.RowsCsv(), std::string(kRunsCsvHeading, std::strlen(kRunsCsvHeading) - 2) +
                                   ",File\r\nMCH-002,15/3/24,2024-03-15,,,0,,,,,,,\"/lib/a,\"\"b\"\".VTD\"\r\n");
}

// Each run's candidates as "path@place", sorted: the files a question of the
// saved marks reads, and where.
std::vector<Texts> Places(const RunCandidates& candidates)
{
    std::vector<Texts> places;
    for (const std::vector<RunPlace>& run : candidates.places) {
        Texts texts;
        for (const RunPlace& at : run)
            texts.push_back(candidates.files.at(at.file) + "@" + std::to_string(at.place));
        std::sort(texts.begin(), texts.end());
        places.push_back(std::move(texts));
    }
    return places;
}

TEST(LibraryModel, TheCandidatesOfARunAreEveryFileThatHoldsItAtItsFirstPlaceThere)
{
    const TimingRecord one = Record(Day(15, 3, 24, 1), {Lap(1, 5)}), two = Record(Day(15, 3, 24, 2), {Lap(1, 6)});
    const TimingRecord three = Record(Day(15, 3, 24, 3), {Lap(1, 7)}), unknown = Record(Day(1, 1, 20), {Lap(1, 1)});
    LibraryModel model;
    EXPECT_EQ(Places(model.CandidatesOf(List({one}))), (std::vector<Texts>{{}})) << "an empty model";
    model.SetFile("/lib/b.VTD", List({two, one, one}));
    model.SetFile("/lib/a.VTD", List({three, one}));
    model.SetFile("/lib/c.VTD", List({one}));
    TimingRecord copy = one;
    copy.header.bytes[5] = 0x42;  // the same run
    const RunCandidates candidates = model.CandidatesOf(List({one, two, unknown, copy, one}));
    const Texts everywhere = {"/lib/a.VTD@1", "/lib/b.VTD@1", "/lib/c.VTD@0"};
    EXPECT_EQ(Places(candidates), (std::vector<Texts>{everywhere, {"/lib/b.VTD@0"}, {}, everywhere, everywhere}));
    EXPECT_EQ(candidates.files.size(), 3u) << "each file named once";

    // The first file gone: the next by path holds the run first, and the candidates follow.
    model.RemoveFile("/lib/a.VTD");
    EXPECT_EQ(Places(model.CandidatesOf(List({one, three}))), (std::vector<Texts>{{"/lib/b.VTD@1", "/lib/c.VTD@0"}, {}}));
    model.SetFile("/lib/b.VTD", List({two}));
    EXPECT_EQ(Places(model.CandidatesOf(List({one, two}))), (std::vector<Texts>{{"/lib/c.VTD@0"}, {"/lib/b.VTD@0"}}));
}

// End to end with the files: the model read from them finds each run, and a
// model behind a file that changed since makes no run saved.
TEST(LibraryModel, ItsCandidatesConfirmedAgainstTheFilesAreTheFilesThatHoldTheRun)
{
    test::TempDir dir;
    const TimingRecord one = Record(Day(15, 3, 24, 1), {Lap(1, 5)}), two = Record(Day(15, 3, 24, 2), {Lap(1, 6)});
    const std::string a = dir / "a.VTD", b = dir / "b.VTD";
    std::string message;
    LibraryModel model;
    for (const auto& [path, runs] : {std::pair{a, List({one, two})}, {b, List({two})}}) {
        ASSERT_TRUE(SaveRecordFile(path, runs, message)) << message;
        model.SetFile(path, runs);
    }
    const RecordList asked = List({one, two});
    EXPECT_EQ(ConfirmCandidates(asked, model.CandidatesOf(asked)), (std::vector<Texts>{{a}, {a, b}}));
    ASSERT_TRUE(SaveRecordFile(a, List({two, one}), message)) << message;
    EXPECT_EQ(ConfirmCandidates(asked, model.CandidatesOf(asked)), (std::vector<Texts>{{}, {b}}))
        << "the model still has a's old places";
}

}  // namespace
}  // namespace vt
