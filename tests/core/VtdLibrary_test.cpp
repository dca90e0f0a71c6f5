// vtd library: the library's rows on standard output, as the window shows
// them, with the same filter; the count and the files skipped on stderr.
#include <gtest/gtest.h>

#include <filesystem>

#include "TestSupport.h"
#include "VtdRun.h"

namespace vt::test {
namespace {

namespace fs = std::filesystem;

// Standard error as lines ending in "\n": on Windows it is text, "\r\n".
VtdRun Lines(VtdRun run)
{
    std::erase(run.err, '\r');
    return run;
}

// The samples' five runs, in a library of two folders, one inside the
// other, with a copy of one sample and a damaged file beside them.
struct Library {
    TempDir dir;
    std::string folder = dir / "Library";
    Library()
    {
        fs::create_directories(fs::path(folder) / "2024");
        fs::copy_file(kSamples / "Track-2024-03-15.VTD", fs::path(folder) / "Track-2024-03-15.VTD");
        fs::copy_file(kSamples / "Road-2024-03-22.VTD", fs::path(folder) / "Road-2024-03-22.VTD");
        fs::copy_file(kSamples / "Road-2024-03-22.VTD", fs::path(folder) / "2024" / "Road copy.VTD");
        WriteBytes(fs::path(folder) / "broken.VTD", {1, 2, 3});
    }
    // A file's path as vtd writes it, in the system's spelling.
    std::string In(const fs::path& inside) const { return TempDir::Utf8(fs::path(folder) / inside); }
    VtdRun Run(const std::string& args, const std::string& out)
    {
        return Lines(Vtd(dir, "library --folder " + Q(folder) + " --folder " + Q(In("2024")) + " " + args + " > " +
                                  Q(out)));
    }
};

TEST(VtdLibrary, PrintsEveryRunOnceNewestFirstAsTheWindowShowsIt)
{
    Library library;
    const std::string out = library.dir / "rows.txt";
    const VtdRun run = library.Run("", out);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadText(out),
              "05/4/24\tMCH-002\t3\t0:09'51.92\t0:03'16.40\t18.25\tRoad copy.VTD and 1 more\n"
              "22/3/24\tMSP-001\t18\t1:00'47.25\t0:03'16.50\t17.77\tRoad copy.VTD and 1 more\n"
              "16/3/24\tMCH-003\t12\t0:15'34.45\t0:01'15.01\t18.49\tTrack-2024-03-15.VTD\n"
              "15/3/24\tMCH-001\t6\t0:06'52.22\t0:01'07.02\t20.96\tTrack-2024-03-15.VTD\n"
              "15/3/24\tMSP-002\t8\t0:04'03.89\t0:00'29.89\t\tTrack-2024-03-15.VTD\n");
    EXPECT_EQ(run.err, "vtd: 5 runs\nvtd: 1 file skipped:\n  " + library.In("broken.VTD") + ": not a record file\n");
}

TEST(VtdLibrary, MatchKeepsTheRunsEveryWordFindsAndCsvWritesTheRunsCsvWithTheFile)
{
    Library library;
    const std::string out = library.dir / "rows.csv";
    const VtdRun run = library.Run("--match \"msp 3/24\" --csv", out);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadText(out),
              "Record,Date,Day,Athlete,Event,Laps,Stop Time,Average Time,Fastest Time,Average Speed,Fastest Speed,"
              "Note,File\r\n"
              "MSP-001,22/3/24,2024-03-22,,,18,3647.25,202.62,196.50,17.77,18.32,," +
                  library.In(fs::path("2024") / "Road copy.VTD") + "\r\n"
                  "MSP-002,15/3/24,2024-03-15,,,8,243.89,30.48,29.89,,,," +
                  library.In("Track-2024-03-15.VTD") + "\r\n");
    EXPECT_EQ(run.err.substr(0, run.err.find('\n')), "vtd: 2 of 5 runs");

    const VtdRun none = library.Run("--match \"nothing like it\"", out);
    EXPECT_EQ(none.status, 0) << none.err;
    EXPECT_EQ(ReadText(out), "");
    EXPECT_EQ(none.err.substr(0, none.err.find('\n')), "vtd: 0 of 5 runs");
}

TEST(VtdLibrary, UsageErrorsSayWhatIsWrong)
{
    TempDir dir;
    const struct {
        const char* args;
        const char* problem;
    } cases[] = {
        {"library --folder", "vtd: --folder needs a value"},
        {"library --match", "vtd: --match needs a value"},
        {"library --match a --match b", "vtd: --match given twice"},
        {"library --csv --csv", "vtd: --csv given twice"},
        {"library --runs", "vtd: unknown option '--runs'"},
        {"library extra", "vtd: unexpected argument 'extra'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const VtdRun run = Lines(Vtd(dir, c.args));
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err.substr(0, run.err.find('\n')), c.problem);
    }
}

}  // namespace
}  // namespace vt::test
