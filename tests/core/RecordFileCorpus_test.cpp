// The fuzzer's seed corpus run through the reader: each file's name says
// what the reader must make of it.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "TestSupport.h"
#include "data/RecordFile.h"

namespace vt {
namespace {

TEST(RecordFileCorpus, EverySeedGivesTheStatusItsNameSays)
{
    const std::map<std::string, LoadStatus> expected = {
        {"loaded", LoadStatus::Loaded},
        {"tooshort", LoadStatus::TooShort},
        {"notrecord", LoadStatus::NotRecordFile},
        {"damaged", LoadStatus::Damaged},
    };
    const auto dir = std::filesystem::path(VT_SOURCE_DIR) / "fuzz" / "corpus" / "record_file";
    int seen = 0;
    for (const auto& file : std::filesystem::directory_iterator(dir)) {
        const std::string name = file.path().filename().string();
        // The key is the part of the name before the first '-'; a name without one is looked up
        // whole. A new seed therefore needs one of the four prefixes, or the assertion below stops
        // the test.
        const auto status = expected.find(name.substr(0, name.find('-')));
        ASSERT_NE(status, expected.end()) << name;
        const std::vector<std::uint8_t> bytes = test::ReadBytes(file.path());

        // The list starts with one record, so a reader that clears or half fills it before turning
        // a file away is caught.
        const std::vector<TimingRecord> before = {TimingRecord{test::Header(9, 9, 9), {test::Entry(1)}}};
        std::vector<TimingRecord> records = before;
        EXPECT_EQ(ParseRecordFile(bytes.data(), bytes.size(), records), status->second) << name;

        // The same through the file reader the program uses.
        RecordList list;
        list.Assign(before);
        std::string message;
        EXPECT_EQ(LoadRecordFile(file.path().string(), list, message), status->second == LoadStatus::Loaded) << name;
        // After a successful parse, records holds the parsed content, so this compares the two
        // ways of reading with each other.
        if (status->second == LoadStatus::Loaded)
            EXPECT_EQ(list.Records(), records) << name;
        else
            EXPECT_EQ(list.Records(), before) << name;
        ++seen;
    }
    // Without this, an empty corpus folder would pass.
    EXPECT_GT(seen, 0);
}

}  // namespace
}  // namespace vt
