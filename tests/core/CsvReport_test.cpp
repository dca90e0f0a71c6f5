/*
 * Checks the text of two CSV files made from timing records: the laps file, with a line per row of
 * laps, splits and speeds, and the runs file, with a line per record for its statistics. Small
 * helpers build records entry by entry, and the tests compare the appended text with literal
 * lines, then check that the export functions write those same bytes. The later tests work from
 * the outside in: sample files are loaded and their columns summed, a real spreadsheet
 * recalculates or rereads the output, and the command-line program must reproduce stored files
 * exactly. Labels reach both writers through a lookup built from a table; without a lookup the
 * label cells stay empty.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "CsvText.h"
#include "TestSupport.h"
#include "VtdRun.h"
#include "data/CsvReport.h"
#include "data/LabelTable.h"

namespace vt {
namespace {

using namespace vt::test;

// A malformed file fails the test instead of parsing.
std::vector<CsvLine> ParseCsv(const std::string& text)
{
    // The call is qualified because this function's own name hides the two-argument one. The
    // expectation does not stop the test, so callers that index into the result assert its size
    // first.
    std::string problem;
    std::vector<CsvLine> lines = vt::test::ParseCsv(text, problem);
    EXPECT_TRUE(problem.empty()) << problem;
    return lines;
}

// Day and year hold their digits swapped, tens in the low nibble: 0x51 is day 15 and 0x42 is year
// 24. The first byte selects the prefix, 0x00 giving MCH and 0x09 giving MSP.
const RecordHeader kMch = Header(0x00, 0x51, 0x03, 0x42);
const RecordHeader kMsp = Header(0x09, 0x61, 0x03, 0x42);

// The seconds are the part that varies, so expected values can be worked out by eye: Lap(3, 2) is
// 1 min 2.03 s, written 62.03, and Split(3, 4) is 3 min 4.05 s, written 184.05. Speeds are in
// hundredths, so 1234 is written 12.34.
LapEntry Lap(unsigned n, unsigned sec) { return Time(EntryKind::LapTime, n, 0, 1, sec, 3); }
LapEntry Split(unsigned n, unsigned sec) { return Time(EntryKind::SplitTime, n, 0, 3, sec, 5); }
LapEntry LapSpeed(std::uint32_t v) { return Speed(EntryKind::LapSpeed, v); }

std::string Csv(const RecordList& records)
{
    // No lookup is passed, so the athlete and event cells of these lines are empty.
    std::string out;
    AppendCsvReport(out, records);
    return out;
}

std::string RunsCsv(const RecordList& records)
{
    std::string out;
    AppendRunsCsv(out, records);
    return out;
}

// The lines of one MCH-001 record of 15/3/24, with no label, after the heading.
std::string Lines(std::initializer_list<const char*> cells)
{
    // Each argument holds the last four cells of a line: lap number, lap time, split time and
    // speed. The commas before it close the day and leave athlete and event empty. An empty list
    // gives no text, so the heading then stands alone.
    std::string text;
    for (const char* c : cells)
        text += std::string("MCH-001,15/3/24,2024-03-15,,,") + c + "\r\n";
    return text;
}

TEST(CsvReport, TheLapsFileHoldsTheRowsOfTheReportAsNumbers)
{
    // The cases pin down when a row ends. A lap time opens one, and a split and a speed fill it; a
    // second speed finds its cell taken and goes on a line of its own, as ",,,2.00". A statistic
    // closes the open row, so the speed after it stands alone, while an unknown kind leaves the
    // row open for the split that follows. The 0xFF case reads as 15 * 10 + 15 = 165 minutes,
    // which is 9900 seconds. The initializer lists do not own their entries: the arrays live as
    // long as the cases because they are bound directly in these braces.
    struct Case {
        const char* name;
        std::initializer_list<LapEntry> entries;
        std::string lines;
    } cases[] = {
        {"lap with split and speed", {Lap(3, 2), Split(3, 4), LapSpeed(1234)}, Lines({"3,62.03,184.05,12.34"})},
        {"speed without a split", {Lap(1, 1), LapSpeed(5)}, Lines({"1,61.03,,0.05"})},
        {"speed the timer did not know", {Lap(1, 1), Entry(0x06, 0, 0, 0xA0)}, Lines({"1,61.03,,"})},
        {"second speed after a full row", {Lap(1, 1), LapSpeed(100), LapSpeed(200)},
         Lines({"1,61.03,,1.00", ",,,2.00"})},
        {"split with no lap time before it", {Split(7, 2), LapSpeed(300)}, Lines({",,182.05,3.00"})},
        {"laps without splits or speeds", {Lap(1, 1), Lap(2, 2)}, Lines({"1,61.03,,", "2,62.03,,"})},
        {"pending row at the record's end", {Lap(1, 1), LapSpeed(1), Lap(2, 2), Split(2, 9)},
         Lines({"1,61.03,,0.01", "2,62.03,189.05,"})},
        // The statistics are the runs file's: none of them sums with the laps.
        {"statistics make no line",
         {Time(EntryKind::StopTime, 0, 1, 2, 3, 4), Time(EntryKind::AverageTime, 0, 0, 1, 8, 70),
          Time(EntryKind::FastestTime, 0, 0, 0, 59, 99), Speed(EntryKind::AverageSpeed, 5),
          Speed(EntryKind::FastestSpeed, 3456789)},
         ""},
        {"a statistic ends the open row", {Lap(4, 0), Time(EntryKind::StopTime, 0, 0, 1, 0, 3), LapSpeed(7)},
         Lines({"4,60.03,,", ",,,0.07"})},
        {"hour-long and longest times", {Time(EntryKind::LapTime, 1, 1, 0, 0, 0), Time(EntryKind::LapTime, 2, 9, 59, 59, 99)},
         Lines({"1,3600.00,,", "2,35999.99,,"})},
        {"digits of 10 to 15 at face value", {Entry(0x01, 0xFF, 0x00, 0x00, 1)}, Lines({"1,9900.00,,"})},
        {"unknown kinds and header kinds go nowhere and keep the row open",
         {Lap(1, 1), Entry(0x0C), Entry(0x00), Entry(0x09), Split(1, 3)}, Lines({"1,61.03,183.05,"})},
        {"lap number is byte 4 in decimal", {Time(EntryKind::LapTime, 255, 0, 0, 0, 0)}, Lines({"255,0.00,,"})},
        {"only entries that show nowhere", {Entry(0x0C), Entry(0x0F)}, ""},
        {"no entries", {}, ""},
    };
    // Every case is the sole record of a fresh list, so its name is MCH-001 throughout, the prefix
    // that the expected lines carry.
    for (const Case& c : cases)
        EXPECT_EQ(Csv(List({Record(kMch, c.entries)})), kCsvHeading + c.lines) << c.name;
}

TEST(CsvReport, EachLineNamesItsRecordAsTheReportDoes)
{
    // The middle record has no entries. It makes no line in the laps file but still takes number
    // 2, so the run after it must be MSP-003: the number is the position in the list, not a count
    // of the lines written.
    const RecordList records = List({
        Record(kMch, {Lap(1, 1)}),
        Record(kMsp, {}),
        Record(kMsp, {Lap(2, 2)}),
    });
    EXPECT_EQ(Csv(records), std::string(kCsvHeading) + "MCH-001,15/3/24,2024-03-15,,,1,61.03,,\r\n" +
                                "MSP-003,16/3/24,2024-03-16,,,2,62.03,,\r\n");
    // A list without records still gives the heading, so the output is a valid table and not an
    // empty file.
    EXPECT_EQ(Csv(RecordList{}), kCsvHeading);
    // The runs file has a line for every run, one without entries too.
    EXPECT_EQ(RunsCsv(records), std::string(kRunsCsvHeading) + "MCH-001,15/3/24,2024-03-15,,,1,,,,,,\r\n" +
                                    "MSP-002,16/3/24,2024-03-16,,,0,,,,,,\r\n" +
                                    "MSP-003,16/3/24,2024-03-16,,,1,,,,,,\r\n");
    EXPECT_EQ(RunsCsv(RecordList{}), kRunsCsvHeading);
}

TEST(CsvReport, TheRunsFileHoldsEachRunsStatisticsInColumnsOfTheirOwn)
{
    // In seconds these are 3723.04 (3600 + 120 + 3.04), 68.70 and 59.99, the numbers that the
    // expected lines below hold.
    const LapEntry stop = Time(EntryKind::StopTime, 0, 1, 2, 3, 4), average = Time(EntryKind::AverageTime, 0, 0, 1, 8, 70),
                   fastest = Time(EntryKind::FastestTime, 0, 0, 0, 59, 99);
    // The six cells are the number of laps, the stop, average and fastest times, and the average
    // and fastest speeds. The count takes lap times alone, so a split and a speed leave it at 0.
    // Where a kind occurs twice the later entry wins: 68.70 gives way to 120.00. A missing
    // statistic leaves its cell empty rather than zero.
    struct Case {
        const char* name;
        std::initializer_list<LapEntry> entries;
        const char* line;  // between "MCH-001,15/3/24,2024-03-15,,," and an empty note
    } cases[] = {
        {"every statistic",
         {Lap(1, 1), Lap(2, 2), stop, average, fastest, Speed(EntryKind::AverageSpeed, 5),
          Speed(EntryKind::FastestSpeed, 3456789)},
         "2,3723.04,68.70,59.99,0.05,34567.89"},
        {"only a stop, after speeds and splits", {Lap(1, 1), LapSpeed(100), Split(1, 1), stop}, "1,3723.04,,,,"},
        {"the last of a kind, as the window shows it", {average, Time(EntryKind::AverageTime, 0, 0, 2, 0, 0)},
         "0,,120.00,,,"},
        {"a speed the timer did not know is empty", {Entry(0x08, 0, 0, 0xA0)}, "0,,,,,"},
        {"splits and speeds are no laps", {Split(1, 1), LapSpeed(1)}, "0,,,,,"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RunsCsv(List({Record(kMch, c.entries)})),
                  std::string(kRunsCsvHeading) + "MCH-001,15/3/24,2024-03-15,,," + c.line + ",\r\n")
            << c.name;
    }
}

// A table of labels, as the program reads it, for runs of a list.
LabelTable TableOf(std::initializer_list<std::pair<const TimingRecord*, RunLabel>> labels)
{
    LabelTable table;
    for (const auto& [run, label] : labels) {
        // The key is computed from the record itself, so a label follows its run and not a
        // position in the list.
        const RunKey key = RunKey::Of(*run);
        EXPECT_TRUE(table.Add(key.fingerprint, key.identity, label.athlete, label.event, label.note, 1));
    }
    // Finish comes after the last Add and before the table is handed to a lookup; keep that order
    // when adding labels here.
    table.Finish();
    return table;
}

// Labels that a spreadsheet could misread: commas, quotes, line ends in the
// note, texts past any buffer's size, letters beyond ASCII.
const RunLabel kAwkward{"Anna \"the rocket\" K.", "400 m, relay", "went out fast,\nfaded; \"ok\"\n=SUM(A1)"};
std::string LongName()
{
    // The limit counts characters, not bytes, so this name has four times as many bytes as the
    // limit. The tests expect it back whole, which a cut at a byte count would break.
    std::string name;
    for (std::size_t i = 0; i < kMostNameCharacters; ++i)
        name += "\xF0\x9F\x8F\x83";  // four bytes, one character
    return name;
}

TEST(CsvReport, EachLineCarriesItsRunsLabelAndARunWithoutOneEmptyCells)
{
    // The four runs differ in what they carry: full label, no label, names without a note, and a
    // note alone on a run without entries. Their days run from 15 to 18, which keeps their headers
    // distinct. The first run's stop time, 123.06, is the sum of its laps, 61.03 + 62.03.
    const RecordList records = List({
        Record(kMch, {Lap(1, 1), Lap(2, 2), Time(EntryKind::StopTime, 0, 0, 2, 3, 6)}),
        Record(kMsp, {Lap(1, 3)}),
        Record(Header(0x00, 0x71, 0x03, 0x42), {Lap(1, 4)}),
        Record(Header(0x00, 0x81, 0x03, 0x42), {}),
    });
    const std::string longName = LongName();
    const LabelTable table = TableOf({{&records.At(0), kAwkward},
                                      {&records.At(2), {longName, longName, ""}},
                                      {&records.At(3), {"", "", "no laps"}}});
    const RunLabelLookup labels = LabelsIn(table);

    std::string laps;
    AppendCsvReport(laps, records, labels);
    // Both cells need quotes, the first for the quotes inside it, which are doubled, and the
    // second for its comma. The label is repeated on each lap line of the run.
    const std::string awkwardCells = "\"Anna \"\"the rocket\"\" K.\",\"400 m, relay\",";
    // The fourth run has no entries, so its label leaves no trace here. Notes are absent too,
    // since the laps file has no column for them.
    EXPECT_EQ(laps, std::string(kCsvHeading) + "MCH-001,15/3/24,2024-03-15," + awkwardCells + "1,61.03,,\r\n" +
                        "MCH-001,15/3/24,2024-03-15," + awkwardCells + "2,62.03,,\r\n" +
                        "MSP-002,16/3/24,2024-03-16,,,1,63.03,,\r\n" + "MCH-003,17/3/24,2024-03-17," + longName +
                        "," + longName + ",1,64.03,,\r\n");

    std::string runs;
    AppendRunsCsv(runs, records, labels);
    // The note's line feeds stay bare inside the quoted cell, while the line itself ends in CR LF.
    // A reader that split at each line feed would break this run into three.
    EXPECT_EQ(runs, std::string(kRunsCsvHeading) + "MCH-001,15/3/24,2024-03-15," + awkwardCells +
                        "2,123.06,,,,,\"went out fast,\nfaded; \"\"ok\"\"\n=SUM(A1)\"\r\n" +
                        "MSP-002,16/3/24,2024-03-16,,,1,,,,,,\r\n" + "MCH-003,17/3/24,2024-03-17," + longName + "," +
                        longName + ",1,,,,,,\r\n" + "MCH-004,18/3/24,2024-03-18,,,0,,,,,,no laps\r\n");

    // The files written are the same bytes; no lookup is no label.
    TempDir dir;
    std::string message;
    ASSERT_TRUE(ExportCsv(dir / "laps.csv", records, labels, message)) << message;
    EXPECT_EQ(ReadText(dir / "laps.csv"), laps);
    ASSERT_TRUE(ExportRunsCsv(dir / "runs.csv", records, labels, message)) << message;
    EXPECT_EQ(ReadText(dir / "runs.csv"), runs);
    // The file from the export before is still there, so this also shows that it is replaced: the
    // result must equal the text without labels, with nothing left of the longer one.
    ASSERT_TRUE(ExportRunsCsv(dir / "runs.csv", records, {}, message)) << message;
    EXPECT_EQ(ReadText(dir / "runs.csv"), RunsCsv(records));
}

TEST(CsvReport, TheDayIsTheDateInIsoFormAndEmptyWhereTheDigitsNameNoDay)
{
    // The low nibble holds the tens: 0x13 is day 31, and year 0x42 is 24, counted from 2000. So
    // 0x92 in month 2 is a real day in 2024 but not in year 0x32, which is 2023. Year 0xA9 comes
    // to 9 * 10 + 10 = 100, past the two digits, and gives empty text.
    struct Case {
        std::uint8_t day, month, year;  // as the header holds them: digit pairs, the month a nibble
        const char* iso;
    } cases[] = {
        {0x50, 0x04, 0x42, "2024-04-05"},  // 5/4/24, which a US locale would read as 4 May
        {0x13, 0x01, 0x00, "2000-01-31"}, {0x92, 0x02, 0x42, "2024-02-29"}, {0x92, 0x02, 0x32, ""},
        {0x03, 0x04, 0x42, "2024-04-30"}, {0x13, 0x04, 0x42, ""},  // April has no 31st
        {0x00, 0x03, 0x42, ""},   {0x10, 0x00, 0x42, ""}, {0x10, 0x0D, 0x42, ""},
        {0x1A, 0x03, 0x42, ""},  // a tens nibble past 9: day 101
        {0x10, 0x03, 0x99, "2099-03-01"}, {0x10, 0x03, 0xA9, ""},
    };
    for (const Case& c : cases) {
        const RecordHeader header = Header(0x00, c.day, c.month, c.year);
        EXPECT_EQ(IsoDateText(header), c.iso) << DateText(header);
    }
}

TEST(CsvReport, QuotesOnlyFieldsThatNeedItAndReadsBackWhole)
{
    // A comma, a quote or a line end calls for quotes; an apostrophe, a space or a letter beyond
    // ASCII does not. A lone quote becomes four: one pair around the field and one pair for the
    // doubled quote.
    struct Case {
        const char* field;
        const char* written;
    } cases[] = {
        {"MCH-001", "MCH-001"},
        {"", ""},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\r\nlines", "\"two\r\nlines\""},
        {"line\nfeed", "\"line\nfeed\""},
        {"\"", "\"\"\"\""},
        {"caf\xC3\xA9 5'02", "caf\xC3\xA9 5'02"},
    };
    for (const Case& c : cases) {
        std::string line;
        AppendCsvField(line, c.field);
        EXPECT_EQ(line, c.written) << c.field;
        // A second field shows that the first one ends where it should, and the line end makes a
        // complete line. Getting exactly one line back proves that line ends inside quotes did not
        // split it.
        line += ",x\r\n";
        const std::vector<CsvLine> parsed = ParseCsv(line);
        ASSERT_EQ(parsed.size(), 1u) << c.field;
        EXPECT_EQ(parsed[0], (CsvLine{c.field, "x"})) << c.field;
    }
}

double Number(const std::string& text)
{
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // The test for empty text is needed because strtod stops at once on it, with end at the
    // terminator, which would otherwise pass as a number read to its end. A failure is reported
    // but the value is still returned.
    EXPECT_TRUE(!text.empty() && *end == '\0') << "not a number: '" << text << "'";
    return value;
}

// What a spreadsheet would compute from the samples' files: the lap times
// add up to each split and to the run's stop time in the runs file, and
// every number has two decimals.
TEST(CsvReport, SampleFilesAddUpInASpreadsheet)
{
    for (const char* name : {"Track-2024-03-15", "Road-2024-03-22"}) {
        RecordList records;
        std::string message;
        ASSERT_TRUE(LoadRecordFile((kSamples / (std::string(name) + ".VTD")).string(), records, message));
        const std::string text = Csv(records);
        // Searching backwards from position 0 can match at the very start alone, so this asks
        // whether the text begins with those bytes.
        EXPECT_EQ(text.rfind("\xEF\xBB\xBF", 0), std::string::npos) << "no byte-order mark";
        const std::vector<CsvLine> lines = ParseCsv(text);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0],
                  (CsvLine{"Record", "Date", "Day", "Athlete", "Event", "Lap", "Lap Time", "Split Time", "Speed"}));

        // Both maps are keyed by record name, so the running sums of different runs do not mix,
        // although the lines of all runs are read in one pass.
        std::map<std::string, double> lapSum;
        std::map<std::string, std::string> dates;
        for (std::size_t i = 1; i < lines.size(); ++i) {
            const CsvLine& l = lines[i];
            ASSERT_EQ(l.size(), 9u) << name << " line " << i;
            dates[l[0]] = l[1];
            for (std::size_t column = 6; column < 9; ++column) {
                const std::string& cell = l[column];
                if (!cell.empty()) {
                    EXPECT_EQ(cell.size() - cell.find('.'), 3u) << cell;
                }
            }
            // An empty cell passes as well, since there is then no character to find; rows without
            // a lap time have no lap number.
            EXPECT_EQ(l[5].find_first_not_of("0123456789"), std::string::npos) << "a lap number or nothing: " << l[5];
            // The lap time is added before the split is compared, because a split on the same line
            // already includes that lap. The tolerance of half a hundredth absorbs floating-point
            // rounding but not a difference of one hundredth.
            if (!l[6].empty())
                lapSum[l[0]] += Number(l[6]);
            if (!l[7].empty()) {
                EXPECT_NEAR(Number(l[7]), lapSum[l[0]], 0.005) << name << " line " << i;
            }
        }
        const std::vector<CsvLine> runs = ParseCsv(RunsCsv(records));
        ASSERT_EQ(runs.size(), records.Count() + 1) << name;
        EXPECT_EQ(runs[0], (CsvLine{"Record", "Date", "Day", "Athlete", "Event", "Laps", "Stop Time", "Average Time",
                                    "Fastest Time", "Average Speed", "Fastest Speed", "Note"}));
        // Every record must have shown up in the laps file under a name of its own. The lookups by
        // name below rely on it, as a missing name would quietly add an empty date or a zero sum.
        ASSERT_EQ(dates.size(), records.Count()) << name;
        for (std::size_t r = 0; r < records.Count(); ++r) {
            const CsvLine& run = runs[r + 1];
            ASSERT_EQ(run.size(), 12u);
            const std::string& record = run[0];
            EXPECT_EQ(record, ListedRecordName(records.At(r).header, r + 1));
            EXPECT_EQ(dates[record], DateText(records.At(r).header));
            EXPECT_NEAR(Number(run[6]), lapSum[record], 0.005) << record << ": the laps add up to the stop time";
        }
    }
}

#ifndef _WIN32
// The lines a real spreadsheet computes: each file with a line of formulas
// added, recalculated by Gnumeric's ssconvert and read back.
std::vector<CsvLine> Recalculated(const TempDir& dir, const std::string& csv, const std::string& formulas)
{
    // The two file names are fixed, so a second call with the same directory overwrites the files
    // of the first.
    const std::string in = dir / "in.csv", out = dir / "out.csv";
    const std::string text = csv + formulas + "\r\n";
    WriteBytes(in, std::vector<std::uint8_t>(text.begin(), text.end()));
    EXPECT_EQ(Shell("ssconvert --recalc " + Q(in) + " " + Q(out) + " 2>/dev/null"), 0);
    std::string back = ReadText(out);
    // ssconvert ends its lines with LF alone.
    std::string crlf;
    // This turns every line feed into CR LF, one inside a cell included, so it suits files without
    // labels, as the callers here pass.
    for (char c : back)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return ParseCsv(crlf);
}
#endif

TEST(CsvReport, ASpreadsheetAddsUpTheLapsOfTheLapsFileToTheStopTimesOfTheRunsFile)
{
#ifdef _WIN32
    GTEST_SKIP() << "the spreadsheet is Debian's";
#else
    // A machine without the program skips the test instead of failing it.
    if (Shell("command -v ssconvert >/dev/null") != 0)
        GTEST_SKIP() << "ssconvert (package gnumeric) is not installed";
    TempDir dir;
    RecordList records;
    std::string message;
    ASSERT_TRUE(LoadRecordFile((kSamples / "Track-2024-03-15.VTD").string(), records, message)) << message;
    const std::string laps = Csv(records), runs = RunsCsv(records);
    // The count includes the heading, which is row 1 of the sheet, so it is also the number of the
    // last row of laps. G2 to that row covers the lap times and leaves out the total line itself.
    const std::size_t lapLines = ParseCsv(laps).size();
    const std::string last = std::to_string(lapLines);
    // COUNT takes in numeric cells alone, so a lap time read as text would lower the 26. The
    // commas keep the total line at nine cells, with the formulas at indexes 5 and 6.
    const std::vector<CsvLine> lapsBack =
        Recalculated(dir, laps, "Total,,,,,=COUNT(G2:G" + last + "),=SUM(G2:G" + last + "),,");
    ASSERT_EQ(lapsBack.size(), lapLines + 1);
    EXPECT_EQ(Number(lapsBack.back()[5]), 26.0) << "every lap time is a number: 6, 8 and 12 laps";
    EXPECT_NEAR(Number(lapsBack.back()[6]), 412.22 + 243.89 + 934.45, 0.005) << "the laps alone";

    // F holds the number of laps and G the stop time; three runs fill rows 2 to 4. With the
    // heading and the total line that makes the five lines expected below.
    const std::vector<CsvLine> runsBack = Recalculated(dir, runs, "Total,,,,,=SUM(F2:F4),=SUM(G2:G4),,,,,");
    ASSERT_EQ(runsBack.size(), 5u);
    EXPECT_EQ(Number(runsBack.back()[5]), 26.0);
    EXPECT_NEAR(Number(runsBack.back()[6]), Number(lapsBack.back()[6]), 0.005) << "the stop times, as the laps sum";
#endif
}

TEST(CsvReport, ASpreadsheetReadsEveryLabelBackAsWritten)
{
#ifdef _WIN32
    GTEST_SKIP() << "the spreadsheet is Debian's";
#else
    if (Shell("command -v ssconvert >/dev/null") != 0)
        GTEST_SKIP() << "ssconvert (package gnumeric) is not installed";
    TempDir dir;
    const RecordList records = List({Record(kMch, {Lap(1, 1), Lap(2, 2)}), Record(kMsp, {Lap(1, 3)})});
    // The second label adds accented letters, a multiplication sign and a note with an empty line
    // in its middle, which must not end the line of the file.
    const LabelTable table =
        TableOf({{&records.At(0), kAwkward}, {&records.At(1), {"Zo\xC3\xAB", "Tempo 6 \xC3\x97 1 km", "a\n\nb"}}});
    for (const bool perRun : {false, true}) {
        SCOPED_TRACE(perRun ? "runs" : "laps");
        std::string csv;
        perRun ? AppendRunsCsv(csv, records, LabelsIn(table)) : AppendCsvReport(csv, records, LabelsIn(table));
        const std::string in = dir / "in.csv", out = dir / "out.txt";
        WriteBytes(in, std::vector<std::uint8_t>(csv.begin(), csv.end()));
        ASSERT_EQ(Shell("ssconvert " + Q(in) + " " + Q(out) + " 2>/dev/null"), 0);
        // Its text keeps the file's line ends, and a cell's own.
        const std::vector<CsvLine> written = ParseCsv(csv), read = ParseCsv(ReadText(out));
        ASSERT_EQ(read.size(), written.size());
        for (std::size_t line = 0; line < read.size(); ++line) {
            ASSERT_EQ(read[line].size(), written[line].size()) << line;
            // Compared are the record name, athlete, event and last cell, which is the note in the
            // runs file and an empty speed in the laps file. Dates and numbers are left out
            // because a spreadsheet may write them back in a format of its own. The casts give the
            // list a single element type.
            for (std::size_t column : {std::size_t(0), std::size_t(3), std::size_t(4), written[line].size() - 1})
                EXPECT_EQ(read[line][column], written[line][column]) << line << ", " << column;
        }
        EXPECT_EQ(read[1][3], kAwkward.athlete);
        if (perRun) {
            EXPECT_EQ(read[1].back(), kAwkward.note);
        }
    }
#endif
}

TEST(CsvReport, ExportWritesTheFileOrSaysWhyNot)
{
    TempDir dir;
    const RecordList records = List({Record(kMch, {Lap(1, 1), LapSpeed(1)})});
    const std::string path = dir / "laps.csv";
    // Old content in place shows that the export replaces a file and does not append to it.
    test::WriteBytes(path, {'o', 'l', 'd'});
    std::string message;
    ASSERT_TRUE(ExportCsv(path, records, {}, message)) << message;
    EXPECT_EQ(ReadText(path), Csv(records));

    // The directory does not exist, so the file cannot be created; the message must name the full
    // path.
    const std::string missing = dir / "missing/laps.csv";
    EXPECT_FALSE(ExportCsv(missing, records, {}, message));
    EXPECT_NE(message.find(missing), std::string::npos) << message;
}

TEST(VtdCsv, GivesTheSamplesCsvByteForByte)
{
    TempDir dir;
    for (const char* name : {"Track-2024-03-15", "Road-2024-03-22"}) {
        // Both runs of the program write to the same output, so the second must fully replace the
        // first for its comparison to hold. The files are compared as bytes, which makes line ends
        // count too.
        const std::string in = (kSamples / (std::string(name) + ".VTD")).string(), out = dir / "out.csv";
        const VtdRun run = Vtd(dir, "csv " + Q(in) + " " + Q(out));
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(ReadBytes(out), ReadBytes(kSamples / (std::string(name) + ".csv"))) << name;
        const VtdRun runs = Vtd(dir, "csv " + Q(in) + " --runs " + Q(out));
        ASSERT_EQ(runs.status, 0) << runs.err;
        EXPECT_EQ(ReadBytes(out), ReadBytes(kSamples / (std::string(name) + "-runs.csv"))) << name;
    }
    // Status 2 answers a wrong command line, here an option given twice and below a missing output
    // name. Status 1 answers a correct command whose input cannot be read. In the last call the
    // input is missing as well, yet the status is 2, so the arguments are judged first.
    EXPECT_EQ(Vtd(dir, "csv " + Q((kSamples / "Road-2024-03-22.VTD").string()) + " " + Q(dir / "x.csv") + " --runs --runs").status, 2);
    const VtdRun missing = Vtd(dir, "csv " + Q(dir / "missing.VTD") + " " + Q(dir / "x.csv"));
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("missing.VTD"), std::string::npos) << missing.err;
    EXPECT_EQ(Vtd(dir, "csv " + Q(dir / "missing.VTD")).status, 2);
}

}  // namespace
}  // namespace vt
