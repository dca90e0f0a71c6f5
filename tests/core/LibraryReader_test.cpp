// The library's reader: the record files of several folders read on its
// thread, handed over in batches, and a file read again when it changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "TestSupport.h"
#include "data/LibraryModel.h"
#include "data/LibraryReader.h"
#include "data/RecordFile.h"
#include "data/SavedRuns.h"

namespace vt::test {
namespace {

namespace fs = std::filesystem;

// What the owner of a reader knows: the runs of each file, the files
// turned away, and whether the reading of the folders is done.
struct Owner {
    std::mutex mutex;
    int wakes = 0;
    LibraryReader reader{[this] {
        std::lock_guard<std::mutex> lock(mutex);
        ++wakes;
    }};
    std::map<std::string, std::size_t> runs;  // by path
    std::map<std::string, std::string> skipped;
    std::set<std::string> folders;  // walked, as told for the folders' watch
    bool finished = false;
    std::size_t total = 0;

    void TakeAll()
    {
        LibraryNews news;
        while (reader.Take(news)) {
            for (LibraryFileNews& file : news.files) {
                runs.erase(file.path);
                skipped.erase(file.path);
                if (!file.skipped.empty())
                    skipped[file.path] = file.skipped;
                else if (!file.gone)
                    runs[file.path] = file.runs.Count();
            }
            folders.insert(news.folders.begin(), news.folders.end());
            finished = finished || news.finished;
            total = news.total > 0 ? news.total : total;
        }
    }
    bool WaitUntil(const std::function<bool()>& done)
    {
        return WaitFor([&] {
            TakeAll();
            return done();
        });
    }
};

TimingRecord RunOf(std::uint8_t day) { return Record(Header(0x00, day, 0x03, 0x42), {Entry(0x01, 1, 2, 3, 4)}); }

// A path under `dir` as the reader spells it.
std::string In(const TempDir& dir, const fs::path& inside) { return TempDir::Utf8((dir.Path() / inside).lexically_normal()); }

void Save(const std::string& path, const RecordList& runs)
{
    std::string message;
    ASSERT_TRUE(SaveRecordFile(path, runs, message)) << message;
}

TEST(LibraryReader, ReadsEveryRecordFileOfEachFolderOnceAndCountsWhatItTurnsAway)
{
    TempDir dir;
    fs::create_directories(dir.Path() / "a" / "season");
    fs::create_directories(dir.Path() / "b");
    Save(dir / "a/one.VTD", List({RunOf(0x11), RunOf(0x21)}));
    Save(dir / "a/season/two.vtd", List({RunOf(0x31)}));
    Save(dir / "b/three.VTD", List({}));
    WriteBytes(dir.Path() / "b" / "broken.VTD", {1, 2, 3});
    WriteBytes(dir.Path() / "b" / "notes.txt", {1, 2, 3});

    Owner owner;
    // "a/season" lies inside "a": its file is still read once.
    owner.reader.ReadFolders({dir / "a", dir / "a/season", dir / "b", dir / "gone"});
    ASSERT_TRUE(owner.WaitUntil([&] { return owner.finished; }));
    EXPECT_EQ(owner.total, 4u);
    const std::map<std::string, std::size_t> expected{
        {In(dir, "a/one.VTD"), 2}, {In(dir, "a/season/two.vtd"), 1}, {In(dir, "b/three.VTD"), 0}};
    EXPECT_EQ(owner.runs, expected);
    EXPECT_EQ(owner.skipped, (std::map<std::string, std::string>{{In(dir, "b/broken.VTD"), "not a record file"}}));
    EXPECT_EQ(owner.reader.FilesRead(), 4u) << "each file opened once, the one turned away included";
    EXPECT_EQ(owner.folders, (std::set<std::string>{In(dir, "a"), In(dir, "a/season"), In(dir, "b")}))
        << "every folder walked is named for its watch, once";
}

TEST(LibraryReader, AFileChangedOrRemovedIsReadAgainAloneAndAFolderLeftOutLetsItsFilesGo)
{
    TempDir dir;
    fs::create_directories(dir.Path() / "a");
    fs::create_directories(dir.Path() / "b");
    Save(dir / "a/one.VTD", List({RunOf(0x11)}));
    Save(dir / "b/two.VTD", List({RunOf(0x21)}));
    Owner owner;
    owner.reader.ReadFolders({dir / "a", dir / "b"});
    ASSERT_TRUE(owner.WaitUntil([&] { return owner.finished && owner.runs.size() == 2; }));

    Save(dir / "a/one.VTD", List({RunOf(0x11), RunOf(0x12), RunOf(0x13)}));
    owner.reader.ReadFiles({dir / "a/one.VTD"});
    ASSERT_TRUE(owner.WaitUntil([&] { return owner.runs[In(dir, "a/one.VTD")] == 3; }));
    EXPECT_EQ(owner.reader.FilesRead(), 3u) << "the changed file alone is read again";
    // Asked for again and again before it is read (a save and the folder's notices of it): read once.
    Save(dir / "a/one.VTD", List({RunOf(0x11), RunOf(0x12)}));
    owner.reader.ReadFiles({dir / "a/one.VTD", dir / "a/one.VTD", dir / "a/one.VTD"});
    ASSERT_TRUE(owner.WaitUntil([&] { return owner.runs[In(dir, "a/one.VTD")] == 2; }));
    EXPECT_EQ(owner.reader.FilesRead(), 4u);

    fs::remove(dir.Path() / "a" / "one.VTD");
    owner.reader.ReadFiles({dir / "a/one.VTD"});
    ASSERT_TRUE(owner.WaitUntil([&] { return owner.runs.count(In(dir, "a/one.VTD")) == 0; }));
    EXPECT_EQ(owner.reader.FilesRead(), 4u) << "a file that is gone has nothing to read";

    owner.finished = false;
    owner.reader.ReadFolders({dir / "a"});
    ASSERT_TRUE(owner.WaitUntil([&] { return owner.finished; }));
    EXPECT_TRUE(owner.runs.empty()) << "the files of a folder no longer listed go";
}

// A folder of many files is read by several threads at once: the owner is
// still told of each file once, in the order of their paths, with how far
// the reading is; a reading replaced half way tells nothing more of its own.
TEST(LibraryReader, ManyFilesReadAtOnceComeInTheOrderOfTheirPathsAndAReplacedReadingStops)
{
    TempDir dir;
    fs::create_directories(dir.Path() / "a" / "sub");
    fs::create_directories(dir.Path() / "b");
    std::vector<std::string> inA;
    for (int f = 0; f < 150; ++f) {
        const std::string name = (f % 3 == 0 ? "a/sub/" : "a/") + std::to_string(f) + ".VTD";
        Save(dir / name, List({RunOf(std::uint8_t(f)), RunOf(std::uint8_t(f + 1))}));
        inA.push_back(In(dir, name));
    }
    std::sort(inA.begin(), inA.end());
    Save(dir / "b/one.VTD", List({RunOf(0x11)}));

    std::mutex mutex;
    std::condition_variable woken;
    bool wake = false;
    LibraryReader reader([&] {
        std::lock_guard<std::mutex> lock(mutex);
        wake = true;
        woken.notify_one();
    });
    // Every piece of news until the reading is finished.
    const auto readAll = [&] {
        std::vector<std::string> told;
        std::size_t done = 0;
        for (bool finished = false; !finished;) {
            {
                std::unique_lock<std::mutex> lock(mutex);
                EXPECT_TRUE(woken.wait_for(lock, std::chrono::seconds(20), [&] { return wake; }));
                if (!wake)
                    break;
                wake = false;
            }
            LibraryNews news;
            while (reader.Take(news)) {
                for (const LibraryFileNews& file : news.files) {
                    EXPECT_EQ(file.runs.Count(), file.gone ? 0u : file.path == In(dir, "b/one.VTD") ? 1u : 2u) << file.path;
                    told.push_back(file.path + (file.gone ? " gone" : ""));
                }
                EXPECT_GE(news.done, done);
                done = news.done;
                finished = news.finished;
            }
        }
        return told;
    };
    reader.ReadFolders({dir / "a"});
    EXPECT_EQ(readAll(), inA);
    EXPECT_EQ(reader.FilesRead(), inA.size());

    reader.ReadFolders({dir / "a"});
    reader.ReadFolders({dir / "b"});
    const std::vector<std::string> told = readAll();
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.back(), In(dir, "b/one.VTD")) << "nothing of the reading replaced comes after";
}

// A folder made or moved in: its files may come before any notice of them
// does. A folder moved away: no notice names its files.
TEST(LibraryReader, AFolderNamedByAChangeHasItsFilesReadAndOneGoneTakesItsFilesAlong)
{
    TempDir dir;
    fs::create_directories(dir.Path() / "a");
    Save(dir / "a/one.VTD", List({RunOf(0x11)}));
    Owner owner;
    owner.reader.ReadFolders({dir / "a"});
    ASSERT_TRUE(owner.WaitUntil([&] { return owner.finished; }));

    fs::create_directories(dir.Path() / "a" / "new" / "deep");
    Save(dir / "a/new/two.VTD", List({RunOf(0x12), RunOf(0x13)}));
    Save(dir / "a/new/deep/three.VTD", List({RunOf(0x14)}));
    owner.reader.ReadFiles({dir / "a/new"});
    const std::map<std::string, std::size_t> all{
        {In(dir, "a/one.VTD"), 1}, {In(dir, "a/new/two.VTD"), 2}, {In(dir, "a/new/deep/three.VTD"), 1}};
    ASSERT_TRUE(owner.WaitUntil([&] { return owner.runs == all; }));
    EXPECT_EQ(owner.folders, (std::set<std::string>{In(dir, "a"), In(dir, "a/new"), In(dir, "a/new/deep")}))
        << "a folder come in is walked, and named for its watch with the folders in it";

    fs::rename(dir.Path() / "a" / "new", dir.Path() / "away");
    owner.reader.ReadFiles({dir / "a/new"});
    ASSERT_TRUE(owner.WaitUntil([&] { return owner.runs.size() == 1; }));
    EXPECT_EQ(owner.runs, (std::map<std::string, std::size_t>{{In(dir, "a/one.VTD"), 1}}));

    // Another kind of file named by a change (a note, a save's temporary
    // file) is neither read nor turned away; the reader takes the requests
    // in order, so once the record file asked after it is read, it was seen.
    WriteBytes(dir.Path() / "a" / "notes.txt", {1, 2, 3});
    Save(dir / "a/one.VTD", List({RunOf(0x11), RunOf(0x15)}));
    const std::size_t read = owner.reader.FilesRead();
    owner.reader.ReadFiles({dir / "a/notes.txt"});
    owner.reader.ReadFiles({dir / "a/one.VTD"});
    ASSERT_TRUE(owner.WaitUntil([&] { return owner.runs[In(dir, "a/one.VTD")] == 2; }));
    EXPECT_TRUE(owner.skipped.empty());
    EXPECT_EQ(owner.reader.FilesRead(), read + 1);
}

// The saved marks say what the library skipped in the words the index of
// saved runs has always used, for every kind of file it turns away.
TEST(LibraryReader, WhatItSkipsIsSaidAsTheIndexOfSavedRunsSaysIt)
{
    TempDir dir;
    WriteBytes(dir.Path() / "broken.VTD", {1, 2, 3});
    std::vector<std::uint8_t> header = RecordFileBytes(RecordList());
    header[20] = header[21] = header[22] = header[23] = 0xFF;  // four billion runs
    WriteBytes(dir.Path() / "huge.VTD", header);
    fs::resize_file(dir.Path() / "huge.VTD", 40000000000ull);
    std::vector<std::uint8_t> cut = RecordFileBytes(List({RunOf(0x11), RunOf(0x12)}));
    cut.resize(cut.size() - 3);
    WriteBytes(dir.Path() / "cut.VTD", cut);
    fs::create_directory(dir.Path() / "folder.VTD");
    Save(dir / "fine.VTD", List({RunOf(0x11)}));

    Owner owner;
    LibraryNews listing;
    owner.reader.ReadFolders({TempDir::Utf8(dir.Path())});
    ASSERT_TRUE(WaitFor([&] {
        LibraryNews news;
        while (owner.reader.Take(news)) {
            if (news.listed)
                listing = news;
            for (LibraryFileNews& file : news.files) {
                if (!file.skipped.empty())
                    owner.skipped[file.path] = file.skipped;
            }
            owner.finished = owner.finished || news.finished;
        }
        return owner.finished;
    }));
    ASSERT_TRUE(listing.listed);
    std::vector<std::string> whys;
    for (const auto& [path, why] : owner.skipped)
        whys.push_back(why);
    SavedRunIndex index;
    const std::string text = SkippedFilesText(whys, listing.notFiles, listing.unreadableFolders);
    EXPECT_EQ(text, SkippedText(index.Refresh(TempDir::Utf8(dir.Path()))));
    EXPECT_EQ(text, "4 files skipped: 1 damaged, 1 not a record file, 1 too large, 1 not a file");
    EXPECT_EQ(SkippedFilesText({"unreadable"}, 0, 2), "1 file skipped: 1 cannot be read; 2 folders skipped: cannot be read");
}

// The reader summarises a file's runs from its bytes, never loading them: the
// model it fills must be the one the loaded runs make, for odd runs too, for
// a file too large to be read whole (walked in pieces, its runs longer than
// a piece), and for runs that are one by SameRun (byte 5 aside) within a file
// and across files.
TEST(LibraryReader, RunsSummarisedFromTheBytesMakeTheModelTheLoadedRunsMake)
{
    TempDir dir;
    const TimingRecord lap = Record(Header(0x00, 0x51, 0x03, 0x42, 7), {Time(EntryKind::LapTime, 1, 0, 1, 2, 3)});
    TimingRecord lapByte5 = lap;
    lapByte5.entries[0].bytes[5] = 0x77;
    // Every statistic twice (the last counts), kinds beyond the timer's, a
    // speed it did not know, no entries at all, a header of no day.
    const TimingRecord odd = Record(
        Header(0x09, 0x13, 0x02, 0x42, 1, 0xEE),
        {Time(EntryKind::StopTime, 0, 0, 1, 0, 0), Time(EntryKind::StopTime, 0, 0, 2, 0, 0),
         Time(EntryKind::FastestTime, 0, 0, 0, 9, 0), Time(EntryKind::FastestTime, 0, 0, 0, 8, 0),
         Time(EntryKind::AverageTime, 0, 0, 0, 30, 0), Speed(EntryKind::AverageSpeed, 4000),
         Entry(0x07, 0x99, 0x99, 0xA9), Speed(EntryKind::FastestSpeed, 5000), Entry(0x0F, 0xFF, 0xFF, 0xFF, 0xFF),
         Time(EntryKind::LapTime, 2, 0, 1, 0, 0), Time(EntryKind::SplitTime, 2, 0, 0, 30, 0)});
    const TimingRecord empty = Record(Header(0x00), {});
    const TimingRecord noDay = Record(Header(0x00, 0xFF, 0x0F, 0xFF, 3), {Time(EntryKind::LapTime, 1, 0, 0, 1, 0)});
    Save(dir / "a.VTD", List({odd, lap, empty, lapByte5, noDay, odd, empty}));
    fs::create_directory(dir.Path() / "sub");
    Save(dir / "sub/b.VTD", List({lapByte5, noDay, Record(Header(0x00, 0x51, 0x03, 0x42, 8), {})}));
    // Over a megabyte: three runs of 60,000 entries, two of them one run,
    // the third differing in its last entry only.
    TimingRecord longRun = Record(Header(0x00, 0x21, 0x04, 0x42, 2), {});
    for (unsigned e = 0; e < 60000; ++e)
        longRun.entries.push_back(Time(e % 3 == 0 ? EntryKind::LapTime : EntryKind::SplitTime, e / 3 % 256, 0, e % 60, 1, 0));
    TimingRecord longOther = longRun;
    longOther.entries.back().bytes[2] ^= 0x01;
    TimingRecord longByte5 = longRun;
    longByte5.entries[30000].bytes[5] = 0x55;
    Save(dir / "large.VTD", List({longRun, longOther, longByte5, lap}));
    ASSERT_GT(fs::file_size(dir.Path() / "large.VTD"), 1u << 20);
    std::vector<std::uint8_t> cut = RecordFileBytes(List({lap, odd}));
    cut.resize(cut.size() - 3);
    WriteBytes(dir.Path() / "cut.VTD", cut);

    // One reader for every file, as the reader's thread reads a folder: the
    // cut file goes into memory that held a longer one.
    LibraryModel read, loaded;
    LibraryFileReader reader;
    for (const std::string& path : LibraryFiles({TempDir::Utf8(dir.Path())}).files) {
        const LibraryFileNews news = reader.Read(path);
        RecordList runs;
        std::string message;
        if (!LoadRecordFile(path, runs, message)) {
            EXPECT_EQ(news.skipped, "damaged") << path;
            EXPECT_EQ(news.runs.Count(), 0u);
            continue;
        }
        ASSERT_TRUE(news.skipped.empty()) << path;
        EXPECT_EQ(news.runs.Count(), runs.Count());
        read.SetFile(news.path, news.runs);
        loaded.SetFile(news.path, runs);
    }
    EXPECT_EQ(read.FileCount(), 3u);
    EXPECT_EQ(read.RunCount(), 7u);
    ASSERT_EQ(read.RunCount(), loaded.RunCount());
    EXPECT_EQ(read.RowsCsv(), loaded.RowsCsv());
    EXPECT_EQ(read.RowsText(), loaded.RowsText());
    for (std::size_t row = 0; row < read.RowCount(); ++row) {
        const LibraryRun& a = read.RowRun(row);
        const LibraryRun& b = loaded.RowRun(row);
        EXPECT_EQ(a.header, b.header);
        EXPECT_EQ(a.has, b.has);
        for (std::uint8_t st = 0; st < LibraryRun::kStatistics; ++st) {
            if (a.has >> st & 1u) {
                EXPECT_EQ(a.statistics[st], b.statistics[st]) << row << " " << int(st);
            }
        }
        EXPECT_EQ(a.laps, b.laps);
        EXPECT_EQ(a.files, b.files);
        EXPECT_EQ(read.FilesOf(row), loaded.FilesOf(row));
        EXPECT_EQ(read.PlaceOf(row), loaded.PlaceOf(row));
    }
    const RecordList asked = List({lap, odd, longByte5, longOther, empty, Record(Header(0x00, 0x01), {})});
    const RunCandidates fromRead = read.CandidatesOf(asked), fromLoaded = loaded.CandidatesOf(asked);
    EXPECT_EQ(ConfirmCandidates(asked, fromRead), ConfirmCandidates(asked, fromLoaded));
    EXPECT_EQ(ConfirmCandidates(asked, fromRead)[0], (std::vector<std::string>{In(dir, "a.VTD"), In(dir, "large.VTD"),
                                                                               In(dir, "sub/b.VTD")}));
}

// A save or a change may name a file otherwise than the listing spells it,
// and a name may hold no file to read by the time it is read: a pipe would
// hold up a reader that waited on it.
TEST(LibraryReader, AFileIsNamedAsTheListingSpellsItAndANameThatHoldsNoFileIsGone)
{
    TempDir dir;
    fs::create_directories(dir.Path() / "a" / "b");
    Save(dir / "a/one.VTD", List({RunOf(0x11), RunOf(0x12)}));
    const std::string one = In(dir, "a/one.VTD"), root = TempDir::Utf8(dir.Path());
    for (const std::string& spelt : {one, root + "/a//one.VTD", root + "/a/./one.VTD", root + "/a/b/../one.VTD"}) {
        const LibraryFileNews news = ReadLibraryFile(spelt);
        EXPECT_EQ(news.path, one) << spelt;
        EXPECT_EQ(news.runs.Count(), 2u) << spelt;
    }

    fs::create_directory(dir.Path() / "folder.VTD");
    std::vector<std::string> noFile{dir / "missing.VTD", dir / "folder.VTD", dir / "missing/one.VTD"};
#ifndef _WIN32
    ASSERT_EQ(::mkfifo((dir.Path() / "pipe.VTD").c_str(), 0600), 0);
    fs::create_symlink(dir.Path() / "missing", dir.Path() / "dangling.VTD");
    noFile.insert(noFile.end(), {dir / "pipe.VTD", dir / "dangling.VTD"});
#endif
    for (const std::string& path : noFile) {
        const LibraryFileNews news = ReadLibraryFile(path);
        EXPECT_TRUE(news.gone) << path;
        EXPECT_EQ(news.skipped, "") << path;
    }
}

TEST(LibraryReader, CountsAreWrittenAsTheLibraryWritesThem)
{
    const struct {
        std::size_t done, total;
        const char* text;
    } reading[] = {{0, 1, "Reading 0 of 1 files\xE2\x80\xA6"}, {312, 1000, "Reading 312 of 1,000 files\xE2\x80\xA6"},
                   {1234567, 1234567, "Reading 1,234,567 of 1,234,567 files\xE2\x80\xA6"}};
    for (const auto& c : reading)
        EXPECT_EQ(LibraryReadingText(c.done, c.total), c.text);
    EXPECT_EQ(LibrarySkippedText(0), "");
    EXPECT_EQ(LibrarySkippedText(1), "1 file skipped");
    EXPECT_EQ(LibrarySkippedText(2), "2 files skipped");
}

}  // namespace
}  // namespace vt::test
