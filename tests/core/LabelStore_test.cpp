// The labels' database on a real SQLite in temporary folders: kept across
// openings, by the run and not the file, brought up from its first schema,
// written by two at once, set aside when damaged, refusing a change it
// cannot write, copied daily, exported and imported.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "TestSupport.h"
#include "data/LabelStore.h"
#include "data/SavedRuns.h"

#ifdef __linux__
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "SmallDisk.h"
#endif

namespace vt {
namespace {

namespace fs = std::filesystem;
using namespace vt::test;

// Times are counted in milliseconds, so a day is 86,400,000, which still fits the int arithmetic
// before it is widened to LabelTime.
constexpr LabelTime kDay = 24 * 3600 * 1000;
constexpr LabelTime kStart = 1798021230125;  // 2026-12-23T10:20:30.125Z

// Run n of a season: each differs from the others.
TimingRecord SeasonRun(unsigned n)
{
    // The header takes n as two bytes, high then low, so runs with different n below 65536 differ
    // there even where their times repeat. Run 1000 gets the bytes 0x03 and 0xE8, a lap of 1
    // minute 40.03 seconds (1000 % 60 is 40) and a split of 1 minute 2.00 seconds.
    return Record(Header(0x00, 0x51, 0x03, std::uint8_t(n >> 8), std::uint8_t(n)),
                  {Time(EntryKind::LapTime, 1, 0, 1, n % 60, 3), Time(EntryKind::SplitTime, 1, 0, 1, 2, n % 100)});
}
// Builds the record anew on each call. The tests find a label again by calling this with the same
// n, so equal n must give equal keys.
RunKey KeyOf(unsigned n) { return RunKey::Of(SeasonRun(n)); }

// Names all three fields, so an empty string here empties the stored field, while std::nullopt in
// a LabelChange leaves it as it is. Set("", "", "") therefore clears a label.
LabelChange Set(std::string athlete, std::string event, std::string note)
{
    return {std::move(athlete), std::move(event), std::move(note)};
}

// A connection of the test's own, to look at the file as SQLite has it.
class Sql {
public:
    // GoogleTest's ASSERT macros cannot be used in a constructor, so a failed open is recorded and
    // the test goes on. The default flags create a missing file but no missing folder: a test that
    // gets here before the store does must make the folder first.
    explicit Sql(const std::string& path, int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)
    {
        EXPECT_EQ(sqlite3_open_v2(path.c_str(), &m_db, flags, nullptr), SQLITE_OK) << path;
    }
    ~Sql() { sqlite3_close(m_db); }
    // sqlite3_exec runs the statements of the text one after another and stops at the first that
    // fails, so one call can set up a whole schema.
    void Run(const std::string& sql)
    {
        char* message = nullptr;
        EXPECT_EQ(sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK)
            << sql << ": " << (message ? message : "");
        // The message is allocated by SQLite and must go back to it; after a success it is null,
        // which sqlite3_free accepts.
        sqlite3_free(message);
    }
    // Gives the first column of the first row as text; SQLite converts numbers, so a count of one
    // reads "1". A statement that cannot be prepared or that yields no row gives "(none)", which
    // then shows up in the failed comparison.
    std::string Value(const std::string& sql)
    {
        sqlite3_stmt* statement = nullptr;
        std::string value = "(none)";
        if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        // The column's text belongs to the statement, so it has been copied into the string before
        // this. A statement left unfinalized would keep sqlite3_close from closing the connection.
        sqlite3_finalize(statement);
        return value;
    }
    sqlite3* Get() const { return m_db; }

private:
    sqlite3* m_db = nullptr;
};

using Row = std::tuple<std::uint64_t, RunIdentity, std::string, std::string, std::string, LabelTime>;
// Copies every column of the table into plain tuples, so that two tables can be compared whole,
// the order of their rows and the times of change included.
std::vector<Row> RowsOf(const LabelTable& table)
{
    std::vector<Row> rows;
    for (std::size_t i = 0; i < table.Size(); ++i) {
        const auto identity = table.Identity(i);
        rows.emplace_back(table.Fingerprint(i), RunIdentity(identity.begin(), identity.end()), table.Athlete(i),
                          table.Event(i), table.Note(i), table.ChangedAt(i));
    }
    return rows;
}

// The store is given a clock that reads m_now whenever it is called, so a test moves time by
// assigning to m_now. The clock holds a pointer to the fixture, so no store may outlive its test.
class LabelStoreTest : public ::testing::Test {
protected:
    // Expects an opening with nothing to report: any notice fails the test. Tests that look for a
    // notice or an error call LabelStore::Open themselves.
    std::unique_ptr<LabelStore> OpenStore(const std::string& path)
    {
        LabelStore::Opened opened = LabelStore::Open(path, [this] { return m_now; });
        EXPECT_TRUE(opened.store) << opened.error;
        EXPECT_EQ(opened.notice, "");
        return std::move(opened.store);
    }
    std::unique_ptr<LabelStore> OpenStore() { return OpenStore(m_path); }
    // An empty result means that the store answered and has no label to show; a failed reading is
    // recorded as a test failure here, so the two are not confused.
    std::optional<StoredLabel> Found(LabelStore& store, const RunKey& key)
    {
        std::optional<StoredLabel> found;
        std::string error;
        EXPECT_TRUE(store.Find(key, found, error)) << error;
        return found;
    }
    void Change(LabelStore& store, const RunKey& key, const LabelChange& change)
    {
        std::string error;
        EXPECT_TRUE(store.Change(key, change, error)) << error;
    }
    LabelTable All(LabelStore& store)
    {
        LabelTable table;
        std::string error;
        EXPECT_TRUE(store.ReadAll(table, error)) << error;
        return table;
    }

    // Must stay declared before m_path, whose initializer uses it: members are initialized in the
    // order of their declaration.
    TempDir m_dir;
    // In a folder that Open makes, as it makes the user's.
    std::string m_path = m_dir / "Velotrak/library.sqlite3";
    LabelTime m_now = kStart;
};

TEST_F(LabelStoreTest, ALabelIsKeptAcrossOpeningsAndChangedFieldByField)
{
    const RunKey key = KeyOf(1);
    {
        auto store = OpenStore();
        ASSERT_TRUE(store);
        EXPECT_FALSE(Found(*store, key));
        // The blanks around the name are there to be trimmed: it is read back below as "Anna K.".
        Change(*store, key, {" Anna K. ", "400 m", std::nullopt});
        m_now += 1000;
        // Only the note is named, so athlete and event must survive. The line ends are stored as a
        // bare \n and the last one is dropped, which gives "fast start\nslow end".
        Change(*store, key, {std::nullopt, std::nullopt, "fast start\r\nslow end\r\n"});
        // Refused whole: nothing of it is written.
        std::string error;
        // One character over the limit of 10000. The athlete beside it would be acceptable on its
        // own, so finding "Anna K." afterwards shows that the fields are not written one by one.
        EXPECT_FALSE(store->Change(key, {"Ben", std::nullopt, std::string(10001, 'n')}, error));
        EXPECT_EQ(error, "The note has 10001 characters; it may have at most 10000.");
    }
    // The block above has closed the first store, so what is read from here on comes from the file
    // and not from anything that store held in memory.
    auto store = OpenStore();
    ASSERT_TRUE(store);
    const auto found = Found(*store, key);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->label, (RunLabel{"Anna K.", "400 m", "fast start\nslow end"}));
    EXPECT_EQ(found->changedAt, kStart + 1000);
    const LabelTable table = All(*store);
    ASSERT_EQ(table.Size(), 1u);
    EXPECT_EQ(RowsOf(table)[0], Row(key.fingerprint, key.identity, "Anna K.", "400 m", "fast start\nslow end",
                                    kStart + 1000));

    // A change that changes nothing writes nothing, and a clock gone back
    // still makes a change newer than the last.
    m_now += 5000;
    // Athlete is named but equal to what is stored, so the time of change stays at kStart + 1000
    // although the clock now stands at kStart + 6000.
    Change(*store, key, {"Anna K.", std::nullopt, std::nullopt});
    EXPECT_EQ(Found(*store, key)->changedAt, kStart + 1000);
    m_now = kStart - kDay;
    Change(*store, key, {std::nullopt, "800 m", std::nullopt});
    // With the clock a day behind, the stored time is the last one plus a millisecond: kStart +
    // 1000 becomes kStart + 1001. An import decides by these times, so a later change must never
    // carry an earlier time.
    EXPECT_EQ(Found(*store, key)->changedAt, kStart + 1001);

    // Cleared: gone from the reading, but its clearing is kept.
    Change(*store, key, Set("", "", ""));
    EXPECT_FALSE(Found(*store, key));
    EXPECT_EQ(All(*store).Size(), 0u);
    // An empty label for a run that has none adds nothing.
    Change(*store, KeyOf(2), Set("", "", ""));
    store.reset();

    Sql sql(m_path);
    // The one row is the cleared label of run 1. Run 2 was given only an empty label and has no
    // row.
    EXPECT_EQ(sql.Value("SELECT count(*) FROM label"), "1");
    EXPECT_EQ(sql.Value("PRAGMA user_version"), "2");
    // WAL mode is recorded in the database file itself, so a fresh connection sees it without
    // having asked for it.
    EXPECT_EQ(sql.Value("PRAGMA journal_mode"), "wal");
}

TEST_F(LabelStoreTest, ALabelFollowsItsRunAndTwoRunsSharingAPrintKeepTheirOwn)
{
    auto store = OpenStore();
    ASSERT_TRUE(store);
    const TimingRecord run = SeasonRun(7);
    TimingRecord sameRun = run;  // from another file, which keeps other bytes 5
    // Byte 5 is changed in the header and in an entry, and the key must come out the same: the
    // label set through `run` is then found through `sameRun`.
    sameRun.header.bytes[5] = 0x33;
    sameRun.entries[0].bytes[5] = 0x44;
    Change(*store, RunKey::Of(run), {"Anna", std::nullopt, std::nullopt});
    ASSERT_TRUE(Found(*store, RunKey::Of(sameRun)));
    EXPECT_EQ(Found(*store, RunKey::Of(sameRun))->label.athlete, "Anna");

    // Another run made to share the first one's print.
    const RunKey shared{RunKey::Of(run).fingerprint, IdentityOf(SeasonRun(8))};
    EXPECT_FALSE(Found(*store, shared));
    Change(*store, shared, {"Ben", std::nullopt, std::nullopt});
    EXPECT_EQ(Found(*store, RunKey::Of(run))->label.athlete, "Anna");
    EXPECT_EQ(Found(*store, shared)->label.athlete, "Ben");
    // Run 8 has the identity just stored but another fingerprint, so a lookup has to match both
    // parts of the key.
    EXPECT_FALSE(Found(*store, KeyOf(8)));  // its own print has no label

    const LabelTable table = All(*store);
    ASSERT_EQ(table.Size(), 2u);
    // Both rows carry one fingerprint, so the table's Find has to compare identities to tell
    // Anna's row from Ben's.
    EXPECT_EQ(table.Fingerprint(0), table.Fingerprint(1));
    ASSERT_NE(table.Find(RunKey::Of(sameRun)), LabelTable::npos);
    EXPECT_EQ(table.Athlete(table.Find(RunKey::Of(sameRun))), "Anna");
    ASSERT_NE(table.Find(shared), LabelTable::npos);
    EXPECT_EQ(table.Athlete(table.Find(shared)), "Ben");
    EXPECT_EQ(table.Find(KeyOf(8)), LabelTable::npos);
}

TEST_F(LabelStoreTest, ADatabaseOfTheFirstSchemaIsBroughtUpToDate)
{
    // The test writes the file before any store is opened, and SQLite does not make folders.
    fs::create_directories(fs::path(m_path).parent_path());
    const RunKey first = KeyOf(1), second = KeyOf(2);
    {
        // The first schema as the program's first version made it.
        Sql sql(m_path);
        // This schema has no column for the time of change and marks itself with user_version 1.
        // The upgrade has to supply the time and leave 2 behind.
        sql.Run("PRAGMA journal_mode=WAL;"
                "CREATE TABLE label (id INTEGER PRIMARY KEY, fingerprint INTEGER NOT NULL, identity BLOB NOT NULL,"
                " athlete TEXT NOT NULL DEFAULT '', event TEXT NOT NULL DEFAULT '', note TEXT NOT NULL DEFAULT '');"
                "CREATE INDEX label_fingerprint ON label (fingerprint);"
                "PRAGMA user_version=1;");
        for (const auto& [key, athlete] : {std::pair{first, "Anna"}, std::pair{second, "Ben"}}) {
            // SQLite's integers are signed, so a fingerprint in the upper half of the unsigned
            // range goes in as the negative number with the same bits: 2^64 - 1 would be written
            // as -1. The identity is written as a blob literal in hex.
            sql.Run("INSERT INTO label (fingerprint, identity, athlete, note) VALUES (" +
                    std::to_string(std::int64_t(key.fingerprint)) + ", x'" + HexText(key.identity) + "', '" + athlete +
                    "', 'from the first version')");
        }
    }
    auto store = OpenStore();
    ASSERT_TRUE(store);
    const auto found = Found(*store, second);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->label, (RunLabel{"Ben", "", "from the first version"}));
    EXPECT_EQ(found->changedAt, kStart);  // first seen with a time now
    EXPECT_EQ(All(*store).Size(), 2u);
    m_now += 1;
    Change(*store, first, {std::nullopt, "400 m", std::nullopt});
    // The first change after the upgrade names only the event; the athlete and note carried over
    // from the old table must still be there.
    EXPECT_EQ(Found(*store, first)->label, (RunLabel{"Anna", "400 m", "from the first version"}));
    store.reset();
    EXPECT_EQ(Sql(m_path).Value("PRAGMA user_version"), "2");
}

TEST_F(LabelStoreTest, TwoStoresWritingAtOnceLoseNothing)
{
    // The window and vtd: two connections, each changing runs of its own and
    // a field of its own of one run both change.
    auto window = OpenStore(), console = OpenStore();
    ASSERT_TRUE(window && console);
    const RunKey shared = KeyOf(0);
    constexpr unsigned kChanges = 60;
    // Each thread appends only to the list of its own side, so no lock is needed, and the lists
    // are read after both threads have been joined.
    std::vector<std::string> errors[2];
    // Side 0 changes athletes and side 1 events in runs of their own, 1000 to 1059 and 2000 to
    // 2059. In the shared run side 0 writes the athlete and side 1 the note, so neither ever names
    // a field that the other one writes.
    const auto writer = [&](LabelStore& store, unsigned first, int side) {
        for (unsigned i = 0; i < kChanges; ++i) {
            std::string error;
            const std::string text = std::to_string(side) + "-" + std::to_string(i);
            const LabelChange own = side == 0 ? LabelChange{text, std::nullopt, std::nullopt}
                                              : LabelChange{std::nullopt, text, std::nullopt};
            const LabelChange both = side == 0 ? LabelChange{text, std::nullopt, std::nullopt}
                                               : LabelChange{std::nullopt, std::nullopt, text};
            if (!store.Change(KeyOf(first + i), own, error) || !store.Change(shared, both, error))
                errors[side].push_back(error);
        }
    };
    // std::ref is needed because std::thread copies its arguments, and a store is to be passed by
    // reference. Both stores read m_now through their clocks, so it must not be changed until the
    // threads are joined.
    std::thread a(writer, std::ref(*window), 1000u, 0), b(writer, std::ref(*console), 2000u, 1);
    a.join();
    b.join();
    EXPECT_EQ(errors[0], std::vector<std::string>());
    EXPECT_EQ(errors[1], std::vector<std::string>());

    const LabelTable table = All(*OpenStore());
    // 60 runs of each side and the shared one: 121 rows.
    EXPECT_EQ(table.Size(), 2 * kChanges + 1);
    for (unsigned i = 0; i < kChanges; ++i) {
        const std::size_t a0 = table.Find(KeyOf(1000 + i)), b0 = table.Find(KeyOf(2000 + i));
        ASSERT_NE(a0, LabelTable::npos) << i;
        ASSERT_NE(b0, LabelTable::npos) << i;
        EXPECT_EQ(table.Athlete(a0), "0-" + std::to_string(i));
        EXPECT_EQ(table.Event(b0), "1-" + std::to_string(i));
    }
    const std::size_t s = table.Find(shared);
    ASSERT_NE(s, LabelTable::npos);
    // Each side's last write to the shared run has to stand: "0-59" and "1-59". A store that wrote
    // back a whole label it had read earlier would put an old value over the other side's field.
    EXPECT_EQ(table.Label(s), (RunLabel{"0-" + std::to_string(kChanges - 1), "", "1-" + std::to_string(kChanges - 1)}));
}

TEST_F(LabelStoreTest, ADamagedFileIsKeptAsideUnderTheDayAndANewOneMade)
{
    const fs::path folder = fs::path(m_path).parent_path();
    fs::create_directories(folder);
    // A page of a real database overwritten; then a file that is no
    // database at all, the same day.
    {
        auto store = OpenStore();
        ASSERT_TRUE(store);
        // 200 notes of 300 characters make at least 60,000 bytes, more than the eight pages of
        // 4096 (32,768 bytes) asserted below. The damage then falls well inside the file.
        for (unsigned n = 0; n < 200; ++n)
            Change(*store, KeyOf(n), {"Athlete " + std::to_string(n), std::nullopt, std::string(300, 'x')});
    }
    std::vector<std::uint8_t> broken = ReadBytes(m_path);
    ASSERT_GT(broken.size(), 8 * 4096u);
    // Overwrites bytes 12,288 to 16,483: the fourth block of 4096 and the first 100 bytes of the
    // fifth. The start of the file is untouched, so it still looks like a database and the damage
    // has to be found further in.
    std::fill(broken.begin() + 3 * 4096, broken.begin() + 4 * 4096 + 100, 0xA5);
    const std::vector<std::uint8_t> garbage(10000, 'g');
    const std::string day = LocalDateText(m_now);
    // Both files are set aside on the same day, so the second name needs the "-2" to leave the
    // first file in place.
    const std::string kept[] = {TempDir::Utf8(folder / ("library-" + day + ".damaged.sqlite3")),
                                TempDir::Utf8(folder / ("library-" + day + "-2.damaged.sqlite3"))};

    int i = 0;
    for (const std::vector<std::uint8_t>* bytes : std::initializer_list<const std::vector<std::uint8_t>*>{&broken, &garbage}) {
        WriteBytes(m_path, *bytes);
        LabelStore::Opened opened = LabelStore::Open(m_path, [this] { return m_now; });
        ASSERT_TRUE(opened.store) << opened.error;
        EXPECT_NE(opened.notice.find("it is kept as \"" + kept[i] + "\", and a new one was made."), std::string::npos)
            << opened.notice;
        // The file set aside must hold the very bytes that were found, so that whatever can still
        // be read from it is not lost.
        EXPECT_EQ(ReadBytes(kept[i]), *bytes);
        EXPECT_EQ(All(*opened.store).Size(), 0u);
        Change(*opened.store, KeyOf(1), {"Anna", std::nullopt, std::nullopt});
        EXPECT_EQ(Found(*opened.store, KeyOf(1))->label.athlete, "Anna");
        ++i;
    }
    EXPECT_EQ(ReadBytes(kept[0]), broken);  // not overwritten by the second
    // Opened again, the new one is sound: nothing more to say.
    EXPECT_EQ(Found(*OpenStore(), KeyOf(1))->label.athlete, "Anna");
}

TEST_F(LabelStoreTest, ADatabaseOfALaterVersionIsLeftAlone)
{
    fs::create_directories(fs::path(m_path).parent_path());
    // The temporary connection is closed at the end of this statement, before the file's bytes are
    // read. Version 3 is one above what the store writes itself.
    Sql(m_path).Run("CREATE TABLE label (id INTEGER PRIMARY KEY, future BLOB); PRAGMA user_version=3;");
    const auto before = ReadBytes(m_path);
    const LabelStore::Opened opened = LabelStore::Open(m_path, [this] { return m_now; });
    EXPECT_FALSE(opened.store);
    EXPECT_NE(opened.error.find("made by a later version of the program"), std::string::npos) << opened.error;
    EXPECT_EQ(ReadBytes(m_path), before);
    // Neither a set-aside copy nor a journal file may appear beside a database that the store
    // declines to open.
    EXPECT_EQ(Names(fs::path(m_path).parent_path()), std::vector<std::string>{"library.sqlite3"});
}

TEST_F(LabelStoreTest, LabelsGoOutAndComeBackWholeWithAwkwardNotes)
{
    auto store = OpenStore();
    ASSERT_TRUE(store);
    // Between them the texts hold what a CSV reader can trip over: commas, quotes, line breaks
    // inside a field, an empty line, a tab, a leading formula after a semicolon, and UTF-8 of two
    // and four bytes. The last label is cleared again before the export.
    const LabelChange labels[] = {
        Set("Anna K.", "400 m, relay", "said \"go\", then\nwent; =SUM(A1)\ttab"),
        Set("Zo\xC3\xAB \xF0\x9F\x8F\x83", "", ""),
        Set("", "Tempo 6 \xC3\x97 1 km", "line one\n\nline three\n\"quoted\",\r\n"),
        Set("cleared", "", ""),
    };
    // Each label gets a second of its own, so run 0 is changed at kStart + 1000, which the file
    // must show as 10:20:31.125Z.
    for (unsigned n = 0; n < std::size(labels); ++n) {
        m_now += 1000;
        Change(*store, KeyOf(n), labels[n]);
    }
    m_now += 1000;
    Change(*store, KeyOf(3), Set("", "", ""));

    const std::string exported = m_dir / "labels.csv";
    std::size_t count = 0;
    std::string error;
    ASSERT_TRUE(store->ExportCsv(exported, count, error)) << error;
    EXPECT_EQ(count, 4u);  // the clearing too
    const std::string text = ReadText(exported);
    EXPECT_TRUE(text.starts_with("Identity,Athlete,Event,Note,Changed At\r\n")) << text;
    // The fields with a comma, a quote or a line break are quoted and their inner quotes doubled;
    // "Anna K." needs none of this. The line break within the note stays a bare \n while the line
    // itself ends in \r\n.
    EXPECT_NE(text.find(HexText(KeyOf(0).identity) + ",Anna K.,\"400 m, relay\",\"said \"\"go\"\", then\nwent; "
                                                       "=SUM(A1)\ttab\",2026-12-23T10:20:31.125Z\r\n"),
              std::string::npos)
        << text;

    auto elsewhere = OpenStore(m_dir / "elsewhere/library.sqlite3");
    ASSERT_TRUE(elsewhere);
    LabelStore::ImportCounts counts;
    ASSERT_TRUE(elsewhere->ImportCsv(exported, counts, error)) << error;
    EXPECT_EQ(counts.added, 4u);
    // The times of change are part of the rows, so the import must take them from the file and not
    // from the clock.
    EXPECT_EQ(RowsOf(All(*elsewhere)), RowsOf(All(*store)));
    EXPECT_EQ(All(*elsewhere).Size(), 3u);
    // ReadAll shows only three labels, so the clearing can be checked only by exporting again: it
    // must have come across for the two files to be equal.
    const std::string again = m_dir / "again.csv";
    ASSERT_TRUE(elsewhere->ExportCsv(again, count, error)) << error;
    EXPECT_EQ(ReadText(again), text);
}

TEST_F(LabelStoreTest, AnImportKeepsTheNewerChangeOfEachRun)
{
    auto store = OpenStore();
    ASSERT_TRUE(store);
    // Sets the clock for one change; the times are small round numbers, to be set against the 1000
    // and 2000 of the file's lines.
    const auto at = [&](LabelTime time, unsigned n, const LabelChange& change) {
        m_now = time;
        Change(*store, KeyOf(n), change);
    };
    at(1000, 1, Set("older here", "", ""));
    at(3000, 2, Set("newer here", "", ""));
    at(1000, 4, Set("cleared in the file", "", ""));
    at(1000, 5, Set("as new here", "", ""));

    std::string file = kLabelCsvHeading;
    const auto line = [&](unsigned n, const RunLabel& label, LabelTime time) {
        AppendLabelCsvLine(file, KeyOf(n).identity, label, time);
    };
    line(1, {"newer in the file", "", ""}, 2000);
    line(2, {"older in the file", "", ""}, 2000);
    line(3, {"only in the file", "", ""}, 2000);
    line(4, {"", "", ""}, 2000);
    line(5, {"as new in the file", "", ""}, 1000);
    const std::string path = m_dir / "labels.csv";
    WriteBytes(path, std::vector<std::uint8_t>(file.begin(), file.end()));

    LabelStore::ImportCounts counts;
    std::string error;
    ASSERT_TRUE(store->ImportCsv(path, counts, error)) << error;
    EXPECT_EQ(counts.added, 1u);
    // Runs 1 and 4 are changed, since the file's 2000 is later than 1000; for run 4 the newer
    // change is a clearing. Run 2 is kept because 3000 is later than 2000, and run 5 because equal
    // times leave the label that is already there.
    EXPECT_EQ(counts.changed, 2u);
    EXPECT_EQ(counts.kept, 2u);
    EXPECT_EQ(Found(*store, KeyOf(1))->label.athlete, "newer in the file");
    // The clock still stands at 1000 from the last change, so 2000 can only be the time given in
    // the file.
    EXPECT_EQ(Found(*store, KeyOf(1))->changedAt, 2000);
    EXPECT_EQ(Found(*store, KeyOf(2))->label.athlete, "newer here");
    EXPECT_EQ(Found(*store, KeyOf(3))->label.athlete, "only in the file");
    EXPECT_FALSE(Found(*store, KeyOf(4)));
    EXPECT_EQ(Found(*store, KeyOf(5))->label.athlete, "as new here");
}

TEST_F(LabelStoreTest, AFileWithAFaultImportsNothing)
{
    auto store = OpenStore();
    ASSERT_TRUE(store);
    m_now = 1000;
    Change(*store, KeyOf(1), Set("Anna", "", ""));
    std::string file = kLabelCsvHeading;
    AppendLabelCsvLine(file, KeyOf(1).identity, {"Ben", "", ""}, 5000);
    AppendLabelCsvLine(file, KeyOf(2).identity, {"Cleo", "", "two\nlines"}, 5000);
    // This line's time is a bare number and not ISO 8601. The two good lines before it are newer
    // than the stored label, so they would show if lines were written as they are read.
    file += HexText(KeyOf(3).identity) + ",Dan,,,5000\r\n";
    const std::string path = m_dir / "labels.csv";
    WriteBytes(path, std::vector<std::uint8_t>(file.begin(), file.end()));

    LabelStore::ImportCounts counts;
    std::string error;
    EXPECT_FALSE(store->ImportCsv(path, counts, error));
    EXPECT_EQ(error, "Cannot import \"" + path +
                         "\": line 5: the time \"5000\" is not one of ISO 8601 in UTC (2027-01-03T10:20:30Z). Nothing "
                         "was imported.");
    EXPECT_EQ(counts.added + counts.changed + counts.kept, 0u);
    EXPECT_EQ(Found(*store, KeyOf(1))->label.athlete, "Anna");
    EXPECT_FALSE(Found(*store, KeyOf(2)));
}

TEST_F(LabelStoreTest, TheLastThreeDailyCopiesAreKept)
{
    auto store = OpenStore();
    ASSERT_TRUE(store);
    const fs::path folder = fs::path(m_path).parent_path();
    const auto copyOf = [&](int day) {
        return TempDir::Utf8(folder / ("library-" + LocalDateText(kStart + day * kDay) + ".backup.sqlite3"));
    };
    std::string error;
    for (int day = 0; day < 5; ++day) {
        m_now = kStart + day * kDay;
        // The note names its day, so each copy can be recognized by its contents as well as by its
        // file name.
        Change(*store, KeyOf(1), {std::nullopt, std::nullopt, "day " + std::to_string(day)});
        ASSERT_TRUE(store->KeepDailyCopy(error)) << error;
    }
    // Again the same day: the day's copy stays as it was made.
    m_now += 1000;
    Change(*store, KeyOf(1), {std::nullopt, std::nullopt, "day 4, later"});
    ASSERT_TRUE(store->KeepDailyCopy(error)) << error;

    std::vector<std::string> copies;
    for (const std::string& name : Names(folder))
        if (name.find(".backup.") != std::string::npos)
            copies.push_back(TempDir::Utf8(folder / name));
    // Five days make five copies, and those of days 0 and 1 have to be gone again.
    EXPECT_EQ(copies, (std::vector<std::string>{copyOf(2), copyOf(3), copyOf(4)}));
    for (int day = 2; day < 5; ++day) {
        Sql copy(copyOf(day), SQLITE_OPEN_READONLY);
        // For day 4 this must be "day 4" and not "day 4, later": the second call on that day
        // succeeded without touching the copy.
        EXPECT_EQ(copy.Value("SELECT note FROM label"), "day " + std::to_string(day));
        EXPECT_EQ(copy.Value("PRAGMA quick_check"), "ok");
    }
}

#ifndef _WIN32
// Sets an environment variable for one test, and puts it back.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : m_name(name)
    {
        // The old value is copied before the variable is set, since setenv may invalidate the
        // pointer from getenv. An empty m_old means the variable was not set, which is different
        // from set to an empty text.
        if (const char* old = std::getenv(name))
            m_old = old;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~ScopedVariable() { m_old ? setenv(m_name, m_old->c_str(), 1) : unsetenv(m_name); }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

TEST(LabelStorePlaces, TheDatabaseLiesInTheUsersDataFolder)
{
    const ScopedVariable home("HOME", "/home/coach");
    {
        const ScopedVariable data("XDG_DATA_HOME", "/data/coach/");
        EXPECT_EQ(LabelDatabasePath(), "/data/coach/Velotrak/library.sqlite3");
    }
    // The cast gives the list's elements one type, const char*. Unset, empty and relative values
    // must all lead to the default place below HOME.
    for (const char* unusable : {static_cast<const char*>(nullptr), "", "relative/share"}) {
        const ScopedVariable data("XDG_DATA_HOME", unusable);
        EXPECT_EQ(LabelDatabasePath(), "/home/coach/.local/share/Velotrak/library.sqlite3") << (unusable ? unusable : "unset");
    }
}

TEST(LabelStorePlaces, TheCopiesAreNamedWithTheLocalDay)
{
    // POSIX time zones need no zone files: "UTC-14" is fourteen hours ahead.
    for (const auto& [zone, day] : {std::pair{"UTC0", "2026-12-23"}, std::pair{"UTC-14", "2026-12-24"},
                                    std::pair{"UTC+12", "2026-12-22"}}) {
        // 10:20 UTC is 00:20 of the next day fourteen hours ahead, and 22:20 of the day before
        // twelve hours behind. tzset makes the C library take up the new TZ.
        const ScopedVariable tz("TZ", zone);
        tzset();
        EXPECT_EQ(LocalDateText(kStart), day) << zone;
    }
    // The loop's last ScopedVariable has put TZ back by now; this makes the C library follow, so
    // later tests get their own zone again.
    tzset();
}
#else
TEST(LabelStorePlaces, TheDatabaseLiesInTheUsersLocalApplicationData)
{
    const char* local = std::getenv("LOCALAPPDATA");
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(LabelDatabasePath(), std::string(local) + "\\Velotrak\\library.sqlite3");
}
#endif

#ifdef __linux__
// Writes into `path` until the disk takes no more.
void Fill(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    const std::vector<char> block(4096, 'f');
    // When a block no longer fits, half of it is tried, down to a single byte, so that no room is
    // left at the end. A write that fails for another reason than a full disk fails the test.
    for (std::size_t size = block.size(); size > 0; size /= 2) {
        while (::write(fd, block.data(), size) > 0) {
        }
        ASSERT_EQ(errno, ENOSPC);
    }
    ::close(fd);
}

bool AnyDamagedFile(const fs::path& folder)
{
    for (const std::string& name : Names(folder))
        if (name.find("damaged") != std::string::npos)
            return true;
    return false;
}

TEST_F(LabelStoreTest, AFullDiskRefusesTheChangeAndKeepsTheOldLabel)
{
    SmallDisk disk(m_dir.Path(), "size=160k");
    // Where the small disk cannot be had, the test is skipped with the reason and does not fail.
    if (!disk.WhyNot().empty())
        GTEST_SKIP() << disk.WhyNot();
    const std::string path = m_dir / "library.sqlite3";
    const RunLabel old{"Anna", "400 m", "short"};
    auto store = OpenStore(path);
    ASSERT_TRUE(store);
    Change(*store, KeyOf(1), Set(old.athlete, old.event, old.note));
    Fill(m_dir / "filler");

    std::string error;
    // More than the log has room for: three bytes a character.
    std::string note;
    // 10,000 characters is the most a note may have, so the length is accepted and the 30,000
    // bytes are refused for want of room alone.
    for (int i = 0; i < 10000; ++i)
        note += "\xE2\x82\xAC";
    EXPECT_FALSE(store->Change(KeyOf(1), Set("Ben", "800 m", note), error));
    EXPECT_EQ(error, "Cannot keep the change in \"" + path + "\": the disk is full. The label is as it was.");
    EXPECT_EQ(Found(*store, KeyOf(1))->label, old);
    // A run without a label goes the same way: no half-made row may be left for it.
    EXPECT_FALSE(store->Change(KeyOf(2), Set("Cleo", "", note), error));
    EXPECT_FALSE(Found(*store, KeyOf(2)));
    store.reset();

    // Opened while the disk is still full: the labels as they were, or an
    // error; never a sound file taken for a damaged one.
    {
        LabelStore::Opened full = LabelStore::Open(path, [this] { return m_now; });
        if (full.store)
            EXPECT_EQ(Found(*full.store, KeyOf(1))->label, old);
        else
            EXPECT_NE(full.error, "");
        EXPECT_FALSE(AnyDamagedFile(m_dir.Path()));
    }
    fs::remove(m_dir.Path() / "filler");
    store = OpenStore(path);
    ASSERT_TRUE(store);
    EXPECT_EQ(Found(*store, KeyOf(1))->label, old);
    EXPECT_FALSE(Found(*store, KeyOf(2)));
    // The same change that was refused goes through once there is room.
    Change(*store, KeyOf(1), Set("Ben", "800 m", note));
    EXPECT_EQ(Found(*store, KeyOf(1))->label.athlete, "Ben");
    EXPECT_FALSE(AnyDamagedFile(m_dir.Path()));
}

TEST_F(LabelStoreTest, AReadOnlyFolderShowsTheLabelsAndRefusesChanges)
{
    SmallDisk disk(m_dir.Path(), "size=1m");
    if (!disk.WhyNot().empty())
        GTEST_SKIP() << disk.WhyNot();
    const std::string path = m_dir / "library.sqlite3";
    const RunLabel old{"Anna", "400 m", "short"};
    {
        auto store = OpenStore(path);
        ASSERT_TRUE(store);
        Change(*store, KeyOf(1), Set(old.athlete, old.event, old.note));
    }
    // The store in the block above is closed before the disk is made read-only, and the one below
    // before it is made writable again.
    ASSERT_TRUE(disk.ReadOnly(true)) << std::strerror(errno);

    {
        LabelStore::Opened opened = LabelStore::Open(path, [this] { return m_now; });
        ASSERT_TRUE(opened.store) << opened.error;
        LabelStore& store = *opened.store;
        EXPECT_TRUE(store.ReadOnly());
        EXPECT_NE(opened.notice.find("The labels in \"" + path + "\" can be read but not changed: "), std::string::npos)
            << opened.notice;
        EXPECT_EQ(All(store).Label(0), old);
        std::string error;
        EXPECT_FALSE(store.Change(KeyOf(1), Set("Ben", "", ""), error));
        EXPECT_TRUE(error.starts_with("Cannot keep the change in \"" + path + "\": ")) << error;
        EXPECT_TRUE(error.ends_with(". The label is as it was.")) << error;
        LabelStore::ImportCounts counts;
        // The line is handed over directly, without a CSV file, so it is the writing that fails
        // and not the reading.
        EXPECT_FALSE(store.Import({LabelLine{KeyOf(2).identity, {"Cleo", "", ""}, 1}}, counts, error));
        EXPECT_NE(error.find("Nothing was imported."), std::string::npos) << error;
        EXPECT_FALSE(store.KeepDailyCopy(error));
        EXPECT_NE(error, "");
        EXPECT_EQ(Found(store, KeyOf(1))->label, old);
    }
    // No database to read: nothing to show, and said so.
    const LabelStore::Opened none = LabelStore::Open(m_dir / "none.sqlite3", [this] { return m_now; });
    EXPECT_FALSE(none.store);
    EXPECT_NE(none.error.find("Cannot open the labels' database"), std::string::npos) << none.error;

    ASSERT_TRUE(disk.ReadOnly(false)) << std::strerror(errno);
    auto store = OpenStore(path);
    ASSERT_TRUE(store);
    EXPECT_FALSE(store->ReadOnly());
    EXPECT_EQ(Found(*store, KeyOf(1))->label, old);
    EXPECT_FALSE(Found(*store, KeyOf(2)));
}
#endif

}  // namespace
}  // namespace vt
