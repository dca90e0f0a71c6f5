// The decoder fuzzer's check without libFuzzer: every seed decodes alike in
// its reports, batches and slices and delivered whole, and ends as its name
// says.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "TestSupport.h"
#include "fuzz/DecoderComparison.h"

namespace vt {
namespace {

using namespace vt::test;

DownloadOutcome ExpectedOutcome(const std::string& kind)
{
    static const std::map<std::string, DownloadOutcome> byKind = {
        {"clean", DownloadOutcome::Finished},    {"cut", DownloadOutcome::Finished},
        {"pause", DownloadOutcome::Finished},    {"long", DownloadOutcome::Finished},
        {"opened", DownloadOutcome::Finished},   {"empty", DownloadOutcome::Finished},
        {"badtype", DownloadOutcome::Corrupted}, {"orphan", DownloadOutcome::Corrupted},
        {"full", DownloadOutcome::BufferFull},   {"pulled", DownloadOutcome::ReadFailed},
    };
    const auto found = byKind.find(kind);
    EXPECT_NE(found, byKind.end()) << kind;
    return found != byKind.end() ? found->second : DownloadOutcome::Finished;
}

TEST(DownloadDecoderCorpus, EverySeedDecodesAlikeInPiecesAndWholeAndEndsAsItsNameSays)
{
    const auto dir = std::filesystem::path(VT_SOURCE_DIR) / "fuzz" / "corpus" / "download_decoder";
    int seen = 0;
    for (const auto& file : std::filesystem::directory_iterator(dir)) {
        const std::string name = file.path().filename().string();
        const std::string kind = name.substr(0, name.find('-'));
        SCOPED_TRACE(name);
        const std::vector<std::uint8_t> bytes = ReadBytes(file.path());
        fuzz::DecoderInput input;
        ASSERT_TRUE(fuzz::ParseDecoderInput(bytes.data(), bytes.size(), input));
        const fuzz::DecoderComparison c = fuzz::CompareDecoding(bytes.data(), bytes.size());
        ASSERT_TRUE(c.ran);
        EXPECT_EQ(c.disagreement, "");
        EXPECT_EQ(c.pieces.outcome, ExpectedOutcome(kind));
        // A clean download loses nothing however it is cut; a pause seed
        // has the timer answer empty inside a unit.
        if (kind == "clean") {
            EXPECT_GT(c.pieces.records.Count(), 0u);
            EXPECT_EQ(c.pieces.kept.size(), input.stream.size());
        }
        if (kind == "pause") {
            EXPECT_LT(c.pieces.kept.size(), input.stream.size());
        }
        ++seen;
    }
    EXPECT_GT(seen, 0);
}

// The comparison has to know what a pause costs: were it wrong, the fuzzer
// would either cry wolf or excuse a decoder that loses bytes.
TEST(DownloadDecoderCorpus, WhatThePiecesKeepFollowsThePauses)
{
    const auto header = Units({{0x00, 0x50, 0x03, 0x21, 0x00}});
    const auto lap = Units({{0x01, 0x10, 0x20, 0x30, 0x10}});
    const auto bad = Units({{0x0B, 0x00, 0x00, 0x00, 0x00}});
    const std::vector<std::uint8_t> twoBytesOfALap = {0x01, 0x10};
    auto laps = [&](int n) {
        std::vector<std::uint8_t> all;
        for (int i = 0; i < n; ++i)
            all.insert(all.end(), lap.begin(), lap.end());
        return all;
    };
    auto cat = [](std::initializer_list<std::vector<std::uint8_t>> parts) {
        std::vector<std::uint8_t> all;
        for (const auto& p : parts)
            all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    // Flags, failing append, slicing; then sizes, bursts, batches, limits.
    const std::uint8_t kOpened = 0x40, kPulled = 0x80, kEvery = 255;
    const struct {
        const char* what;
        std::vector<std::uint8_t> input;
        std::size_t kept;
        DownloadOutcome outcome;
        std::size_t records, lastEntries;
    } cases[] = {
        // 7 bytes, then two empty answers: the two bytes of the lap are
        // gone, and the next byte starts a unit.
        {"pause inside a unit", cat({{0x03, 0, 0x00, 7, 0, 0, 126, 0, kEvery, 0}, header, twoBytesOfALap, lap}), 10,
         DownloadOutcome::Finished, 1, 1},
        {"pause between units", cat({{0x03, 0, 0x00, 5, 0, 0, 126, 0, kEvery, 0}, header, lap}), 10,
         DownloadOutcome::Finished, 1, 1},
        // One empty answer between two reports is no pause: the unit goes
        // on in the next report.
        {"one empty answer inside a unit", cat({{0x02, 0, 0x00, 7, 0, 126, 0, kEvery, 0}, header, twoBytesOfALap, lap}),
         12, DownloadOutcome::Finished, 1, 1},
        // The timer falls silent inside a unit: it is held, never seen.
        {"trailing bytes at the end", cat({{0x00, 0, 0x00, 126, 0, kEvery, 0}, header, lap, twoBytesOfALap}), 12,
         DownloadOutcome::Finished, 1, 1},
        // A read of 126 bytes ends inside the 26th unit; the next read is
        // one empty answer (no batch), the batch after holds only the second
        // one, which cuts the unit, and the one after that the rest.
        {"pause opening a batch", cat({{0x02, 0, 0x00, 126, 0, 0, 0, 1, 3}, header, laps(24), {0x01}, lap, lap}), 135,
         DownloadOutcome::Finished, 1, 26},
        // Full reads in batches of one: each batch ends inside a unit,
        // each call decodes one; no byte is lost.
        {"batches ending inside units", cat({{0x00, 0, 0x00, 126, 0, 1, 1}, header, laps(30)}), 155,
         DownloadOutcome::Finished, 1, 30},
        {"entry joining an opened record", cat({{kOpened, 0, 0x00, 126, 0, kEvery, 0}, lap, header}), 10,
         DownloadOutcome::Finished, 2, 0},
        // No empty answer before the failed request: the unit begun stays
        // held, not dropped.
        {"pulled out with a unit held", cat({{kPulled, 0, 0x00, 7, 0, kEvery, 0}, header, lap, twoBytesOfALap}), 12,
         DownloadOutcome::ReadFailed, 1, 1},
        // What counts ends with the failing unit.
        {"second append failing", cat({{0x00, 2, 0x00, 3, 0, kEvery, 0}, header, lap, lap}), 10,
         DownloadOutcome::BufferFull, 1, 0},
        {"damage in a slice of one unit", cat({{0x00, 0, 0x00, 126, 0, 1, 1}, header, bad, lap}), 10,
         DownloadOutcome::Corrupted, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fuzz::DecoderInput input;
        ASSERT_TRUE(fuzz::ParseDecoderInput(c.input.data(), c.input.size(), input));
        const fuzz::DecoderComparison result = fuzz::CompareDecoding(c.input.data(), c.input.size());
        EXPECT_EQ(result.disagreement, "");
        EXPECT_EQ(result.pieces.kept.size(), c.kept);
        EXPECT_EQ(result.pieces.outcome, c.outcome);
        ASSERT_EQ(result.pieces.records.Count(), c.records);
        EXPECT_EQ(result.pieces.records.Records().back().entries.size(), c.lastEntries);
    }
}

}  // namespace
}  // namespace vt
