// `vtd chart` run as a process, as scripts use it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "TestSupport.h"
#include "VtdRun.h"
#include "data/LapChart.h"
#include "data/RecordFile.h"

namespace vt {
namespace {

using namespace vt::test;

// The height attribute of every <rect class="lap"> (or of `kind`), in
// document order.
std::vector<double> LapRectHeights(const std::string& svg, const std::string& kind = "lap")
{
    std::vector<double> heights;
    // The quote right after `kind` closes the attribute, so "lap" matches class="lap" but not
    // class="lap compare". That is what keeps the two series of a comparison chart apart.
    const std::string start = "<rect class=\"" + kind + "\"";
    for (auto at = svg.find(start); at != std::string::npos; at = svg.find(start, at + 1)) {
        const auto end = svg.find('>', at);
        const auto h = svg.find(" height=\"", at);
        // A height found past the closing ">" belongs to a later element, so h > end counts as
        // missing too. The failure is recorded without stopping the test, and the caller receives
        // the heights gathered so far.
        if (end == std::string::npos || h == std::string::npos || h > end) {
            ADD_FAILURE() << "a lap rect without a height";
            break;
        }
        // 9 is the length of the searched text: a space, "height", "=" and the opening quote.
        // strtod stops by itself at the closing quote.
        heights.push_back(std::strtod(svg.c_str() + h + 9, nullptr));
    }
    return heights;
}

TEST(VtdChart, DrawsARectPerLapWithHeightsFollowingTheLapTimes)
{
    TempDir dir;
    for (const char* name : {"Track-2024-03-15.VTD", "Road-2024-03-22.VTD"}) {
        const std::string in = (kSamples / name).string();
        RecordList records;
        std::string message;
        ASSERT_TRUE(LoadRecordFile(in, records, message)) << message;
        for (std::size_t r = 0; r < records.Count(); ++r) {
            SCOPED_TRACE(std::string(name) + " record " + std::to_string(r + 1));
            std::vector<double> times;
            for (const LapEntry& e : records.At(r).entries)
                if (Kind(e) == EntryKind::LapTime)
                    times.push_back(double(TimeHundredths(e)));
            // The heights are divided by the first lap's, so a record needs at least one further
            // lap to prove anything; three give two ratios.
            ASSERT_GE(times.size(), 3u);

            const std::string out = dir / "chart.svg";
            // The command line numbers records from 1 while At() counts from 0, hence r + 1.
            const VtdRun run = Vtd(dir, "chart " + Q(in) + " " + std::to_string(r + 1) + " " + Q(out));
            ASSERT_EQ(run.status, 0) << run.err;
            const std::string svg = ReadText(out);
            // rfind with position 0 can match only at the very start, so nothing may precede the
            // XML declaration.
            EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
            EXPECT_NE(svg.find(ListedRecordName(records.At(r).header, r + 1) + "  " + DateText(records.At(r).header)),
                      std::string::npos);
            const std::vector<double> heights = LapRectHeights(svg);
            // This must stop the test on a mismatch, because the loop below indexes both vectors
            // by the same i.
            ASSERT_EQ(heights.size(), times.size());
            // Ratios make the check independent of the chart's size in drawing units: laps of 2000
            // and 3000 hundredths must give heights in the ratio 1.5, whatever they measure. Lap 0
            // is the divisor, so the loop starts at 1.
            for (std::size_t i = 1; i < times.size(); ++i)
                EXPECT_NEAR(heights[i] / heights[0], times[i] / times[0], 1e-4) << "lap " << i + 1;
        }
    }
}

TEST(VtdChart, BadRecordNumbersAreUsageErrors)
{
    TempDir dir;
    const std::string in = (kSamples / "Road-2024-03-22.VTD").string(), out = dir / "chart.svg";
    const struct {
        const char* index;
        const char* mention;
    } cases[] = {
        {"0", "bad record number \"0\""},
        {"-1", "bad record number \"-1\""},
        {"1x", "bad record number \"1x\""},
        {"99999999999999999999", "bad record number"},
        {"3", "no record 3: \"" },  // the file holds two
    };
    for (const auto& c : cases) {
        const VtdRun run = Vtd(dir, "chart " + Q(in) + " " + c.index + " " + Q(out));
        EXPECT_EQ(run.status, 2) << c.index;
        EXPECT_NE(run.err.find(c.mention), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("usage: vtd"), std::string::npos) << run.err;
        // `out` is shared by all the cases, so a chart written by one of them would also fail
        // those after it.
        EXPECT_FALSE(std::filesystem::exists(out)) << c.index;
    }
    // A file that cannot be read fails as for the other commands.
    const VtdRun missing = Vtd(dir, "chart " + Q(dir / "missing.VTD") + " 1 " + Q(out));
    // Status 1 is for a file that fails, status 2 for a command line that is wrong.
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("missing.VTD"), std::string::npos) << missing.err;
    // The output path is left out here.
    EXPECT_EQ(Vtd(dir, "chart " + Q(in) + " 1").status, 2);
    EXPECT_EQ(Vtd(dir, "--help > " + Q(dir / "help.txt")).status, 0);
    EXPECT_NE(ReadText(dir / "help.txt").find("vtd chart IN.VTD INDEX OUT.svg"), std::string::npos);
}

// Lap times in hundredths, in entry order and without the entries of other kinds, so index i lines
// up with the i-th rect of the series.
std::vector<double> LapTimes(const TimingRecord& record)
{
    std::vector<double> times;
    for (const LapEntry& e : record.entries)
        if (Kind(e) == EntryKind::LapTime)
            times.push_back(double(TimeHundredths(e)));
    return times;
}

TEST(VtdChart, CompareDrawsTheOtherRunAsASecondSeriesOnTheSameScale)
{
    TempDir dir;
    const std::string track = (kSamples / "Track-2024-03-15.VTD").string(),
                      road = (kSamples / "Road-2024-03-22.VTD").string(), out = dir / "chart.svg";
    RecordList tracks, roads;
    std::string message;
    ASSERT_TRUE(LoadRecordFile(track, tracks, message)) << message;
    ASSERT_TRUE(LoadRecordFile(road, roads, message)) << message;
    const struct {
        // Either a record number alone, taken from the charted file ("3" is tracks.At(2)), or a
        // path, a colon and a number for a record of another file.
        std::string compare;
        // A reference, so both record lists must stay alive and unchanged while the cases are in
        // use.
        const TimingRecord& compared;
        const char* name;
    } cases[] = {
        {"3", tracks.At(2), "MCH-003 16/3/24"},
        {road + ":2", roads.At(1), "MCH-002 05/4/24"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.compare);
        const VtdRun run = Vtd(dir, "chart " + Q(track) + " 1 " + Q(out) + " --compare " + Q(c.compare));
        ASSERT_EQ(run.status, 0) << run.err;
        const std::string svg = ReadText(out);
        EXPECT_NE(svg.find("<title>MCH-001 15/3/24 vs " + std::string(c.name) + "</title>"), std::string::npos);
        // Every height against the first of the record's laps: one scale.
        const std::vector<double> own = LapTimes(tracks.At(0)), other = LapTimes(c.compared);
        const std::vector<double> ownHeights = LapRectHeights(svg), otherHeights = LapRectHeights(svg, "lap compare");
        ASSERT_EQ(ownHeights.size(), own.size());
        ASSERT_EQ(otherHeights.size(), other.size());
        for (std::size_t i = 0; i < own.size(); ++i)
            EXPECT_NEAR(ownHeights[i] / ownHeights[0], own[i] / own[0], 1e-4) << "lap " << i + 1;
        // Dividing by the charted run's first lap, not the compared run's own, is what catches a
        // series scaled by itself. With first laps of 2000 and 3000 hundredths, the compared one
        // must stand 1.5 times as high, so index 0 counts here.
        for (std::size_t i = 0; i < other.size(); ++i)
            EXPECT_NEAR(otherHeights[i] / ownHeights[0], other[i] / own[0], 1e-4) << "compared lap " << i + 1;
        EXPECT_NE(svg.find("<text class=\"difference\""), std::string::npos);
    }

    // A bad index is a usage error, a file that cannot be read fails.
    const struct {
        std::string compare;
        int status;
        const char* mention;
    } bad[] = {
        {"0", 2, "bad record number \"0\""},
        {"4", 2, "no record 4"},
        {road + ":3", 2, "no record 3"},
        {road + ":x", 2, "bad record number \"x\""},
        {(dir / "missing.VTD") + ":1", 1, "missing.VTD"},
    };
    for (const auto& b : bad) {
        // The earlier cases have already written `out`, so a name of its own is needed to show
        // that a failed run leaves no file.
        const VtdRun run = Vtd(dir, "chart " + Q(track) + " 1 " + Q(out + ".bad") + " --compare " + Q(b.compare));
        EXPECT_EQ(run.status, b.status) << b.compare;
        EXPECT_NE(run.err.find(b.mention), std::string::npos) << run.err;
        EXPECT_FALSE(std::filesystem::exists(out + ".bad")) << b.compare;
    }
    // First --compare without its value, then an option that does not exist.
    EXPECT_EQ(Vtd(dir, "chart " + Q(track) + " 1 " + Q(out) + " --compare").status, 2);
    EXPECT_EQ(Vtd(dir, "chart " + Q(track) + " 1 " + Q(out) + " --versus 2").status, 2);
}

}  // namespace
}  // namespace vt
