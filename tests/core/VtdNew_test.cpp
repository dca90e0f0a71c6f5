// vtd new: the runs of a file that the record folder does not hold yet.
#include <gtest/gtest.h>

#include <filesystem>

#include "TestSupport.h"
#include "VtdRun.h"
#include "data/RecordFile.h"

namespace vt {
namespace {

using namespace vt::test;

// The runs of a sample file, read by the core.
RecordList Sample(const char* name)
{
    RecordList runs;
    std::string message;
    EXPECT_TRUE(LoadRecordFile((kSamples / name).string(), runs, message)) << message;
    return runs;
}

TEST(VtdNew, WritesOnlyTheRunsNoFileOfTheFolderHolds)
{
    TempDir dir;
    std::filesystem::create_directories(dir.Path() / "folder" / "March");
    // What a second download of the timer brings: every run of both samples.
    const std::string in = dir / "download.VTD";
    std::string message;
    ASSERT_TRUE(SaveRecordFile(in, AllSampleRuns(), message)) << message;
    // The folder holds the track session, in a subfolder, and a file that is
    // no record file.
    std::filesystem::copy_file(kSamples / "Track-2024-03-15.VTD", dir.Path() / "folder" / "March" / "Track.vtd");
    WriteBytes(dir.Path() / "folder" / "broken.VTD", {1, 2, 3});
    const std::string out = dir / "new.VTD";

    const VtdRun run = Vtd(dir, "new " + Q(in) + " " + Q(dir / "folder") + " " + Q(out));
    EXPECT_EQ(run.status, 0) << run.err;
    // The road session alone, byte for byte as if saved by itself.
    EXPECT_EQ(ReadBytes(out), RecordFileBytes(Sample("Road-2024-03-22.VTD")));
    const std::size_t all = AllSampleRuns().Count(), road = Sample("Road-2024-03-22.VTD").Count();
    EXPECT_NE(run.err.find(std::to_string(road) + " of " + std::to_string(all) + " runs are new"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("1 file skipped: 1 not a record file"), std::string::npos) << run.err;

    // Nothing new: an output without runs, and still success.
    std::filesystem::copy_file(kSamples / "Road-2024-03-22.VTD", dir.Path() / "folder" / "Road.VTD");
    const VtdRun again = Vtd(dir, "new " + Q(in) + " " + Q(dir / "folder") + " " + Q(out));
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(ReadBytes(out), RecordFileBytes(RecordList()));
    EXPECT_NE(again.err.find("0 of " + std::to_string(all) + " runs are new"), std::string::npos) << again.err;

    // A folder that does not exist holds nothing: every run is new.
    const VtdRun none = Vtd(dir, "new " + Q(in) + " " + Q(dir / "no such folder") + " " + Q(out));
    EXPECT_EQ(none.status, 0) << none.err;
    EXPECT_EQ(ReadBytes(out), ReadBytes(in));
}

TEST(VtdNew, AnInputThatCannotBeReadOrAnOutputThatCannotBeWrittenExitsOne)
{
    TempDir dir;
    const std::string good = (kSamples / "Track-2024-03-15.VTD").string();
    EXPECT_EQ(Vtd(dir, "new " + Q(dir / "missing.VTD") + " " + Q(dir / "f") + " " + Q(dir / "out.VTD")).status, 1);
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "out.VTD"));
    const VtdRun run = Vtd(dir, "new " + Q(good) + " " + Q(dir / "f") + " " + Q(dir / "no-folder/out.VTD"));
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("no-folder"), std::string::npos) << run.err;
    EXPECT_EQ(Vtd(dir, "new " + Q(good)).status, 2) << "OUT is missing";
}

}  // namespace
}  // namespace vt
