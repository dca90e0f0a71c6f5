/*
 * Checks a record list's trip to bytes and back, and how broken input is turned away. The list
 * becomes bytes through RecordFileBytes or SaveRecordFile, and comes back through ParseRecordFile
 * in memory, LoadRecordFile from disk, or a walk that hands its pieces to Gathered. Most
 * expectations build on ThreeRecords, whose file is 78 bytes long, and many damaged inputs are
 * made by patching or cutting good bytes at fixed offsets, so a change of layout moves those
 * offsets too. The failure tests compare both the reported result and the list or file that had to
 * stay as it was.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#ifdef __linux__
#include <sys/resource.h>

#include <csignal>
#endif

#include "TestSupport.h"
#include "data/FileSystem.h"
#include "data/RecordFile.h"

namespace vt {
namespace {

using namespace vt::test;

RecordList ThreeRecords()
{
    // Entry counts of 3, 0 and 1 put an empty record between two filled ones. The third record
    // sets the last byte of its header (0x33) and of its entry (0x99), so a reader or writer that
    // drops byte 5 fails the comparisons.
    return List({
        Record(Header(0x00, 0x51, 0x03, 0x42, 0x07),
               {Time(EntryKind::LapTime, 1, 0, 1, 2, 3), Time(EntryKind::SplitTime, 1, 0, 1, 2, 3),
                Speed(EntryKind::LapSpeed, 1234)}),
        Record(Header(0x09, 0x10, 0x0C, 0x00), {}),
        Record(Header(0x00, 0x20, 0x01, 0x52, 0, 0x33), {Entry(0x05, 1, 2, 3, 4, 0x99)}),
    });
}

// The records a walk through a file hands over, put back together.
class Gathered : public RecordVisitor {
public:
    std::vector<TimingRecord> records;
    std::size_t pieces = 0;
    // Opens a new record, to which the following Entries calls append. The reserve takes
    // entryCount as given: a walk that passed on a count of 0x80000000 before checking it would
    // ask for room for two thousand million entries here.
    void Record(const std::uint8_t* header, std::size_t entryCount) override
    {
        TimingRecord& r = records.emplace_back();
        std::memcpy(r.header.bytes.data(), header, 6);
        r.entries.reserve(entryCount);
    }
    // A record's entries may arrive over several calls, so they are added to the last record and
    // not assigned to it. This needs a Record call first, as back() on an empty vector is
    // undefined. The bytes are copied out with memcpy because the pointer into the walked bytes
    // need not be aligned for a LapEntry.
    void Entries(const std::uint8_t* entries, std::size_t count) override
    {
        ++pieces;
        for (std::size_t i = 0; i < count; ++i) {
            LapEntry entry;
            std::memcpy(&entry, entries + 6 * i, 6);
            records.back().entries.push_back(entry);
        }
    }
};

// Walks the bytes twice, from a temporary file into out and from memory into a visitor of its own,
// and expects one status from both. The file's status is returned for the caller to check.
LoadStatus Walk(const std::vector<std::uint8_t>& bytes, Gathered& out)
{
    std::FILE* file = std::tmpfile();
    EXPECT_NE(file, nullptr);
    // An empty vector may return a null data(), which fwrite is not to be given; the file then
    // simply stays empty.
    if (!bytes.empty())
        std::fwrite(bytes.data(), 1, bytes.size(), file);
    // Besides going back to the first byte, this is the repositioning C requires between writing a
    // stream and reading it.
    std::rewind(file);
    const LoadStatus status = WalkRecordFile(file, bytes.size(), out);
    std::fclose(file);
    // Held in memory, the same bytes walk the same.
    Gathered inMemory;
    EXPECT_EQ(WalkRecordBytes(bytes.data(), bytes.size(), inMemory), status);
    // After a failure the two walks may have handed over different amounts before stopping, so the
    // gathered records are compared only when the file loaded. The number of pieces is not
    // compared at all.
    if (status == LoadStatus::Loaded) {
        EXPECT_EQ(inMemory.records, out.records);
    }
    return status;
}

TEST(RecordFile, HeaderHoldsTheRecordCountAndEveryRecordAndEntryAddsItsBytes)
{
    const auto bytes = RecordFileBytes(ThreeRecords());
    const std::vector<std::uint8_t> header(bytes.begin(), bytes.begin() + 24);
    // The last four bytes are the record count, low byte first: 3, 0, 0, 0 for three records. The
    // entries are not counted here; each record's block carries its own count.
    const std::vector<std::uint8_t> expected = {0x10, 0x00, 0x00, 0x00, 0x00, 0x01, 0x56, 0x54,
                                                0x3A, 0x11, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
                                                0x08, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00};
    EXPECT_EQ(header, expected);
    // 24 + per record 10 + 6 per entry
    EXPECT_EQ(bytes.size(), 24u + (10 + 18) + 10 + (10 + 6));
}

TEST(RecordFile, ARecordIsItsEntryCountHeaderAndEntries)
{
    const auto bytes = RecordFileBytes(List({Record(Header(0x09, 1, 2, 3, 4, 5), {Entry(0x11, 6, 7, 8, 9, 10)})}));
    const std::vector<std::uint8_t> block(bytes.begin() + 24, bytes.end());
    // The block is 4 bytes of entry count, low byte first, then 6 header bytes and 6 bytes for the
    // one entry, 16 in all. Within the header and within the entry no two bytes are alike, so a
    // swapped pair shows.
    const std::vector<std::uint8_t> expected = {1, 0, 0, 0, 0x09, 1, 2, 3, 4, 5, 0x11, 6, 7, 8, 9, 10};
    EXPECT_EQ(block, expected);
}

TEST(RecordFile, RoundTripKeepsEveryByte)
{
    // Byte 5 of headers and entries, odd kinds and out-of-range digits all
    // come back as stored.
    RecordList records = ThreeRecords();
    // Assign replaces the three records copied above, so this list holds just the two odd ones.
    records.Assign({Record(Header(0x0F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF), {Entry(0xFB, 1, 2, 3, 4, 5)}),
                    Record(Header(0x00), {})});
    for (const RecordList& original : {ThreeRecords(), records, RecordList{}}) {
        const auto bytes = RecordFileBytes(original);
        std::vector<TimingRecord> loaded;
        ASSERT_EQ(ParseRecordFile(bytes.data(), bytes.size(), loaded), LoadStatus::Loaded);
        EXPECT_EQ(loaded, original.Records());
        // A walk hands over the same records, a long one in pieces.
        Gathered walked;
        ASSERT_EQ(Walk(bytes, walked), LoadStatus::Loaded);
        EXPECT_EQ(walked.records, loaded);
    }
    TimingRecord many = Record(Header(0x00, 1), {});
    many.entries.resize_for_overwrite(30000);
    // The index is spread over two bytes, which tells all 30,000 entries apart: entry 300 holds 44
    // and 1. A piece that is lost, repeated or out of order therefore changes the result.
    for (std::size_t i = 0; i < many.entries.size(); ++i)
        many.entries.data()[i] = Entry(0x01, std::uint8_t(i), std::uint8_t(i >> 8), 3, 4, 5);
    const RecordList large = List({Record(Header(0x00), {}), many});
    Gathered walked;
    ASSERT_EQ(Walk(RecordFileBytes(large), walked), LoadStatus::Loaded);
    EXPECT_EQ(walked.records, large.Records());
    // More than two calls means at least two for the long record, even if the empty record before
    // it gets a call of its own.
    EXPECT_GT(walked.pieces, 2u) << "180 kB of entries come in pieces of a buffer's size";
}

TEST(RecordFile, EmptyDocumentIsTwentyFourBytes)
{
    EXPECT_EQ(RecordFileBytes(RecordList{}).size(), 24u);
}

TEST(RecordFile, WordAtOffset12AcceptsZeroAndOne)
{
    auto bytes = RecordFileBytes(ThreeRecords());
    // Only the low byte of the word is patched; the other three stay 0 as saved, so the values
    // tried are 0, 1, 2 and 255.
    for (std::uint8_t word : {0, 1, 2, 0xFF}) {
        bytes[12] = word;
        std::vector<TimingRecord> loaded;
        const LoadStatus status = ParseRecordFile(bytes.data(), bytes.size(), loaded);
        EXPECT_EQ(status, word <= 1 ? LoadStatus::Loaded : LoadStatus::NotRecordFile) << int(word);
    }
}

TEST(RecordFile, TurnedAwayFilesLeaveTheListAlone)
{
    // The good file is 24 + 28 + 10 + 16 = 78 bytes: the first block starts at 24, the second at
    // 52 and the third at 62.
    const auto good = RecordFileBytes(ThreeRecords());
    auto patch = [&](std::size_t at, std::uint8_t value) {
        auto b = good;
        b[at] = value;
        return b;
    };
    auto truncated = [&](std::size_t size) { return std::vector<std::uint8_t>(good.begin(), good.begin() + std::ptrdiff_t(size)); };
    auto withRecordCount = [&](std::uint32_t r) {
        auto b = good;
        b[20] = std::uint8_t(r), b[21] = std::uint8_t(r >> 8), b[22] = std::uint8_t(r >> 16), b[23] = std::uint8_t(r >> 24);
        return b;
    };
    // The first block directly follows the 24-byte file header, so its entry count lies in bytes
    // 24 to 27, low byte first.
    auto withFirstEntryCount = [&](std::uint32_t n) {
        auto b = good;
        b[24] = std::uint8_t(n), b[25] = std::uint8_t(n >> 8), b[26] = std::uint8_t(n >> 16), b[27] = std::uint8_t(n >> 24);
        return b;
    };
    // The last two counts are chosen for 32-bit arithmetic. 0x80000000 * 6 wraps to 0 and
    // 0x2AAAAAAB * 6 wraps to 2, so a size check done in 32 bits would find room for them. With a
    // record count of 4, the three real blocks use up all 78 bytes and nothing is left for the
    // fourth.
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        LoadStatus status;
    } cases[] = {
        {"empty", {}, LoadStatus::TooShort},
        {"23 bytes", truncated(23), LoadStatus::TooShort},
        {"constant at 0", patch(0, 17), LoadStatus::NotRecordFile},
        {"constant at 4", patch(5, 0x02), LoadStatus::NotRecordFile},
        {"magic", patch(6, 'W'), LoadStatus::NotRecordFile},
        {"magic 2", patch(7, 't'), LoadStatus::NotRecordFile},
        {"model number", patch(8, 0x3B), LoadStatus::NotRecordFile},
        {"constant at 16", patch(16, 9), LoadStatus::NotRecordFile},
        {"ends inside a block header", truncated(24 + 5), LoadStatus::Damaged},
        {"ends inside entries", truncated(good.size() - 1), LoadStatus::Damaged},
        {"record count too high", withRecordCount(4), LoadStatus::Damaged},
        {"record count huge", withRecordCount(0xFFFFFFFF), LoadStatus::Damaged},
        {"entry count too high", withFirstEntryCount(4), LoadStatus::Damaged},
        {"entry count wraps when multiplied", withFirstEntryCount(0x80000000), LoadStatus::Damaged},
        {"entry count 0x2AAAAAAB", withFirstEntryCount(0x2AAAAAAB), LoadStatus::Damaged},
    };
    for (const Case& c : cases) {
        std::vector<TimingRecord> loaded = ThreeRecords().Records();
        // Two records instead of the file's three: a parse that filled the list before finding the
        // damage could not leave it equal to this one.
        loaded.pop_back();
        const auto before = loaded;
        EXPECT_EQ(ParseRecordFile(c.bytes.data(), c.bytes.size(), loaded), c.status) << c.name;
        EXPECT_EQ(loaded, before) << c.name;
        Gathered walked;
        // Only the status is checked for a walk. A visitor gets records as they are read, so it
        // may already hold some when the damage is found.
        EXPECT_EQ(Walk(c.bytes, walked), c.status) << c.name;
    }
}

TEST(RecordFile, BytesAfterTheLastRecordAreIgnored)
{
    auto bytes = RecordFileBytes(ThreeRecords());
    // Reading ends when the record count is used up, not at the end of the bytes, so these seven
    // are not taken for the start of another block.
    bytes.insert(bytes.end(), {1, 2, 3, 4, 5, 6, 7});
    std::vector<TimingRecord> loaded;
    ASSERT_EQ(ParseRecordFile(bytes.data(), bytes.size(), loaded), LoadStatus::Loaded);
    EXPECT_EQ(loaded, ThreeRecords().Records());
}

// The records' shared block has a bound: records past it are read into
// blocks of their own, the same entries in the same order.
TEST(RecordFile, RecordsBeyondTheSharedBlockLoadTheSame)
{
    // Makes a record whose entries are all different. Five million needs 23 bits, so the index
    // takes three bytes, and the last byte repeats the record's number so that entries of one
    // record cannot pass for those of another.
    auto numbered = [](std::uint8_t header, std::size_t count) {
        TimingRecord r = Record(Header(0x00, header), {});
        r.entries.resize_for_overwrite(count);
        for (std::size_t i = 0; i < count; ++i)
            r.entries.data()[i] = Entry(0x01, std::uint8_t(i), std::uint8_t(i >> 8), std::uint8_t(i >> 16), header);
        return r;
    };
    // 30 MB that fit, 6 MB that do not, and a record after those.
    RecordList large;
    large.Assign({numbered(1, 5000000), numbered(2, 1000000), numbered(3, 10), Record(Header(0x09), {})});
    TempDir dir;
    const std::string path = dir / "large.VTD";
    std::string message;
    ASSERT_TRUE(SaveRecordFile(path, large, message)) << message;
    RecordList loaded;
    ASSERT_TRUE(LoadRecordFile(path, loaded, message)) << message;
    // EXPECT_TRUE on the comparison keeps a failure short; EXPECT_EQ would print both lists with
    // their six million entries.
    EXPECT_TRUE(loaded == large);
}

TEST(RecordFile, LoadReplacesEverythingTheDocumentHeld)
{
    TempDir dir;
    const std::string path = dir / "two.VTD";
    RecordList two = ThreeRecords();
    two.RemoveAt(0);
    std::string message;
    ASSERT_TRUE(SaveRecordFile(path, two, message)) << message;

    // The document starts with three records and the file has two, so a load that appended would
    // end with five.
    RecordList doc = ThreeRecords();
    ASSERT_TRUE(LoadRecordFile(path, doc, message)) << message;
    EXPECT_EQ(doc, two);
}

TEST(RecordFile, LoadFailuresNameTheFileAndReason)
{
    TempDir dir;
    test::WriteBytes(dir / "short.VTD", {1, 2, 3});
    auto notRecord = RecordFileBytes(ThreeRecords());
    notRecord[6] = 'X';
    test::WriteBytes(dir / "other.VTD", notRecord);
    auto damaged = RecordFileBytes(ThreeRecords());
    // Three bytes less cuts the last entry in half while the file header stays whole, which makes
    // the file damaged and not too short.
    damaged.resize(damaged.size() - 3);
    test::WriteBytes(dir / "damaged.VTD", damaged);

    struct Case {
        std::string path;
        const char* reason;
    } cases[] = {
        {dir / "missing.VTD", "Cannot open"},
        {dir / "short.VTD", "too short"},
        {dir / "other.VTD", "not a record file"},
        {dir / "damaged.VTD", "damaged"},
        {dir.Path().string(), "it is a folder"},
    };
    // The message has to contain both the path and the reason, and the document has to come
    // through each failed load unchanged.
    for (const Case& c : cases) {
        RecordList doc = ThreeRecords();
        std::string message;
        EXPECT_FALSE(LoadRecordFile(c.path, doc, message)) << c.path;
        EXPECT_NE(message.find(c.path), std::string::npos) << message;
        EXPECT_NE(message.find(c.reason), std::string::npos) << message;
        EXPECT_EQ(doc, ThreeRecords());
    }
}

// The reader takes a file in pieces, read into the entries' block where it
// has room and into a buffer of its own elsewhere: block headers and entries
// fall across the pieces at every offset, and single records are larger
// than a piece.
TEST(RecordFile, LoadsEveryRecordWhereverTheBufferSplitsIt)
{
    // The varying size is r * 7 % 38. As 7 and 38 share no factor, any 38 records in a row have
    // each size from 0 to 37 once: 0, 7, 14, 21, 28, 35, 4 and so on. Block headers thus drift
    // against the reader's pieces.
    auto records = [](int count, int entries) {  // entries < 0: 0 to 37, varying
        RecordList list;
        for (int r = 0; r < count; ++r) {
            list.AppendRecord().header = Header(std::uint8_t(r % 16), std::uint8_t(r), std::uint8_t(r >> 8));
            const int n = entries >= 0 ? entries : r * 7 % 38;
            for (int e = 0; e < n; ++e)
                list.AppendEntry(Entry(std::uint8_t(e), std::uint8_t(r), std::uint8_t(r >> 8), 0, 0, std::uint8_t(e >> 8)));
        }
        return list;
    };
    RecordList mixed = records(500, -1);
    mixed.AppendRecord();
    for (int e = 0; e < 50000; ++e)  // 300,000 bytes
        mixed.AppendEntry(Entry(std::uint8_t(e), std::uint8_t(e >> 8)));
    const RecordList tail = records(500, -1);
    // The short records are added again behind the large one, to show that the reader finds the
    // next block header after an entry run that spans pieces.
    for (const TimingRecord& r : tail.Records()) {
        mixed.AppendRecord().header = r.header;
        for (const LapEntry& e : r.entries)
            mixed.AppendEntry(e);
    }
    const struct {
        const char* name;
        RecordList records;
    } cases[] = {
        {"thousands of short records", records(4000, -1)},
        {"one record larger than the buffer", records(1, 20000)},
        {"one record larger than a piece", records(1, 50000)},
        {"a large record between short ones", mixed},
        {"records without entries", records(30000, 0)},
    };
    TempDir dir;
    for (const auto& c : cases) {
        const std::string path = dir / "run.VTD";
        std::string message;
        ASSERT_TRUE(SaveRecordFile(path, c.records, message)) << message;
        RecordList doc = ThreeRecords();
        ASSERT_TRUE(LoadRecordFile(path, doc, message)) << c.name << ": " << message;
        EXPECT_TRUE(doc == c.records) << c.name;
        // A copy outlives the loaded document and the block its entries share.
        const RecordList copy = doc;
        doc.Clear();
        EXPECT_TRUE(copy == c.records) << c.name;

        // Cut short after the buffer has been refilled: damaged, and the
        // document keeps what it held.
        auto bytes = ReadBytes(path);
        // The first cut loses just the final byte; the second ends near the middle, with the 3
        // moving it off the exact half.
        for (std::size_t cut : {bytes.size() - 1, bytes.size() / 2 + 3}) {
            WriteBytes(path, std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + std::ptrdiff_t(cut)));
            // The document was cleared above, so it is filled again before each failing load;
            // otherwise there would be nothing to keep.
            doc = ThreeRecords();
            EXPECT_FALSE(LoadRecordFile(path, doc, message)) << c.name << " " << cut;
            EXPECT_NE(message.find("damaged"), std::string::npos) << message;
            EXPECT_TRUE(doc == ThreeRecords()) << c.name << " " << cut;
        }
    }
}

// The file reader takes the records that lie whole in what it has read many
// at a time, and leaves the one that stops it to the record-at-a-time rules:
// wherever an entry count goes wrong, even in bytes already read, and with
// bytes after the records that the bounds count, it loads what the memory
// reader loads, or turns the file away as it does.
TEST(RecordFile, AnEntryCountGoneWrongLoadsAsInMemoryWhereverItIs)
{
    constexpr std::size_t kRecords = 3000;
    RecordList list;
    for (std::size_t r = 0; r < kRecords; ++r) {
        list.AppendRecord().header = Header(0x00, std::uint8_t(r), std::uint8_t(r >> 8));
        for (int e = 0; e < 20; ++e)
            list.AppendEntry(Entry(0x01, std::uint8_t(e), std::uint8_t(r), std::uint8_t(r >> 8)));
    }
    auto good = RecordFileBytes(list);
    // The extra 50,000 bytes give a count that is too high something to run into. The last record,
    // for example, can claim (50,000 + 120) / 6 = 8353 entries and still load.
    good.resize(good.size() + 50000, 0x07);
    TempDir dir;
    const std::string path = dir / "run.VTD";
    for (std::size_t record : {std::size_t(0), std::size_t(1500), kRecords - 2, kRecords - 1}) {
        // Each block is 10 + 20 * 6 = 130 bytes, so record 1500 has its entry count at 24 + 1500 *
        // 130 = 195,024.
        const std::size_t at = kRecordFileHeaderSize + record * (10 + 20 * 6);
        // The most entries the bytes after this block header hold, once the
        // later records' block headers are set aside.
        const auto fits = std::uint32_t((good.size() - at - 10 - (kRecords - 1 - record) * 10) / 6);
        // The counts are one past the bound, the bound itself, one entry too many, one too few,
        // and the largest value. In an earlier record, 21 or 19 shifts where the next block header
        // is read by 6 bytes. In the last record both still load, which is why the outcome is
        // taken from ParseRecordFile and not written down here.
        for (std::uint32_t count : {fits + 1, fits, 21u, 19u, 0xFFFFFFFFu}) {
            auto bytes = good;
            for (int i = 0; i < 4; ++i)
                bytes[at + std::size_t(i)] = std::uint8_t(count >> (8 * i));
            WriteBytes(path, bytes);
            std::vector<TimingRecord> expected;
            const bool loads = ParseRecordFile(bytes.data(), bytes.size(), expected) == LoadStatus::Loaded;
            RecordList doc = ThreeRecords();
            std::string message;
            EXPECT_EQ(LoadRecordFile(path, doc, message), loads) << record << " " << count << ": " << message;
            EXPECT_EQ(doc.Records(), loads ? expected : ThreeRecords().Records()) << record << " " << count;
        }
    }
}

TEST(RecordFile, ALoadedDocumentTakesMoreEntriesAndRecords)
{
    TempDir dir;
    const std::string path = dir / "run.VTD";
    std::string message;
    ASSERT_TRUE(SaveRecordFile(path, ThreeRecords(), message)) << message;
    RecordList doc;
    ASSERT_TRUE(LoadRecordFile(path, doc, message)) << message;
    // Goes to the last record, whose entries came from the file. Growing it, and then removing the
    // first record, must not disturb the entries of the others, even where they share a block.
    doc.AppendEntry(Entry(0x01, 9));
    doc.RemoveAt(0);
    doc.AppendRecord();
    doc.AppendEntry(Entry(0x02, 8));

    RecordList expected = ThreeRecords();
    expected.AppendEntry(Entry(0x01, 9));
    expected.RemoveAt(0);
    expected.AppendRecord();
    expected.AppendEntry(Entry(0x02, 8));
    EXPECT_EQ(doc, expected);
    // With the first record gone, the former second one, which has no entries, has moved to the
    // front.
    EXPECT_EQ(doc.At(0), ThreeRecords().At(1));
}

TEST(RecordFile, SamplesSaveAsTheBytesTheyWereLoadedFrom)
{
    const auto samples = std::filesystem::path(VT_SOURCE_DIR) / "samples";
    for (const char* name : {"Track-2024-03-15.VTD", "Road-2024-03-22.VTD"}) {
        RecordList doc;
        std::string message;
        ASSERT_TRUE(LoadRecordFile((samples / name).string(), doc, message)) << message;
        EXPECT_FALSE(doc.Empty()) << name;
        // Holds only for samples without bytes after their last record, since loading ignores
        // those and saving would not bring them back.
        EXPECT_EQ(RecordFileBytes(doc), ReadBytes(samples / name)) << name;
    }
}

TEST(RecordFile, SaveWritesExactBytesAndReplacesAtomically)
{
    TempDir dir;
    const std::string path = dir / "run.VTD";
    std::string message;
    ASSERT_TRUE(SaveRecordFile(path, ThreeRecords(), message)) << message;
    EXPECT_EQ(ReadBytes(path), RecordFileBytes(ThreeRecords()));
    // The empty list needs 24 bytes where the file had 78, so any rest of the old content would
    // show in the size.
    ASSERT_TRUE(SaveRecordFile(path, RecordList{}, message)) << message;
    EXPECT_EQ(ReadBytes(path).size(), 24u);
    // Nothing but the target is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

TEST(RecordFile, FailedSaveLeavesTheOldFileAndReports)
{
    TempDir dir;
    // Saving does not create the folder; the message has to name the path that was asked for.
    const std::string missingFolder = dir / "no-such-folder/run.VTD";
    std::string message;
    EXPECT_FALSE(SaveRecordFile(missingFolder, ThreeRecords(), message));
    EXPECT_NE(message.find(missingFolder), std::string::npos) << message;
    EXPECT_FALSE(std::filesystem::exists(missingFolder));

    // A folder in the target's place: the final rename fails.
    const std::string folder = dir / "folder.VTD";
    std::filesystem::create_directory(folder);
    EXPECT_FALSE(SaveRecordFile(folder, ThreeRecords(), message));
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    // The one entry is the folder itself, so the failed save has left no temporary file beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

#ifndef _WIN32
TEST(RecordFile, SavingThroughALinkUpdatesTheFileItNames)
{
    TempDir dir;
    std::filesystem::create_directory(dir.Path() / "real");
    const std::string real = dir / "real/run.VTD", link = dir / "link.VTD";
    std::string message;
    ASSERT_TRUE(SaveRecordFile(real, RecordList{}, message)) << message;
    std::filesystem::create_symlink(real, link);

    ASSERT_TRUE(SaveRecordFile(link, ThreeRecords(), message)) << message;
    // A rename onto the link's own path would put a regular file in its place and leave the real
    // file with its old, empty list.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadBytes(real), RecordFileBytes(ThreeRecords()));
}
#endif

#ifdef __linux__
// The disk fills up in the middle of the write: the old file survives.
TEST(RecordFile, WriteErrorMidwayKeepsTheOldFile)
{
    TempDir dir;
    const std::string path = dir / "keep.VTD";
    RecordList small = ThreeRecords();
    std::string message;
    ASSERT_TRUE(SaveRecordFile(path, small, message));

    RecordList big;
    // 2000 records of 16 bytes plus the file header make 32,024 bytes, far over the 4096 allowed
    // below, so the write fails partway.
    for (int i = 0; i < 2000; ++i) {
        big.AppendRecord();
        big.AppendEntry(Entry(0x01));
    }
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // By default SIGXFSZ ends the process. Ignored, it lets the write past the limit fail with an
    // error that the save can report.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = old;
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again without privileges.
    limited.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const bool saved = SaveRecordFile(path, big, message);
    // The limit applies to the whole process, so it is put back before any expectation is checked
    // and before other tests write files.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);

    EXPECT_FALSE(saved);
    EXPECT_NE(message.find("keep.VTD"), std::string::npos) << message;
    EXPECT_EQ(ReadBytes(path), RecordFileBytes(small));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}
#endif

TEST(ParentFolder, DropsLastElementAndItsSeparators)
{
    // Slash and backslash both separate on every platform, mixed runs included. A root keeps one
    // separator, as C: alone would not name the root folder, and a bare file name gives the
    // current folder.
    struct Case {
        const char* path;
        const char* folder;
    } cases[] = {
        {"C:\\data\\run.VTD", "C:\\data"},
        {"C:\\data\\\\run.VTD", "C:\\data"},
        {"C:\\data/\\run.VTD", "C:\\data"},
        {"C:\\run.VTD", "C:\\"},
        {"C:\\\\run.VTD", "C:\\"},
        {"/home/ann/runs/run.VTD", "/home/ann/runs"},
        {"/home/ann//run.VTD", "/home/ann"},
        {"/run.VTD", "/"},
        {"\\\\server\\share\\run.VTD", "\\\\server\\share"},
        {"run.VTD", "."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParentFolder(c.path), c.folder) << c.path;
}

}  // namespace
}  // namespace vt
