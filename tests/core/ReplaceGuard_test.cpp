// What a save that replaces a record file would lose, and the refusals of
// vtd where it replaces one.
#include <gtest/gtest.h>

#include <filesystem>

#include "TestSupport.h"
#include "VtdRun.h"
#include "data/FileSystem.h"
#include "data/LibraryModel.h"
#include "data/RecordFile.h"
#include "data/ReplaceGuard.h"
#include "data/SavedRunChecker.h"
#include "data/SavedRuns.h"

namespace vt {
namespace {

using namespace vt::test;
namespace fs = std::filesystem;

// Run number `n`; byte 5 of its entry as given.
TimingRecord SampleRun(std::uint8_t n, std::uint8_t byte5 = 0)
{
    return Record(Header(0x00, 0x51, 0x03, n, 0x21), {Entry(0x01, n, 2, 3, 4, byte5)});
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(ReplaceGuard, TheRunsDroppedAreThoseTheNewContentsLackLeavingAsideTheDeletedOnes)
{
    struct Case {
        const char* what;
        RecordList replaced, contents, deleted, dropped;
    } cases[] = {
        {"a superset drops nothing", List({SampleRun(1), SampleRun(2)}), List({SampleRun(2), SampleRun(3), SampleRun(1)}), {}, {}},
        {"a run lacking is dropped", List({SampleRun(1), SampleRun(2), SampleRun(3)}), List({SampleRun(2)}), {}, List({SampleRun(1), SampleRun(3)})},
        {"deleted on purpose is no loss", List({SampleRun(1), SampleRun(2)}), List({SampleRun(2)}), List({SampleRun(1)}), {}},
        {"a run the file holds twice is one loss", List({SampleRun(1), SampleRun(1)}), {}, {}, List({SampleRun(1)})},
        // The same run by the same-run rule: byte 5 is left aside.
        {"byte 5 makes no other run", List({SampleRun(1, 0x00)}), List({SampleRun(1, 0x7F)}), {}, {}},
        {"nothing replaced, nothing lost", {}, List({SampleRun(1)}), {}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RunsDroppedBy(c.replaced, c.contents, c.deleted), c.dropped) << c.what;
}

TEST(ReplaceGuard, ARunIsHeldOnlyByTheFileWhenNoOtherFileUnderAnyNameHoldsIt)
{
    TempDir dir;
    const std::string file = dir / "file.VTD", other = dir / "other.VTD";
    WriteBytes(file, RecordFileBytes(List({SampleRun(1), SampleRun(2), SampleRun(3)})));
    WriteBytes(other, RecordFileBytes(List({SampleRun(2)})));
    // Another spelling of the file is the file.
    const std::string link = (dir.Path() / "." / "file.VTD").string();
    const RecordList runs = List({SampleRun(1), SampleRun(2), SampleRun(3)});
    const std::vector<std::vector<std::string>> holding = {{file, link}, {file, other}, {}};
    EXPECT_EQ(RunsHeldOnlyBy(file, runs, holding), List({SampleRun(1), SampleRun(3)}));
    EXPECT_EQ(RunsHeldOnlyBy(link, runs, holding), List({SampleRun(1), SampleRun(3)}));
    EXPECT_EQ(RunsHeldOnlyBy("", runs, holding), List({SampleRun(3)})) << "no file of its own: every holder counts";
    EXPECT_EQ(OnlyHolderText("a.VTD", 1), "a.VTD holds 1 run that no other record file holds");
    EXPECT_EQ(OnlyHolderText("a.VTD", 5), "a.VTD holds 5 runs that no other record file holds");
}

TEST(ReplaceGuard, TheCheckerSaysWhichRunsAnotherFileHoldsFromTheFolderReadAgain)
{
    TempDir dir;
    const std::string file = dir / "file.VTD";
    fs::create_directory(dir.Path() / "sub");
    WriteBytes(file, RecordFileBytes(List({SampleRun(1), SampleRun(2)})));
    SavedRunChecker checker([] {});
    std::vector<bool> held;
    ASSERT_TRUE(checker.HeldElsewhere({dir.Path().string()}, file, List({SampleRun(1), SampleRun(2)}), std::chrono::seconds(10), held));
    EXPECT_EQ(held, (std::vector<bool>{false, false}));

    // A file written since is found: the folder is read again first.
    WriteBytes(dir.Path() / "sub" / "copy.vtd", RecordFileBytes(List({SampleRun(2)})));
    ASSERT_TRUE(checker.HeldElsewhere({dir.Path().string()}, file, List({SampleRun(1), SampleRun(2)}), std::chrono::seconds(10), held));
    EXPECT_EQ(held, (std::vector<bool>{false, true}));
}

// The save guard's candidates from the library's model: only a file other
// than the one replaced, holding the run now, keeps it.
TEST(ReplaceGuard, TheCheckerSaysWhichRunsAnotherFileHoldsOfTheModelsCandidates)
{
    TempDir dir;
    const std::string file = dir / "file.VTD", copy = dir / "copy.VTD", stale = dir / "stale.VTD";
    const RecordList runs = List({SampleRun(1), SampleRun(2)});
    LibraryModel model;
    for (const auto& [path, held] : {std::pair{file, runs}, {copy, List({SampleRun(2)})}, {stale, List({SampleRun(1)})}}) {
        WriteBytes(path, RecordFileBytes(held));
        model.SetFile(path, held);
    }
    // The file replaced under another name is still that file.
    std::error_code error;
    fs::create_symlink(fs::u8path(file), dir.Path() / "link.VTD", error);
    if (!error)
        model.SetFile(dir / "link.VTD", runs);
    // Changed since the model read it: it no longer keeps run 1.
    WriteBytes(stale, RecordFileBytes(List({SampleRun(3)})));

    SavedRunChecker checker([] {});
    std::vector<bool> held;
    ASSERT_TRUE(checker.HeldElsewhere(model.CandidatesOf(runs), file, runs, std::chrono::seconds(10), held));
    EXPECT_EQ(held, (std::vector<bool>{false, true}));
    ASSERT_TRUE(checker.HeldElsewhere(RunCandidates{}, file, runs, std::chrono::seconds(10), held));
    EXPECT_EQ(held, (std::vector<bool>{false, false})) << "no candidates, held nowhere else";
}

TEST(FreeFileName, TheFirstNameThatNamesNoFileOnceTheExtensionIsAdded)
{
    TempDir dir;
    const std::string base = dir / "MCH-0001-15324";
    EXPECT_EQ(FreeFileName(base, ".VTD"), base) << "nothing there yet";
    WriteBytes(base + ".VTD", {});
    EXPECT_EQ(FreeFileName(base, ".VTD"), base + "-2");
    WriteBytes(base + "-2.VTD", {});
    EXPECT_EQ(FreeFileName(base, ".VTD"), base + "-3");
    // A name with an extension keeps it after the number.
    WriteBytes(dir / "run.VTD", {});
    EXPECT_EQ(FreeFileName(dir / "run.VTD", ".VTD"), dir / "run-2.VTD");
    // A folder that claims every name ends the search.
    EXPECT_FALSE(FreeFileName(base, ".VTD", [](const std::string&) { return true; }).empty());
}

// Manual procedure: download the timer's runs into a file of the folder, then
// again with --new-only into the same file: the runs the file alone holds
// would be gone, so vtd refuses, keeps the download in a copy, and --force
// replaces it.
TEST(VtdReplaceGuard, DownloadAndNewRefuseToDropRunsNothingElseHolds)
{
    TempDir dir;
    fs::create_directory(dir.Path() / "folder");
    const std::string folder = dir / "folder", out = dir / "folder/today.VTD";
    const std::string bin = (kSamples / "timer.bin").string();
    const std::string download = "download " + Q(out) + " --device " + Q("sim:" + bin) + " --folder " + Q(folder);
    const VtdRun first = Vtd(dir, download);
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_TRUE(Has(first.err, "vtd: 5 runs: 0 already saved, 5 new")) << "the file written is no other file: "
                                                                        << first.err;
    const std::vector<std::uint8_t> five = ReadBytes(out);

    // Again into the same file: its runs are no reason to leave them out.
    const VtdRun again = Vtd(dir, download + " --new-only");
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(ReadBytes(out), five);

    // A timer that no longer holds the runs: refused, and the little that
    // arrived kept.
    WriteBytes(dir / "one.bin", Units({{0x00, 0x51, 0x03, 0x42, 0x00}}));
    const VtdRun refused =
        Vtd(dir, "download " + Q(out) + " --device " + Q("sim:" + (dir / "one.bin")) + " --folder " + Q(folder));
    EXPECT_EQ(refused.status, 1) << refused.err;
    EXPECT_TRUE(Has(refused.err, "vtd: \"" + out + "\" holds 5 runs that no other record file holds: it is left as "
                                                   "it was (--force replaces it). The records received are kept in \""))
        << refused.err;
    EXPECT_EQ(ReadBytes(out), five);
    const VtdRun forced = Vtd(dir, "download " + Q(out) + " --device " + Q("sim:" + (dir / "one.bin")) + " --folder " +
                                       Q(folder) + " --force");
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_EQ(ReadBytes(out).size(), 24u + 10u);

    // vtd new over a file whose runs neither the new runs, IN nor another
    // file holds; IN written over itself keeps what no other file holds.
    WriteBytes(out, five);
    const std::string in = dir / "in.VTD";
    WriteBytes(in, RecordFileBytes(List({SampleRun(9)})));
    const VtdRun overOut = Vtd(dir, "new " + Q(in) + " " + Q(folder) + " " + Q(out));
    EXPECT_EQ(overOut.status, 1) << overOut.err;
    EXPECT_TRUE(Has(overOut.err, "holds 5 runs that no other record file holds")) << overOut.err;
    EXPECT_EQ(ReadBytes(out), five);
    const VtdRun forcedNew = Vtd(dir, "new " + Q(in) + " " + Q(folder) + " " + Q(out) + " --force");
    EXPECT_EQ(forcedNew.status, 0) << forcedNew.err;
    EXPECT_EQ(ReadBytes(out), RecordFileBytes(List({SampleRun(9)})));

    WriteBytes(out, five);
    const VtdRun itself = Vtd(dir, "new " + Q(out) + " " + Q(folder) + " " + Q(out));
    EXPECT_EQ(itself.status, 0) << itself.err;
    EXPECT_EQ(ReadBytes(out), five) << "its runs are held by no other file: all of them stay";
}

}  // namespace
}  // namespace vt
