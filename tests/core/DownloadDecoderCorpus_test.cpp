// The decoder fuzzer's check without libFuzzer: every seed decodes alike in
// its report sizes and passes and delivered whole, and ends as its name says.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "TestSupport.h"
#include "fuzz/DecoderComparison.h"

namespace vt {
namespace {

using fuzz::DecoderOutcome;
using namespace vt::test;

DecoderOutcome ExpectedOutcome(const std::string& name)
{
    static const std::map<std::string, DecoderOutcome> byKind = {
        {"clean", DecoderOutcome::Finished},    {"cut", DecoderOutcome::Finished},
        {"pause", DecoderOutcome::Finished},    {"overflow", DecoderOutcome::Finished},
        {"opened", DecoderOutcome::Finished},   {"empty", DecoderOutcome::Finished},
        {"badtype", DecoderOutcome::Corrupted}, {"orphan", DecoderOutcome::Corrupted},
        {"full", DecoderOutcome::BufferFull},   {"pulled", DecoderOutcome::PulledOut},
    };
    const auto kind = byKind.find(name.substr(0, name.find('-')));
    EXPECT_NE(kind, byKind.end()) << name;
    return kind != byKind.end() ? kind->second : DecoderOutcome::Finished;
}

TEST(DownloadDecoderCorpus, EverySeedDecodesAlikeInPiecesAndWholeAndEndsAsItsNameSays)
{
    const auto dir = std::filesystem::path(VT_SOURCE_DIR) / "fuzz" / "corpus" / "download_decoder";
    int seen = 0;
    for (const auto& file : std::filesystem::directory_iterator(dir)) {
        const std::string name = file.path().filename().string();
        SCOPED_TRACE(name);
        const std::vector<std::uint8_t> bytes = ReadBytes(file.path());
        const fuzz::DecoderComparison c = fuzz::CompareDecoding(bytes.data(), bytes.size());
        ASSERT_TRUE(c.ran);
        EXPECT_EQ(c.disagreement, "");
        EXPECT_EQ(c.pieces.outcome, ExpectedOutcome(name));
        if (name.rfind("clean", 0) == 0) {
            EXPECT_GT(c.pieces.records.Count(), 0u);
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
    auto cat = [](std::initializer_list<std::vector<std::uint8_t>> parts) {
        std::vector<std::uint8_t> all;
        for (const auto& p : parts)
            all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    const struct {
        const char* what;
        std::vector<std::uint8_t> input;  // flags, failing append, sizes, lengths, stream
        std::size_t dropped;
        DecoderOutcome outcome;
        std::size_t records, lastEntries;
    } cases[] = {
        // 7 bytes, then two empty answers: the first ends the pass, the
        // second finds the two bytes of the lap held and drops them.
        {"pause inside a unit", cat({{0x03, 0, 7, 0, 0, 126, 0}, header, {0x01, 0x10}, lap}), 2,
         DecoderOutcome::Finished, 1, 1},
        {"pause between units", cat({{0x03, 0, 5, 0, 0, 126, 0}, header, lap}), 0, DecoderOutcome::Finished, 1, 1},
        // One 7-byte report a pass: the pass ends inside a unit but the
        // next one starts with data, so nothing is lost.
        {"passes ending inside units", cat({{0x00, 0, 7, 1}, header, lap, lap}), 0, DecoderOutcome::Finished, 1, 2},
        {"entry joining an opened record", cat({{0x40, 0, 126, 0}, lap, header}), 0, DecoderOutcome::Finished, 2, 0},
        // The request after the last byte fails while the pass still reads:
        // the whole units it brought are decoded all the same.
        {"pulled out in a pass", cat({{0x80, 0, 7, 0}, header, lap, {0x01, 0x10}}), 0, DecoderOutcome::PulledOut, 1,
         1},
        {"second append failing", cat({{0x00, 2, 3, 0}, header, lap, lap}), 0, DecoderOutcome::BufferFull, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fuzz::DecoderInput input;
        ASSERT_TRUE(fuzz::ParseDecoderInput(c.input.data(), c.input.size(), input));
        const fuzz::DecoderComparison result = fuzz::CompareDecoding(c.input.data(), c.input.size());
        EXPECT_EQ(result.disagreement, "");
        EXPECT_EQ(result.pieces.kept.size(), input.stream.size() - c.dropped);
        EXPECT_EQ(result.pieces.outcome, c.outcome);
        ASSERT_EQ(result.pieces.records.Count(), c.records);
        EXPECT_EQ(result.pieces.records.Records().back().entries.size(), c.lastEntries);
    }
}

}  // namespace
}  // namespace vt
