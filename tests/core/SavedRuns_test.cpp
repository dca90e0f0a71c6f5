/*
 * Checks when two runs count as the same, and the index that tells which record files of a folder
 * hold a run. The fixture saves files in a temporary folder, refreshes a SavedRunIndex over it and
 * asks for the files holding given runs. Refresh reads what is new or changed and reports counts,
 * while a question is still confirmed against the file's bytes at that moment. Changes on disk
 * therefore show differently before and after a Refresh, and the order of Save, Refresh and
 * Holding matters in each test. The last test covers ConfirmCandidates, which needs no index and
 * checks places supplied by the caller.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "TestSupport.h"
#include "data/RecordFile.h"
#include "data/SavedRuns.h"

namespace vt {
namespace {

using test::Entry;
using test::Header;
using test::List;
using test::Record;
using Files = std::vector<std::string>;

TEST(SavedRuns, TheSameRunIsTheBytesTheTimerSent)
{
    const TimingRecord run = Record(Header(0x00, 0x51, 0x03, 0x42, 0x21), {Entry(0x01, 1, 2, 3, 4), Entry(0x02, 5, 6, 7, 8)});
    // Copies the run and applies one change, so each case differs from the original in exactly the
    // place its text names.
    auto changed = [&run](auto change) {
        TimingRecord copy = run;
        change(copy);
        return copy;
    };
    struct Case {
        const char* what;
        TimingRecord other;
        bool same;
    } cases[] = {
        {"the same bytes", run, true},
        {"header byte 4 differs", changed([](TimingRecord& r) { r.header.bytes[4] ^= 1; }), false},
        {"header byte 0 differs", changed([](TimingRecord& r) { r.header.bytes[0] ^= 0x10; }), false},
        {"header byte 5 differs only", changed([](TimingRecord& r) { r.header.bytes[5] = 0x77; }), true},
        {"one entry differs", changed([](TimingRecord& r) { r.entries[1].bytes[3] ^= 1; }), false},
        {"entry byte 5 differs only", changed([](TimingRecord& r) { r.entries[0].bytes[5] = 0x99; }), true},
        {"entries swapped", Record(run.header, {run.entries[1], run.entries[0]}), false},
        {"fewer entries", Record(run.header, {Entry(0x01, 1, 2, 3, 4)}), false},
        {"no entries", Record(run.header, {}), false},
    };
    for (const Case& c : cases) {
        // Asked both ways round, since the answer must not depend on which run comes first; with
        // fewer entries on one side, a comparison that ran over only the first run's entries could
        // pass one way and fail the other.
        EXPECT_EQ(SameRun(run, c.other), c.same) << c.what;
        EXPECT_EQ(SameRun(c.other, run), c.same) << c.what;
        // The fingerprint has to ignore the same bytes as SameRun. If byte 5 entered into it, two
        // copies of one run would get different fingerprints and a lookup by fingerprint would
        // miss the file.
        if (c.same)
            EXPECT_EQ(RunFingerprint(run), RunFingerprint(c.other)) << c.what;
        else
            EXPECT_NE(RunFingerprint(run), RunFingerprint(c.other)) << c.what;
    }
    // Having no entries does not make a run unequal to itself: the header alone decides.
    EXPECT_TRUE(SameRun(Record(run.header, {}), Record(run.header, {})));
}

TEST(SavedRuns, TheCountOfADownloadSaysHowManyAreNew)
{
    // The new runs are the total less the saved ones, 12 - 9 = 3. Only a total of 1 takes the
    // singular; 0 takes the plural.
    EXPECT_EQ(DownloadCountText(12, 9), "12 runs: 9 already saved, 3 new");
    EXPECT_EQ(DownloadCountText(1, 0), "1 run: 0 already saved, 1 new");
    EXPECT_EQ(DownloadCountText(0, 0), "0 runs: 0 already saved, 0 new");
}

class SavedRunIndexTest : public testing::Test {
protected:
    // Runs that differ in their header's fourth byte.
    static TimingRecord Run(std::uint8_t n) { return Record(Header(0x00, 0x51, 0x03, n, 0x21), {Entry(0x01, n, 2, 3, 4)}); }

    // Creates the folders in between, writes the file and returns its path in the spelling the
    // index is expected to answer with, so tests can compare the two directly. Saving under an
    // existing name replaces the file, which the tests use to change one.
    std::string Save(const std::string& name, const RecordList& runs)
    {
        const std::string path = Where(name);
        std::filesystem::create_directories(std::filesystem::path(std::u8string(path.begin(), path.end())).parent_path());
        std::string message;
        EXPECT_TRUE(SaveRecordFile(path, runs, message)) << message;
        return path;
    }

    std::vector<Files> Holding(const RecordList& runs) const { return m_index.FilesHolding(runs); }
    std::string TempDirPath() const { return test::TempDir::Utf8(m_dir.Path()); }
    // A path under the folder as a walk of it spells it.
    std::string Where(const std::string& name) const
    {
        // The names are UTF-8, hence the way through u8string. make_preferred turns the slash of
        // "sub/a.VTD" into the system's own separator; without it the expected path would differ
        // from the answered one on Windows.
        return test::TempDir::Utf8((m_dir.Path() / std::filesystem::path(std::u8string(name.begin(), name.end()))).make_preferred());
    }

    test::TempDir m_dir;
    SavedRunIndex m_index;
};

TEST_F(SavedRunIndexTest, FindsRunsInRecordFilesOfTheFolderAndItsSubfolders)
{
    const std::string a = Save("a.VTD", List({Run(1), Run(2)}));
    // The ending in small letters counts as a record file's too, and the file lies two folders
    // down.
    const std::string b = Save("sub/deeper/b.vtd", List({Run(2), Run(3)}));
    Save("notes.txt", List({Run(4)}));  // not a record file by its name
    std::ofstream(std::filesystem::path(m_dir.Path() / "damaged.VTD"), std::ios::binary) << "not a record file";

    const SavedRunIndex::Counts counts = m_index.Refresh(TempDirPath());
    EXPECT_EQ(counts.files, 2u);
    // Read counts the files opened, whether or not they proved good: a.VTD, b.vtd and damaged.VTD.
    // The text file is in none of the counts, as its name already rules it out.
    EXPECT_EQ(counts.read, 3u);
    EXPECT_EQ(counts.notRecordFiles, 1u);
    EXPECT_EQ(counts.unreadable, 0u);
    // Counted per file: run 2 is in both files and counts twice, 2 + 2 = 4.
    EXPECT_EQ(m_index.RunCount(), 4u);
    EXPECT_EQ(Holding(List({Run(1), Run(2), Run(3), Run(4), Run(5)})),
              (std::vector<Files>{{a}, {a, b}, {b}, {}, {}}));
    // Byte 5 of the header does not make another run.
    TimingRecord other = Run(1);
    other.header.bytes[5] = 0x42;
    EXPECT_EQ(Holding(List({other})), (std::vector<Files>{{a}}));
}

TEST_F(SavedRunIndexTest, ARunHeldOrAskedManyTimesIsAnsweredForEveryCopy)
{
    // Run 1 is in this file three times, but the file may appear only once in the answer.
    const std::string a = Save("a.VTD", List({Run(1), Run(2), Run(1), Run(1)}));
    const std::string b = Save("b.VTD", List({Run(1)}));
    m_index.Refresh(TempDirPath());
    TimingRecord copy = Run(1);
    copy.header.bytes[5] = 0x42;  // the same run
    EXPECT_EQ(Holding(List({Run(1), Run(2), copy, Run(3), Run(1)})),
              (std::vector<Files>{{a, b}, {a}, {a, b}, {}, {a, b}}));
}

TEST_F(SavedRunIndexTest, ALargeFileIsReadWholeOrTurnedAwayByItsHeader)
{
    RecordList runs = List({Run(1)});
    // The entries appended below go to this record, the last in the list. It makes the file large
    // while a small run stands on either side of it.
    runs.AppendRecord().header = Header(0x09, 0x51, 0x03, 0x77);
    for (int e = 0; e < 20000; ++e)  // 120,000 bytes
        runs.AppendEntry(Entry(0x01, std::uint8_t(e), std::uint8_t(e >> 8)));
    runs.AppendRecord() = Run(2);
    const std::string big = Save("big.VTD", runs);
    // Named like a record file and larger than the real one, but its first bytes already show that
    // it is none. It is expected under notRecordFiles, not under damaged.
    test::WriteBytes(m_dir.Path() / "film.vtd", std::vector<std::uint8_t>(200000, 0x41));

    const SavedRunIndex::Counts counts = m_index.Refresh(TempDirPath());
    EXPECT_EQ(counts.files, 1u);
    EXPECT_EQ(counts.notRecordFiles, 1u);
    // The third run lies behind the 120,000 bytes of entries, so finding it shows that the file
    // was read to its end.
    EXPECT_EQ(Holding(runs), (std::vector<Files>{{big}, {big}, {big}}));
}

TEST_F(SavedRunIndexTest, OnlyChangedFilesAreReadAgainAndRemovedOnesAreForgotten)
{
    const std::string a = Save("a.VTD", List({Run(1)}));
    const std::string b = Save("b.VTD", List({Run(2)}));
    Save("c.VTD", List({Run(3)}));
    EXPECT_EQ(m_index.Refresh(TempDirPath()).read, 3u);
    EXPECT_EQ(m_index.Refresh(TempDirPath()).read, 0u) << "nothing changed";

    Save("a.VTD", List({Run(1), Run(4)}));  // larger: changed
    std::filesystem::remove(std::filesystem::path(m_dir.Path() / "c.VTD"));
    const SavedRunIndex::Counts counts = m_index.Refresh(TempDirPath());
    // Only a.VTD is read again. b.VTD is unchanged and keeps its runs from the first Refresh, and
    // c.VTD leaves the index without a read.
    EXPECT_EQ(counts.read, 1u);
    EXPECT_EQ(counts.files, 2u);
    EXPECT_EQ(Holding(List({Run(1), Run(2), Run(3), Run(4)})), (std::vector<Files>{{a}, {b}, {}, {a}}));
}

TEST_F(SavedRunIndexTest, RunsOfUnchangedFilesFollowThemWhenOthersComeAndGo)
{
    const std::string a = Save("a.VTD", List({Run(1)}));
    const std::string b = Save("b.VTD", List({Run(2), Run(3)}));
    const std::string c = Save("sub/c.VTD", List({Run(4)}));
    m_index.Refresh(TempDirPath());

    // The first file goes, one comes before the others and one after them:
    // every unchanged file has another place in the list.
    std::filesystem::remove(std::filesystem::path(m_dir.Path() / "a.VTD"));
    const std::string first = Save("0.VTD", List({Run(5)}));
    const std::string last = Save("z.VTD", List({Run(6), Run(2)}));
    const SavedRunIndex::Counts counts = m_index.Refresh(TempDirPath());
    // Only 0.VTD and z.VTD are read. The runs of b.VTD and sub/c.VTD are carried over to the
    // files' new positions; had they kept the old ones, the answers below would name the wrong
    // files.
    EXPECT_EQ(counts.read, 2u);
    EXPECT_EQ(counts.files, 4u);
    // Two runs in b.VTD, one in c.VTD, one in 0.VTD and two in z.VTD, with run 2 counted in both
    // of its files.
    EXPECT_EQ(m_index.RunCount(), 6u);
    EXPECT_EQ(Holding(List({Run(1), Run(2), Run(3), Run(4), Run(5), Run(6)})),
              (std::vector<Files>{{}, {b, last}, {b}, {c}, {first}, {last}}));

    // Removing alone reads nothing and still drops the file's runs.
    std::filesystem::remove(std::filesystem::path(m_dir.Path() / "0.VTD"));
    EXPECT_EQ(m_index.Refresh(TempDirPath()).read, 0u);
    EXPECT_EQ(m_index.RunCount(), 5u);
    EXPECT_EQ(Holding(List({Run(5), Run(3), Run(4)})), (std::vector<Files>{{}, {b}, {c}}));
}

TEST_F(SavedRunIndexTest, AFileDamagedSinceTheLastRefreshHoldsNoRunsAndIsCountedSkipped)
{
    const std::string a = Save("a.VTD", List({Run(1), Run(2)}));
    const std::string b = Save("b.VTD", List({Run(3)}));
    m_index.Refresh(TempDirPath());

    std::vector<std::uint8_t> cut = test::ReadBytes(m_dir.Path() / "a.VTD");
    // One byte short, the file still begins like a record file, so it counts as damaged and not as
    // notRecordFiles. None of its runs is kept, not even the first, whose bytes are all still
    // there.
    cut.pop_back();
    test::WriteBytes(m_dir.Path() / "a.VTD", cut);
    SavedRunIndex::Counts counts = m_index.Refresh(TempDirPath());
    EXPECT_EQ(counts.read, 1u);
    EXPECT_EQ(counts.files, 1u);
    EXPECT_EQ(counts.damaged, 1u);
    EXPECT_EQ(Holding(List({Run(1), Run(2), Run(3)})), (std::vector<Files>{{}, {}, {b}}));

    // Not read again while it stays as it is; read once it is whole again.
    counts = m_index.Refresh(TempDirPath());
    // The damaged file is remembered with its state, so it stays in the count without being opened
    // again.
    EXPECT_EQ(counts.read, 0u);
    EXPECT_EQ(counts.damaged, 1u);
    Save("a.VTD", List({Run(1), Run(2)}));
    counts = m_index.Refresh(TempDirPath());
    EXPECT_EQ(counts.read, 1u);
    EXPECT_EQ(counts.damaged, 0u);
    EXPECT_EQ(Holding(List({Run(1), Run(2), Run(3)})), (std::vector<Files>{{a}, {a}, {b}}));
}

TEST_F(SavedRunIndexTest, AFileChangedAfterTheRefreshConfirmsNothing)
{
    Save("a.VTD", List({Run(1)}));
    m_index.Refresh(TempDirPath());
    // The same size, other bytes: the fingerprint still points at the file,
    // and the comparison with its bytes says no.
    Save("a.VTD", List({Run(9)}));
    // No Refresh comes before this question, so the index still knows the file by run 1.
    EXPECT_EQ(Holding(List({Run(1)})), (std::vector<Files>{{}}));
}

TEST_F(SavedRunIndexTest, AMissingFolderHoldsNothing)
{
    Save("a.VTD", List({Run(1)}));
    m_index.Refresh(TempDirPath());
    // Refreshing over a folder that does not exist empties the index: the runs of the folder read
    // before do not linger. An empty path gives no files either.
    EXPECT_EQ(m_index.Refresh(m_dir / "no such folder").files, 0u);
    EXPECT_EQ(m_index.RunCount(), 0u);
    EXPECT_EQ(m_index.Refresh("").files, 0u);
}

TEST_F(SavedRunIndexTest, LinksToFilesAreFollowedAndLinksToFoldersAreNot)
{
    // A folder outside the one being indexed, so the link is the only way to run 7.
    test::TempDir outside;
    std::string message;
    const std::string elsewhere = outside / "elsewhere.VTD";
    ASSERT_TRUE(SaveRecordFile(elsewhere, List({Run(7)}), message)) << message;
    Save("sub/a.VTD", List({Run(1)}));
    std::error_code error;
    std::filesystem::create_symlink(outside.Path() / "elsewhere.VTD", m_dir.Path() / "link.VTD", error);
    // The second link is tried only if the first was made, so one check of the error afterwards
    // covers both. It points from sub back to the folder above, and a walk that followed it would
    // go round in circles.
    if (!error)
        std::filesystem::create_directory_symlink(m_dir.Path(), m_dir.Path() / "sub" / "loop", error);
    if (error)
        GTEST_SKIP() << "this system makes no links: " << error.message();

    const SavedRunIndex::Counts counts = m_index.Refresh(TempDirPath());
    EXPECT_EQ(counts.files, 2u) << "the loop is walked once, the linked file counted";
    // A linked file is named by the link's path inside the folder, not by the path of the file it
    // leads to.
    EXPECT_EQ(Holding(List({Run(7), Run(1)})), (std::vector<Files>{{Where("link.VTD")}, {Where("sub/a.VTD")}}));
}

// The library folders: a folder inside another (or the same one again, by
// another name) adds no file twice, a run in two of them is found in both,
// a folder gone holds nothing, and what is skipped is counted over all.
TEST_F(SavedRunIndexTest, SeveralFoldersAreReadAsOneEachFileOnce)
{
    const std::string a = Save("Documents/Velotrak/a.VTD", List({Run(1), Run(2)}));
    const std::string b = Save("Documents/Velotrak/March/b.VTD", List({Run(3)}));
    const std::string c = Save("Desktop/c.VTD", List({Run(2), Run(4)}));
    test::WriteBytes(m_dir.Path() / "Documents" / "Velotrak" / "March" / "broken.VTD", {1, 2, 3});
    test::WriteBytes(m_dir.Path() / "Desktop" / "cut.VTD", {'V', 'T'});
    const std::string velotrak = Where("Documents/Velotrak"), desktop = Where("Desktop");
    // The list holds a folder ahead of the one that contains it, the same folder spelled with
    // "..", one that does not exist, and the desktop twice. None of this may add a file a second
    // time.
    const std::vector<std::string> folders = {Where("Documents/Velotrak/March"), velotrak, desktop,
                                              Where("Documents/Velotrak/../Velotrak/"), Where("gone"), desktop};

    SavedRunIndex::Counts counts = m_index.Refresh(folders);
    EXPECT_EQ(counts.files, 3u);
    // The three good files and the two broken ones, each read once although several entries of the
    // list lead to them.
    EXPECT_EQ(counts.read, 5u);
    // Only the sum is checked, so the test does not say which of the two kinds a file of two or
    // three bytes falls under.
    EXPECT_EQ(counts.notRecordFiles + counts.damaged, 2u) << "a skipped file of each folder";
    EXPECT_EQ(m_index.RunCount(), 5u);
    // The order goes by path and not by the list of folders: "Desktop" sorts before "Documents",
    // so c comes ahead of a for run 2.
    EXPECT_EQ(Holding(List({Run(1), Run(2), Run(3), Run(4), Run(5)})),
              (std::vector<Files>{{a}, {c, a}, {b}, {c}, {}}));
    // The second Refresh finds nothing changed, yet the skipped files must still be counted, or
    // the text would change without any change on disk.
    EXPECT_EQ(SkippedText(counts), SkippedText(m_index.Refresh(folders))) << "the same folders, the same counts";

    // A folder gone holds nothing until it is back; the list stays as it is.
    std::filesystem::rename(m_dir.Path() / "Desktop", m_dir.Path() / "unplugged");
    counts = m_index.Refresh(folders);
    EXPECT_EQ(counts.files, 2u);
    // Run 2 is still found in the other folder, while run 4 was only in the folder that went.
    EXPECT_EQ(Holding(List({Run(2), Run(4)})), (std::vector<Files>{{a}, {}}));
    std::filesystem::rename(m_dir.Path() / "unplugged", m_dir.Path() / "Desktop");
    EXPECT_EQ(m_index.Refresh(folders).files, 3u);
    EXPECT_EQ(Holding(List({Run(4)})), (std::vector<Files>{{c}}));
}

TEST_F(SavedRunIndexTest, AFolderListedThroughALinkIntoAnotherIsReadOnce)
{
    const std::string a = Save("records/sub/a.VTD", List({Run(1)}));
    std::error_code error;
    std::filesystem::create_directory_symlink(m_dir.Path() / "records" / "sub", m_dir.Path() / "shortcut", error);
    if (error)
        GTEST_SKIP() << "this system makes no links: " << error.message();
    // The link is listed ahead of the real folder that contains its target, so the order alone
    // does not favour the real one.
    const SavedRunIndex::Counts counts = m_index.Refresh(std::vector<std::string>{Where("shortcut"), Where("records")});
    EXPECT_EQ(counts.files, 1u);
    // The file goes by its path in the real folder, although the link was listed first.
    EXPECT_EQ(Holding(List({Run(1)})), (std::vector<Files>{{a}}));
}

// Candidates from elsewhere (the library's model) are only places to look:
// the file's bytes there now decide.
TEST_F(SavedRunIndexTest, CandidatesAreConfirmedAgainstWhatTheFilesHoldAtTheirPlaces)
{
    // Run 1 stands at positions 0 and 2 and run 2 at position 1; the places in the cases below
    // refer to these.
    const std::string a = Save("a.VTD", List({Run(1), Run(2), Run(1)}));
    const std::string b = Save("b.VTD", List({Run(2)}));
    const std::string damaged = Where("damaged.VTD");
    test::WriteBytes(m_dir.Path() / "damaged.VTD", {'V', 'T', 0, 0});
    const std::string gone = Where("gone.VTD");
    struct Case {
        const char* what;
        TimingRecord run;
        Files files;
        // A place is an index into the case's files, then the run's position in that file, both
        // from 0. With the files {b, a}, the place {1, 1} means the second run of a.VTD.
        std::vector<RunPlace> places;
        Files holding;
    } cases[] = {
        {"at its place", Run(1), {a}, {{0, 0}}, {a}},
        {"at its second copy's place", Run(1), {a}, {{0, 2}}, {a}},
        {"another run at the place", Run(1), {a}, {{0, 1}}, {}},
        {"beyond the file's runs", Run(2), {a}, {{0, 7}}, {}},
        {"files given out of the order of their paths", Run(2), {b, a}, {{0, 0}, {1, 1}}, {a, b}},
        {"a file named twice", Run(1), {a, a}, {{0, 0}, {1, 2}}, {a}},
        {"a file that is gone", Run(1), {gone}, {{0, 0}}, {}},
        {"a damaged file", Run(1), {damaged}, {{0, 0}}, {}},
        {"no candidates", Run(1), {a}, {}, {}},
    };
    for (const Case& c : cases) {
        // Each case asks for one run, so there is one list of places and one list of files in the
        // answer. Places that lead nowhere, be it past the last run or into a missing file, give
        // an empty list and no failure.
        EXPECT_EQ(ConfirmCandidates(List({c.run}), RunCandidates{c.files, {c.places}}), (std::vector<Files>{c.holding}))
            << c.what;
    }

    // A file changed since its places were found: its old places no longer hold the run.
    Save("a.VTD", List({Run(2), Run(1)}));
    // Run 1 is still in the file, now at position 1, but only the given place is looked at and the
    // rest of the file is not searched.
    EXPECT_EQ(ConfirmCandidates(List({Run(1)}), RunCandidates{{a}, {{{0, 0}}}}), (std::vector<Files>{{}}));

    // A copy asked again takes the first copy's answer, whatever it was given.
    TimingRecord copy = Run(2);
    copy.header.bytes[5] = 0x42;
    // The copy comes with no places at all and still gets both files, as it is the same run as the
    // first. Run 3 is given a place that holds run 1, so its list stays empty.
    EXPECT_EQ(ConfirmCandidates(List({Run(2), Run(3), copy}), RunCandidates{{a, b}, {{{0, 0}, {1, 0}}, {{0, 1}}, {}}}),
              (std::vector<Files>{{a, b}, {}, {a, b}}));
}

}  // namespace
}  // namespace vt
