/*
 * Checks the CSV report from single fields up to the finished file. Hand-made entries go through
 * Csv and are compared with the heading plus expected rows, which pins down how laps, splits,
 * speeds and statistics share rows. ParseCsv, a strict reader written for these tests, reads
 * quoted fields back and lets the sample files be added up as a spreadsheet would. The last tests
 * cover the export to disk and the command-line tool, whose output must equal the stored sample
 * CSV files byte for byte.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "VtdRun.h"
#include "data/CsvReport.h"

namespace vt {
namespace {

using namespace vt::test;

using CsvLine = std::vector<std::string>;

// RFC 4180 as a spreadsheet reads it: quoted fields may hold commas,
// doubled quotes and line ends; every line ends in CR LF. A malformed file
// fails the test instead of parsing.
std::vector<CsvLine> ParseCsv(const std::string& text)
{
    std::vector<CsvLine> lines;
    CsvLine line;
    std::string field;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '"') {
            // Starts behind the opening quote and leaves i on the closing one, which the step
            // after the loop skips. Of a doubled quote the first is passed over and the second
            // kept, so "" inside a field reads as one quote.
            for (++i;; ++i) {
                if (i >= text.size()) {
                    ADD_FAILURE() << "unterminated quote";
                    return lines;
                }
                if (text[i] == '"') {
                    if (i + 1 < text.size() && text[i + 1] == '"')
                        ++i;
                    else
                        break;
                }
                field += text[i];
            }
            ++i;
        } else {
            while (i < text.size() && text[i] != ',' && text[i] != '\r' && text[i] != '\n') {
                if (text[i] == '"')
                    ADD_FAILURE() << "quote inside an unquoted field at " << i;
                field += text[i++];
            }
        }
        // Pushed even when empty, so the two commas ending 1,61.03,, give two empty cells and the
        // columns keep their places.
        line.push_back(field);
        field.clear();
        if (i < text.size() && text[i] == ',') {
            ++i;
            continue;
        }
        // Also catches a last line without an ending: i then equals the size, compare sees an
        // empty string, and the test fails.
        if (text.compare(i, 2, "\r\n") != 0) {
            ADD_FAILURE() << "a line that does not end in CR LF at " << i;
            return lines;
        }
        i += 2;
        lines.push_back(line);
        line.clear();
    }
    return lines;
}

// Dates are digit pairs with the tens in the low half: 0x51, 0x03, 0x42 is 15/3/24, the date Lines
// expects, and 0x61 makes the other the 16th.
const RecordHeader kMch = Header(0x00, 0x51, 0x03, 0x42);
const RecordHeader kMsp = Header(0x09, 0x61, 0x03, 0x42);

// The fixed minutes and hundredths make results easy to predict: Lap(3, 2) is 1'02.03 and must
// print as 62.03, Split(3, 4) is 3'04.05 and prints as 184.05.
LapEntry Lap(unsigned n, unsigned sec) { return Time(EntryKind::LapTime, n, 0, 1, sec, 3); }
LapEntry Split(unsigned n, unsigned sec) { return Time(EntryKind::SplitTime, n, 0, 3, sec, 5); }
LapEntry LapSpeed(std::uint32_t v) { return Speed(EntryKind::LapSpeed, v); }

std::string Csv(const RecordList& records)
{
    std::string out;
    AppendCsvReport(out, records);
    return out;
}

// The lines of one MCH-001 record of 15/3/24 after the heading.
std::string Lines(std::initializer_list<const char*> cells)
{
    // The prefix carries number 001, so the rows match only when the record is the first of its
    // list.
    std::string text;
    for (const char* c : cells)
        text += std::string("MCH-001,15/3/24,") + c + "\r\n";
    return text;
}

TEST(CsvReport, RowsAndStatisticsOfTheReportAsNumbers)
{
    // Row rules the cases fix: a lap time opens a row, the split and speed after it fill that row,
    // and a speed that finds its cell taken starts a new one. Speeds with a digit of 10 are left
    // blank, yet time digits above 9 still count: minutes 0xFF are 15 * 10 + 15 = 165, hence
    // 9900.00 seconds.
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
        {"statistics: label in the lap column, times and speeds in their own",
         {Time(EntryKind::StopTime, 0, 1, 2, 3, 4), Time(EntryKind::AverageTime, 0, 0, 1, 8, 70),
          Time(EntryKind::FastestTime, 0, 0, 0, 59, 99), Speed(EntryKind::AverageSpeed, 5),
          Speed(EntryKind::FastestSpeed, 3456789)},
         Lines({"Stop time,3723.04,,", "Average time,68.70,,", "Fastest time,59.99,,", "Average speed,,,0.05",
                "Fastest speed,,,34567.89"})},
        {"statistic speed the timer did not know", {Entry(0x07, 0, 0, 0xA0)}, Lines({"Average speed,,,"})},
        {"a statistic ends the open row", {Lap(4, 0), Time(EntryKind::StopTime, 0, 0, 1, 0, 3)},
         Lines({"4,60.03,,", "Stop time,60.03,,"})},
        {"hour-long and longest times", {Time(EntryKind::LapTime, 1, 1, 0, 0, 0), Time(EntryKind::LapTime, 2, 9, 59, 59, 99)},
         Lines({"1,3600.00,,", "2,35999.99,,"})},
        {"digits of 10 to 15 at face value", {Entry(0x01, 0xFF, 0x00, 0x00, 1)}, Lines({"1,9900.00,,"})},
        {"unknown kinds and header kinds go nowhere and keep the row open",
         {Lap(1, 1), Entry(0x0C), Entry(0x00), Entry(0x09), Split(1, 3)}, Lines({"1,61.03,183.05,"})},
        {"lap number is byte 4 in decimal", {Time(EntryKind::LapTime, 255, 0, 0, 0, 0)}, Lines({"255,0.00,,"})},
        {"only entries that show nowhere", {Entry(0x0C), Entry(0x0F)}, ""},
        {"no entries", {}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Csv(List({Record(kMch, c.entries)})), kCsvHeading + c.lines) << c.name;
}

TEST(CsvReport, EachLineNamesItsRecordAsTheReportDoes)
{
    // The empty middle record writes no row but still uses up a number, so the third is MSP-003
    // and not MSP-002.
    const RecordList records = List({
        Record(kMch, {Lap(1, 1)}),
        Record(kMsp, {}),
        Record(kMsp, {Lap(2, 2)}),
    });
    EXPECT_EQ(Csv(records), std::string(kCsvHeading) + "MCH-001,15/3/24,1,61.03,,\r\n" + "MSP-003,16/3/24,2,62.03,,\r\n");
    EXPECT_EQ(Csv(RecordList{}), kCsvHeading);
}

TEST(CsvReport, QuotesOnlyFieldsThatNeedItAndReadsBackWhole)
{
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
        // The exact text is compared as well as the parsed one, because the reader would also
        // accept quotes that were not needed.
        EXPECT_EQ(line, c.written) << c.field;
        line += ",x\r\n";
        const std::vector<CsvLine> parsed = ParseCsv(line);
        ASSERT_EQ(parsed.size(), 1u) << c.field;
        EXPECT_EQ(parsed[0], (CsvLine{c.field, "x"})) << c.field;
    }
}

double Number(const std::string& text)
{
    char* end = nullptr;
    // strtod stops at the first character it cannot use, so end must be at the terminator for the
    // whole cell to be a number.
    const double value = std::strtod(text.c_str(), &end);
    EXPECT_TRUE(!text.empty() && *end == '\0') << "not a number: '" << text << "'";
    return value;
}

// What a spreadsheet would compute from the samples' files: the lap times
// add up to each split and to the stop time, and every number has two
// decimals.
TEST(CsvReport, SampleFilesAddUpInASpreadsheet)
{
    for (const char* name : {"Track-2024-03-15", "Road-2024-03-22"}) {
        RecordList records;
        std::string message;
        ASSERT_TRUE(LoadRecordFile((kSamples / (std::string(name) + ".VTD")).string(), records, message));
        const std::string text = Csv(records);
        EXPECT_EQ(text.rfind("\xEF\xBB\xBF", 0), std::string::npos) << "no byte-order mark";
        const std::vector<CsvLine> lines = ParseCsv(text);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0], (CsvLine{"Record", "Date", "Lap", "Lap Time", "Split Time", "Speed"}));

        // Keyed by record name, so a record's lap rows and its stop time row meet under one key.
        std::map<std::string, double> lapSum, stop;
        std::map<std::string, std::string> dates;
        for (std::size_t i = 1; i < lines.size(); ++i) {
            const CsvLine& l = lines[i];
            ASSERT_EQ(l.size(), 6u) << name << " line " << i;
            dates[l[0]] = l[1];
            for (std::size_t column = 3; column < 6; ++column) {
                const std::string& cell = l[column];
                if (!cell.empty()) {
                    EXPECT_EQ(cell.size() - cell.find('.'), 3u) << cell;
                }
            }
            if (l[2] == "Stop time")
                stop[l[0]] = Number(l[3]);
            // Only a lap column made of digits marks a lap row. Statistics have a label there, and
            // adding their times would spoil the sum.
            if (l[2].empty() || l[2].find_first_not_of("0123456789") != std::string::npos)
                continue;
            lapSum[l[0]] += Number(l[3]);
            if (!l[4].empty()) {
                // Splits run on from the start: laps of 70.12 and 68.93 need a second split of
                // 139.05. Half a hundredth absorbs floating-point error without hiding a wrong
                // last digit.
                EXPECT_NEAR(Number(l[4]), lapSum[l[0]], 0.005) << name << " line " << i;
            }
        }
        ASSERT_EQ(dates.size(), records.Count()) << name;
        for (std::size_t r = 0; r < records.Count(); ++r) {
            const std::string record = RecordName(records.At(r).header, r + 1, 3);
            EXPECT_EQ(dates[record], DateText(records.At(r).header));
            // Checked before the lookup below, since operator[] on a map would insert a zero for a
            // missing stop time.
            ASSERT_EQ(stop.count(record), 1u) << record;
            EXPECT_NEAR(stop[record], lapSum[record], 0.005) << record;
        }
    }
}

TEST(CsvReport, ExportWritesTheFileOrSaysWhyNot)
{
    TempDir dir;
    const RecordList records = List({Record(kMch, {Lap(1, 1), LapSpeed(1)})});
    const std::string path = dir / "laps.csv";
    // A file is already there, so the export has to replace its content and not add to it.
    test::WriteBytes(path, {'o', 'l', 'd'});
    std::string message;
    ASSERT_TRUE(ExportCsv(path, records, message)) << message;
    EXPECT_EQ(ReadText(path), Csv(records));

    const std::string missing = dir / "missing/laps.csv";
    EXPECT_FALSE(ExportCsv(missing, records, message));
    EXPECT_NE(message.find(missing), std::string::npos) << message;
}

TEST(VtdCsv, GivesTheSamplesCsvByteForByte)
{
    TempDir dir;
    for (const char* name : {"Track-2024-03-15", "Road-2024-03-22"}) {
        const std::string in = (kSamples / (std::string(name) + ".VTD")).string(), out = dir / "out.csv";
        const VtdRun run = Vtd(dir, "csv " + Q(in) + " " + Q(out));
        // Must stop the test here: both samples share out.csv, and after a failed second run the
        // first one's output could be compared instead.
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(ReadBytes(out), ReadBytes(kSamples / (std::string(name) + ".csv"))) << name;
    }
    const VtdRun missing = Vtd(dir, "csv " + Q(dir / "missing.VTD") + " " + Q(dir / "x.csv"));
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("missing.VTD"), std::string::npos) << missing.err;
    // Leaving out the output path is a usage error with status 2, told apart from status 1 for an
    // input that is not there.
    EXPECT_EQ(Vtd(dir, "csv " + Q(dir / "missing.VTD")).status, 2);
}

}  // namespace
}  // namespace vt
