// The console tool run as a process, as scripts use it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "TestSupport.h"
#include "VtdRun.h"
#include "data/RecordFile.h"
#include "data/TextReport.h"
#include "device/DownloadStream.h"

namespace vt {
namespace {

using namespace vt::test;

// The expected text comes from LoadRecordFile and AppendTextReport on the same input, so the tool
// must match the library byte for byte.
TEST(Vtd, ReportGivesTheExportBytes)
{
    TempDir dir;
    for (const char* name : {"Track-2024-03-15.VTD", "Road-2024-03-22.VTD"}) {
        // Both samples go to the same report.txt, so the second pass also needs the tool to
        // replace a file that exists.
        const std::string in = (kSamples / name).string(), out = dir / "report.txt";
        const VtdRun run = Vtd(dir, "report " + Q(in) + " " + Q(out));
        ASSERT_EQ(run.status, 0) << run.err;
        RecordList records;
        std::string message;
        ASSERT_TRUE(LoadRecordFile(in, records, message));
        std::string expected;
        AppendTextReport(expected, records);
        EXPECT_EQ(ReadText(out), expected) << name;
    }
}

TEST(Vtd, StreamLeavesOutWhatATimerCannotSendWithWarnings)
{
    TempDir dir;
    const RecordList records = List({
        Record(Header(0x00, 0x51, 0x03, 0x42, 0x07),
               {Time(EntryKind::LapTime, 12, 0, 1, 2, 3), Entry(0x06, 0, 0x21, 0x43, 0x21),
                Entry(0x0C), Time(EntryKind::SplitTime, 200, 0, 1, 2, 3),
                Time(EntryKind::StopTime, 165, 1, 2, 3, 4)}),
        Record(Header(0x0B), {Time(EntryKind::LapTime, 1, 0, 1, 2, 3)}),
        Record(Header(0x09, 0x10, 0x0C, 0x00), {}),
    });
    const std::string in = dir / "in.VTD", out = dir / "out.bin";
    std::string message;
    ASSERT_TRUE(SaveRecordFile(in, records, message));
    const VtdRun run = Vtd(dir, "stream " + Q(in) + " " + Q(out));
    // Leaving units out is no failure: the status stays 0 and only the warnings tell of it.
    ASSERT_EQ(run.status, 0) << run.err;

    // Each unit takes five bytes. In byte 4 of a time the tens go in the low nibble and the ones
    // in the high one: 12 gives 2 * 16 + 1 = 0x21. The most this can hold is 15 * 10 + 15 = 165,
    // so lap 200 has no form. The speed's 0x21 is 33 and would turn into 0x33 if it were converted
    // too. The skipped second record takes its lap along, and the third still follows.
    const std::vector<std::uint8_t> expected = {
        0x00, 0x51, 0x03, 0x42, 0x07,  // header bytes 0-4
        0x01, 0x10, 0x20, 0x30, 0x21,  // lap 12 as the digit pair 0x21
        0x06, 0x00, 0x21, 0x43, 0x21,  // a speed's byte 4 goes as stored
        0x15, 0x20, 0x30, 0x40, 0xFF,  // 165 needs both nibbles at 15
        0x09, 0x10, 0x0C, 0x00, 0x00,
    };
    EXPECT_EQ(ReadBytes(out), expected);
    // The kind-12 entry, lap 200 and the kind-11 record are reported.
    EXPECT_NE(run.err.find("record 1, entry 3"), std::string::npos) << run.err;
    // Places count from one in the input, not in the output: lap 200 stays entry 4 although entry
    // 3 was dropped before it.
    EXPECT_NE(run.err.find("record 1, entry 4"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("record 2"), std::string::npos) << run.err;
}

TEST(Vtd, FailuresExitOneAndLeaveTheOutputAlone)
{
    TempDir dir;
    const std::string out = dir / "out.txt";
    test::WriteBytes(dir / "short.VTD", {1, 2, 3});
    // Forty zero bytes are long enough to get past "too short", so the content itself has to be
    // refused.
    test::WriteBytes(dir / "notvtd.VTD", std::vector<std::uint8_t>(40, 0));
    // A well-formed file with its last byte cut off is still recognised as a record file and fails
    // only as damaged.
    auto damaged = RecordFileBytes(List({Record(Header(0), {Entry(1), Entry(1)})}));
    damaged.pop_back();
    test::WriteBytes(dir / "damaged.VTD", damaged);
    const std::string good = (kSamples / "Track-2024-03-15.VTD").string();

    struct Case {
        std::string args;
        std::string mention;
    } cases[] = {
        {"report " + Q(dir / "missing.VTD") + " " + Q(out), "missing.VTD"},
        {"report " + Q(dir / "short.VTD") + " " + Q(out), "too short"},
        {"stream " + Q(dir / "notvtd.VTD") + " " + Q(out), "not a record file"},
        {"report " + Q(dir / "damaged.VTD") + " " + Q(out), "damaged"},
        {"report " + Q(good) + " " + Q(dir / "no-folder/out.txt"), "no-folder"},
        {"stream " + Q(good) + " " + Q(dir / "no-folder/out.bin"), "no-folder"},
    };
    // The cases share out.txt, so a file left behind by one would fail the later ones as well.
    for (const Case& c : cases) {
        const VtdRun run = Vtd(dir, c.args);
        EXPECT_EQ(run.status, 1) << c.args;
        EXPECT_NE(run.err.find(c.mention), std::string::npos) << run.err;
        // One newline means one line of message, without the usage text after it.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_FALSE(std::filesystem::exists(out)) << c.args;
    }

    // An existing output survives a failed run untouched.
    test::WriteBytes(out, {'o', 'l', 'd'});
    // A tool that emptied its output before it had read the whole input would lose "old" here.
    EXPECT_EQ(Vtd(dir, "report " + Q(dir / "damaged.VTD") + " " + Q(out)).status, 1);
    EXPECT_EQ(ReadText(out), "old");
}

TEST(Vtd, UsageErrorsExitTwo)
{
    TempDir dir;
    // Too few or too many arguments, an unknown command and an unknown option all count as usage
    // errors. a.VTD does not exist, yet the status is 2 and not 1, so the arguments are checked
    // before a file is opened.
    for (const char* args : {"", "report", "report a.VTD", "stream a b c", "frobnicate a b", "--nonsense"}) {
        const VtdRun run = Vtd(dir, args);
        EXPECT_EQ(run.status, 2) << args;
        EXPECT_NE(run.err.find("usage: vtd"), std::string::npos) << args;
    }
    // Help that was asked for goes to standard output with status 0, while the usage text of an
    // error is looked for in run.err.
    EXPECT_EQ(Vtd(dir, "--help > " + Q(dir / "help.txt")).status, 0);
    EXPECT_NE(ReadText(dir / "help.txt").find("vtd report IN.VTD OUT.txt"), std::string::npos);
}

// The committed samples are what the generator makes, and the stream is
// the samples as a timer would send them.
TEST(Samples, AreMadeByTheProjectsOwnGenerator)
{
    TempDir dir;
    const std::string command = std::string("\"") + MAKE_SAMPLES_PATH + "\" " + Q(dir.Path().string());
    ASSERT_EQ(Shell(command), 0);
    for (const char* name : {"Track-2024-03-15.VTD", "Road-2024-03-22.VTD", "timer.bin"})
        EXPECT_EQ(ReadBytes(dir / name), ReadBytes(kSamples / name)) << name;

    std::vector<std::string> warnings;
    // No warnings means that the stream holds the samples whole, with nothing left out.
    EXPECT_EQ(EncodeStream(AllSampleRuns(), warnings), ReadBytes(kSamples / "timer.bin"));
    EXPECT_TRUE(warnings.empty());
}

}  // namespace
}  // namespace vt
