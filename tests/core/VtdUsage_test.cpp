// How vtd says what went wrong, prints its help and version, and takes "-"
// for standard input and output.
#include <gtest/gtest.h>

#include <filesystem>

#include "TestSupport.h"
#include "VtdRun.h"
#include "data/CsvReport.h"
#include "data/RecordFile.h"
#include "data/TextReport.h"
#include "resources/Version.h"

namespace vt {
namespace {

using namespace vt::test;

// Without its line end, LF or (Windows' text streams) CR LF.
std::string FirstLine(const std::string& text)
{
    // Text without a line feed comes back whole: find then gives npos, and substr takes everything
    // up to the end.
    std::string line = text.substr(0, text.find('\n'));
    // back() must not be called on an empty string, which is what an empty text or a leading line
    // feed leaves here.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

// Runs a table of bad command lines through the real process. Each must exit with 2, name its own
// problem on the first line of stderr and print the usage below it.
TEST(VtdUsage, AnErrorIsNamedInOneLineBeforeTheUsage)
{
    TempDir dir;
    // The test creates no a.VTD, so these problems have to be found in the arguments themselves,
    // before a file is opened. In "--folder --new-only" the second option must not be swallowed as
    // the first one's value.
    const struct {
        const char* args;
        const char* line;
    } cases[] = {
        {"", "vtd: a command is needed"},
        {"foo", "vtd: unknown command 'foo'"},
        {"--nonsense", "vtd: unknown option '--nonsense'"},
        {"report", "vtd: report needs IN.VTD and OUT.txt"},
        {"report a.VTD", "vtd: report needs IN.VTD and OUT.txt"},
        {"csv a.VTD", "vtd: csv needs IN.VTD and OUT.csv"},
        {"stream a b extra", "vtd: unexpected argument 'extra'"},
        {"chart a.VTD 1", "vtd: chart needs IN.VTD, INDEX and OUT.svg"},
        {"chart a.VTD 1 out.svg --compare", "vtd: --compare needs a value"},
        {"chart a.VTD 1 out.svg --versus 2", "vtd: unknown option '--versus'"},
        {"new a.VTD", "vtd: new needs IN.VTD and OUT.VTD"},
        {"new a.VTD out.VTD --folder", "vtd: --folder needs a value"},
        {"download", "vtd: download needs OUT.VTD"},
        {"download out.VTD --device", "vtd: --device needs a value"},
        {"download out.VTD --folder --new-only", "vtd: --folder needs a value"},
        {"download out.VTD --device sim:a --device sim:b", "vtd: --device given twice"},
        {"download out.VTD extra", "vtd: unexpected argument 'extra'"},
        {"download out.VTD --fast", "vtd: unknown option '--fast'"},
        {"download out.VTD --device usb:1", "vtd: unknown device \"usb:1\": only sim:STREAM.bin can be given"},
        {"label a.VTD", "vtd: label needs IN.VTD and INDEX"},
        {"label a.VTD 0 --athlete Ann", "vtd: bad record number \"0\": give 1 for the first record"},
        {"label a.VTD 1 --athlete", "vtd: --athlete needs a value"},
        {"label a.VTD 1 --note a --note b", "vtd: --note given twice"},
        {"label a.VTD 1 --coach Ann", "vtd: unknown option '--coach'"},
        {"label a.VTD 1 2", "vtd: unexpected argument '2'"},
        {"labels", "vtd: labels needs export or import, and FILE.csv"},
        {"labels merge a.csv", "vtd: unknown labels command 'merge'"},
        {"labels export", "vtd: labels export needs FILE.csv"},
        {"labels import a.csv b.csv", "vtd: unexpected argument 'b.csv'"},
        {"labels import a.csv --all", "vtd: unknown option '--all'"},
    };
    for (const auto& c : cases) {
        // Every run writes the same stderr.txt in dir. Vtd reads it back before it returns, so the
        // next case can overwrite it.
        const VtdRun run = Vtd(dir, c.args);
        EXPECT_EQ(run.status, 2) << c.args;
        EXPECT_EQ(FirstLine(run.err), c.line) << c.args;
        // The leading line feed requires the usage to start a line of its own after the message.
        // It matches after CR LF too, so stderr needs no conversion first.
        EXPECT_NE(run.err.find("\nusage: vtd report"), std::string::npos) << c.args;
    }
}

// Help that was asked for is a result and not an error: it goes to stdout, with status 0 and
// nothing on stderr.
TEST(VtdUsage, HelpAndVersionGoToStandardOutputAndSucceed)
{
    TempDir dir;
    const std::string out = dir / "out.txt";
    // "report --help" lacks both of its files and "download --device sim:x -h" lacks its output,
    // so a request for help must win over the check for missing arguments.
    for (const char* args : {"help", "--help", "-h", "report --help", "download --device sim:x -h", "help report",
                             "labels import --help"}) {
        const VtdRun run = Vtd(dir, std::string(args) + " > " + Q(out));
        EXPECT_EQ(run.status, 0) << args;
        // rfind with position 0 tries the start of the text only, so this means "begins with".
        EXPECT_EQ(ReadText(out).rfind("vtd - record files of the VT4410", 0), 0u) << args;
        EXPECT_EQ(run.err, "") << args;
    }
    EXPECT_EQ(Vtd(dir, "--version > " + Q(out)).status, 0);
    EXPECT_EQ(FirstLine(ReadText(out)), std::string("vtd ") + VT_VERSION_TEXT);
    // The first line feed must also be the last character. Empty text would pass as well, since 0
    // - 1 wraps round to npos, but the comparison of the first line above has ruled that out.
    EXPECT_EQ(ReadText(out).find('\n'), ReadText(out).size() - 1) << "one line";
}

TEST(VtdUsage, DashIsStandardInputAndOutput)
{
    TempDir dir;
    const std::string track = (kSamples / "Track-2024-03-15.VTD").string(), out = dir / "out";
    // The expected texts are made in this process by the report functions, from the same sample,
    // so the tool's output is compared with the core's and not with a stored copy.
    RecordList records;
    std::string message;
    ASSERT_TRUE(LoadRecordFile(track, records, message)) << message;
    std::string report, csv;
    AppendTextReport(report, records);
    AppendCsvReport(csv, records);

    // Outputs to standard output, byte for byte as the files.
    const struct {
        // May hold a redirection of its own for stdin; the loop adds the one for stdout.
        std::string args;
        std::string expected;
    } outputs[] = {
        {"report " + Q(track) + " -", report},
        {"csv " + Q(track) + " -", csv},
        {"report - - < " + Q(track), report},
        {"csv - " + Q(out + ".csv") + " < " + Q(track), ""},
    };
    // All cases send stdout to the same file, which the shell empties each time. The last one
    // names a real output file, so its stdout must stay empty.
    for (const auto& o : outputs) {
        const VtdRun run = Vtd(dir, o.args + " > " + Q(out));
        ASSERT_EQ(run.status, 0) << o.args << ": " << run.err;
        EXPECT_EQ(ReadText(out), o.expected) << o.args;
    }
    // Written by the last case alone, the one with CSV from stdin to a file.
    EXPECT_EQ(ReadText(out + ".csv"), csv);

    // A chart and the runs of a record file read from standard input.
    ASSERT_EQ(Vtd(dir, "chart - 3 " + Q(out + ".svg") + " < " + Q(track)).status, 0);
    // Records are counted from 1, so 3 picks the last of the sample's three runs.
    EXPECT_NE(ReadText(out + ".svg").find("MCH-003  16/3/24"), std::string::npos);
    // With an empty folder to compare with, every run counts as new, and the output must equal the
    // whole input.
    std::filesystem::create_directory(dir / "empty");
    const VtdRun fresh = Vtd(dir, "new - " + Q(dir / "empty") + " - < " + Q(track) + " > " + Q(out));
    ASSERT_EQ(fresh.status, 0) << fresh.err;
    // Holds only if the messages stay on stderr; a single line of them on stdout would spoil the
    // record file.
    EXPECT_EQ(ReadBytes(out), RecordFileBytes(records));
    EXPECT_NE(fresh.err.find("3 of 3 runs are new"), std::string::npos) << fresh.err;

    // A download written to standard output holds what a file would.
    const std::string stream = dir / "timer.bin";
    // Turns the sample into the byte stream that the simulated device plays back in the download
    // below.
    ASSERT_EQ(Vtd(dir, "stream " + Q(track) + " " + Q(stream)).status, 0);
    const VtdRun download =
        Vtd(dir, "download - --device " + Q("sim:" + stream) + " --folder " + Q(dir / "empty") + " > " + Q(out));
    ASSERT_EQ(download.status, 0) << download.err;
    EXPECT_EQ(ReadBytes(out), RecordFileBytes(records));
    EXPECT_NE(download.err.find("written to standard output"), std::string::npos) << download.err;

    // What standard input holds is checked as a file's bytes are.
    test::WriteBytes(dir / "short.bin", {1, 2, 3});
    const VtdRun bad = Vtd(dir, "report - " + Q(out) + " < " + Q(dir / "short.bin"));
    // Unreadable data exits with 1, while the record number out of range below is a wrong argument
    // and exits with 2.
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(FirstLine(bad.err), "vtd: standard input is too short to be a record file.");
    const VtdRun none = Vtd(dir, "chart - 9 " + Q(out + ".svg") + " < " + Q(track));
    EXPECT_EQ(none.status, 2);
    EXPECT_EQ(FirstLine(none.err), "vtd: no record 9: standard input holds 3 records");
}

// Checks the wording of messages with a file of one run and one entry, where a fixed plural would
// show.
TEST(VtdUsage, MessagesStartInLowerCaseAndCountedNounsAgree)
{
    TempDir dir;
    const VtdRun missing = Vtd(dir, "report " + Q(dir / "missing.VTD") + " " + Q(dir / "out.txt"));
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err.rfind("vtd: cannot open \"", 0), 0u) << missing.err;

    // One run, one lap: every count in the singular.
    const RecordList one = List({Record(Header(0x00, 0x51, 0x03, 0x42), {Time(EntryKind::LapTime, 1, 0, 1, 2, 3)})});
    const std::string file = dir / "one.VTD";
    std::string message;
    ASSERT_TRUE(SaveRecordFile(file, one, message)) << message;
    const VtdRun chart = Vtd(dir, "chart " + Q(file) + " 2 " + Q(dir / "c.svg"));
    // The path is expected exactly as it was given on the command line, between quotes.
    EXPECT_EQ(FirstLine(chart.err), "vtd: no record 2: \"" + file + "\" holds 1 record");
    std::filesystem::create_directory(dir / "empty");
    const VtdRun fresh = Vtd(dir, "new " + Q(file) + " " + Q(dir / "empty") + " " + Q(dir / "new.VTD"));
    EXPECT_NE(fresh.err.find("vtd: 1 of 1 run is new"), std::string::npos) << fresh.err;

    const std::string stream = dir / "one.bin";
    ASSERT_EQ(Vtd(dir, "stream " + Q(file) + " " + Q(stream)).status, 0);
    const VtdRun download =
        Vtd(dir, "download " + Q(dir / "got.VTD") + " --device " + Q("sim:" + stream) + " --folder " + Q(dir / "empty"));
    ASSERT_EQ(download.status, 0) << download.err;
    EXPECT_NE(download.err.find("vtd: 1 record, 1 entry saved in \""), std::string::npos) << download.err;
    // The check above covers one message; this one makes sure no other line of stderr says "1
    // records".
    EXPECT_EQ(download.err.find("1 records"), std::string::npos) << download.err;
}

}  // namespace
}  // namespace vt
