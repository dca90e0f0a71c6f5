/*
 * Checks the text report made from timing records against text put together here, then the writing
 * of it to a file and the name proposed for that file. The records go through Report, while Row
 * and Block build the expected text from the same layout, so a change of layout has to be made in
 * these helpers too. Row pads only the number and the speed; lap and split are passed to it
 * exactly as expected.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "data/TextReport.h"

namespace vt {
namespace {

using namespace vt::test;

const std::string kHeading = "    Lap#  \t Lap Time \t Split Time \t Speed\r\n";

// Right-aligns in eight columns. The size test is needed because 8 - s.size() is unsigned and
// would wrap round for a longer text.
std::string Pad8(const std::string& s) { return s.size() < 8 ? std::string(8 - s.size(), ' ') + s : s; }

std::string Row(const std::string& number, const std::string& lap, const std::string& split, const std::string& speed)
{
    // The separators differ: the lap is followed by a tab with no blank before it, the number and
    // the split by blank, tab, blank.
    return Pad8(number) + " \t " + lap + "\t " + split + " \t " + Pad8(speed) + "\r\n";
}

std::string Report(const RecordList& records)
{
    std::string out;
    AppendTextReport(out, records);
    return out;
}

// Date 15/3/24, so each block starts the same way.
std::string Block(const std::string& name, const std::string& body)
{
    return "15/3/24\r\n" + name + "\r\n" + kHeading + body + "\r\n";
}

// The first byte's low nibble picks MCH or MSP; 0x51, 0x03 and 0x42 are 15, 3 and 24, with the
// tens of each pair in the low nibble.
const RecordHeader kMch = Header(0x00, 0x51, 0x03, 0x42);
const RecordHeader kMsp = Header(0x09, 0x51, 0x03, 0x42);

LapEntry Lap(unsigned n, unsigned sec) { return Time(EntryKind::LapTime, n, 0, 1, sec, 3); }
LapEntry Split(unsigned n, unsigned sec) { return Time(EntryKind::SplitTime, n, 0, 3, sec, 5); }
LapEntry LapSpeed(std::uint32_t v) { return Speed(EntryKind::LapSpeed, v); }

TEST(TextReport, ARowIsTabSeparatedPaddedFieldsEndingInCrLf)
{
    // Lap 3, 0:01'02.03, split 0:03'04.05, speed 12.34.
    const std::string expected = "       3 \t 0:01'02.03\t 0:03'04.05 \t    12.34\r\n";
    EXPECT_EQ(Report(List({Record(kMch, {Lap(3, 2), Split(3, 4), LapSpeed(1234)})})),
              Block("MCH-001", expected));
}

// How entries group into rows is tested with the other consumers in
// RecordRows_test.cpp; these are the report's own texts.
TEST(TextReport, BlankSplitsUnknownSpeedsStatisticsAndLapNumbersInTheirFields)
{
    const std::string lap1 = "0:01'01.03";
    struct Case {
        const char* name;
        // The list doesn't own its entries. Their arrays live as long as cases because the braces
        // below initialise it directly; a Case copied out of it must not outlive it.
        std::initializer_list<LapEntry> entries;
        std::string body;
    } cases[] = {
        {"speed with no split gives ten blanks", {Lap(1, 1), LapSpeed(5)}, Row("1", lap1, "          ", "0.05")},
        {"speed not available fills the field exactly",
         {Lap(1, 1), Entry(0x06, 0, 0, 0xA0)},
         Row("1", lap1, "          ", "-----.--")},
        {"second speed after a full row",
         {Lap(1, 1), LapSpeed(100), LapSpeed(200)},
         Row("1", lap1, "          ", "1.00") + Row("", "", "          ", "2.00")},
        {"statistics lines and their alignment",
         {Time(EntryKind::FastestTime, 0, 0, 0, 59, 99), Speed(EntryKind::AverageSpeed, 5),
          Speed(EntryKind::FastestSpeed, 3456789), Time(EntryKind::StopTime, 0, 1, 2, 3, 4)},
         "Fastest time  \t 0:00'59.99\r\n"
         "Average speed \t     0.05\r\n"
         "Fastest speed \t 34567.89\r\n"
         "Stop time     \t 1:02'03.04\r\n"},
        {"lap number is byte 4 in decimal", {Time(EntryKind::LapTime, 255, 0, 0, 0, 0), LapSpeed(0)},
         Row("255", "0:00'00.00", "          ", "0.00")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Report(List({Record(kMch, c.entries)})), Block("MCH-001", c.body)) << c.name;
}

TEST(TextReport, PendingRowStaysInItsRecord)
{
    // Without a speed or statistic after the last lap, the row is written
    // before the record's closing line and nothing carries over.
    const RecordList records = List({
        Record(kMch, {Lap(1, 1), Split(1, 1)}),
        Record(kMsp, {Split(7, 2), LapSpeed(300)}),
        Record(kMch, {Lap(9, 9)}),
    });
    // Numbering runs on across both kinds, hence MCH-001, MSP-002, MCH-003. The split field is
    // empty in a row closed without a speed, as for lap 9, but a missing split is ten blanks wide
    // once a speed follows.
    const std::string expected = Block("MCH-001", Row("1", "0:01'01.03", "0:03'01.05", "")) +
                                 Block("MSP-002", Row("", "", "0:03'02.05", "3.00")) +
                                 Block("MCH-003", Row("9", "0:01'09.03", "", ""));
    EXPECT_EQ(Report(records), expected);
}

TEST(TextReport, NumbersRecordsFromOne)
{
    RecordList records;
    for (int i = 0; i < 1000; ++i)
        records.AppendRecord().header = kMsp;
    const std::string report = Report(records);
    // The line ends on both sides make each search match a whole line, so the last one shows the
    // number growing past three digits.
    EXPECT_NE(report.find("\r\nMSP-001\r\n"), std::string::npos);
    EXPECT_NE(report.find("\r\nMSP-999\r\n"), std::string::npos);
    EXPECT_NE(report.find("\r\nMSP-1000\r\n"), std::string::npos);
}

TEST(TextReport, ExportWritesTheFileAndReplacesIt)
{
    TempDir dir;
    const std::string path = dir / "report.txt";
    std::string message;
    ASSERT_TRUE(ExportText(path, RecordList{}, message)) << message;
    EXPECT_EQ(ReadText(path), "");  // no records: an empty file

    const RecordList records = List({Record(kMch, {Lap(1, 1), LapSpeed(1)})});
    ASSERT_TRUE(ExportText(path, records, message)) << message;
    // Exporting the same records again would double the text if the call appended instead of
    // replacing.
    ASSERT_TRUE(ExportText(path, records, message)) << message;
    EXPECT_EQ(ReadText(path), Report(records));
}

TEST(TextReport, ExportFailureIsReported)
{
    TempDir dir;
    // The folder named missing is never created, so the file can't be opened, and the message has
    // to name the path.
    const std::string path = dir / "missing/report.txt";
    std::string message;
    EXPECT_FALSE(ExportText(path, List({Record(kMch, {})}), message));
    EXPECT_NE(message.find(path), std::string::npos) << message;
}

TEST(ProposedReportName, CutsOnlyTheLastElementsExtension)
{
    struct Case {
        const char* path;
        const char* name;
        const char* extension = ".TXT";
    } cases[] = {
        {"C:\\data\\run.VTD", "C:\\data\\run.TXT"},
        {"C:\\data\\run", "C:\\data\\run.TXT"},
        {"", ".TXT"},
        {"/home/ann/john.doe/MCH-0001-05312", "/home/ann/john.doe/MCH-0001-05312.TXT"},
        {"C:\\john.doe\\MCH-0001-05312", "C:\\john.doe\\MCH-0001-05312.TXT"},
        {"/runs/a.b.VTD", "/runs/a.b.TXT"},
        {"run.VTD", "run.TXT"},
        {"/runs/a.b.VTD", "/runs/a.b.csv", ".csv"},
        {"C:\\data\\run", "C:\\data\\run.csv", ".csv"},
    };
    // A dot in a folder's name, as in john.doe, is no extension, and slash and backslash both end
    // a folder name. An empty path gives the bare extension.
    for (const Case& c : cases)
        EXPECT_EQ(ProposedReportName(c.path, c.extension), c.name) << c.path;
}

}  // namespace
}  // namespace vt
