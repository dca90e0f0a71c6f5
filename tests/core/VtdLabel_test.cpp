// vtd label, vtd labels export and import, and the labels in vtd csv: run as
// a process on a labels' database in the test's own data folder.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "VtdRun.h"
#include "data/CsvReport.h"
#include "data/LabelStore.h"
#include "data/RecordFile.h"

#ifdef __linux__
#include "SmallDisk.h"
#endif

namespace vt {
namespace {

namespace fs = std::filesystem;
using namespace vt::test;

// Standard error's lines as written, whatever the system's text mode made
// of their ends.
std::string Said(const std::string& err)
{
    std::string text;
    for (std::size_t i = 0; i < err.size(); ++i) {
        // A "\r\n" pair becomes "\n", as the next turn of the loop adds the "\n". A carriage
        // return that stands alone or ends the text is kept, so a stray one still fails an exact
        // comparison.
        if (!(err[i] == '\r' && i + 1 < err.size() && err[i + 1] == '\n'))
            text += err[i];
    }
    return text;
}

// GoogleTest builds a new fixture for each test, so no label carries over from one to the next.
// The tests reach the same database in two ways: through vtd as a process and through LabelStore
// in this one.
class VtdLabelTest : public ::testing::Test {
protected:
    VtdLabelTest()
    {
        std::string message;
        // ASSERT_TRUE cannot be used in a constructor, so a failed load is recorded here and the
        // test still runs, with whatever m_records then holds.
        EXPECT_TRUE(LoadRecordFile(m_track, m_records, message)) << message;
    }
    // vtd with its standard output in a file of its own.
    VtdRun Run(const std::string& args) { return Vtd(m_dir, args + " > " + Q(m_out)); }
    // Run sends its output to the same file each time, so this gives the output of the latest Run;
    // read it before starting another.
    std::string Out() const { return ReadText(m_out); }
    // vtd label TRACK INDEX ARGS.
    VtdRun Label(int index, const std::string& args = "")
    {
        // The tool counts runs from 1 and m_records.At from 0: Label(2) is about the run
        // m_records.At(1). Without args the command prints the label, with them it changes it.
        return Run("label " + Q(m_track) + " " + std::to_string(index) + (args.empty() ? "" : " " + args));
    }
    LabelTable All()
    {
        LabelStore::Opened opened = LabelStore::Open(m_data.Database());
        LabelTable table;
        std::string error;
        // The && keeps a failed open from reaching ReadAll through a null store. Both error texts
        // are printed, as either step may be the one that failed.
        EXPECT_TRUE(opened.store && opened.store->ReadAll(table, error)) << opened.error << error;
        return table;
    }
    // The labels as a CSV file of the store holds them, times included.
    std::string Exported()
    {
        // Because the text holds the times, comparing it before and after a command also shows a
        // label that was rewritten with the same words.
        LabelStore::Opened opened = LabelStore::Open(m_data.Database());
        std::string text, error;
        std::size_t count = 0;
        EXPECT_TRUE(opened.store && opened.store->CsvText(text, count, error)) << opened.error << error;
        return text;
    }

    // Members are built in the order declared and destroyed in reverse: m_dir must stay ahead of
    // m_data and m_out, which are made from it.
    TempDir m_dir;
    DataFolder m_data{m_dir};
    const std::string m_track = (kSamples / "Track-2024-03-15.VTD").string();
    const std::string m_out = m_dir / "out.txt";
    RecordList m_records;
};

TEST_F(VtdLabelTest, SetsChangesAndClearsTheLabelOfTheRunAndPrintsIt)
{
    // Nothing labelled yet: an empty label, and no database made for it.
    VtdRun run = Label(2);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(Out(), "Run: MSP-002 15/3/24\nAthlete:\nEvent:\nNote:\n");
    EXPECT_FALSE(fs::exists(fs::path(m_data.Database())));

    // The steps build on one another, so shown is the label after all the steps so far: the second
    // sets the note alone and still shows the first one's athlete and event. Spaces around a value
    // are dropped, and an empty or blank value clears its field. The message names what was set
    // before what was cleared, and within each group keeps to athlete, event, note, whatever the
    // order of the arguments.
    const struct {
        std::string args;
        std::string said;
        std::string shown;  // what vtd label prints then
    } steps[] = {
        {"--athlete \" Anna K. \" --event \"400 m, relay\"", "vtd: MSP-002 15/3/24: athlete and event set\n",
         "Athlete: Anna K.\nEvent: 400 m, relay\nNote:\n"},
        {"--note \"went out fast\"", "vtd: MSP-002 15/3/24: note set\n",
         "Athlete: Anna K.\nEvent: 400 m, relay\nNote: went out fast\n"},
        {"--event \"800 m\" --athlete \"\"", "vtd: MSP-002 15/3/24: event set, athlete cleared\n",
         "Athlete:\nEvent: 800 m\nNote: went out fast\n"},
        {"--note \"\" --athlete \" \" --event \"\"", "vtd: MSP-002 15/3/24: athlete, event and note cleared\n",
         "Athlete:\nEvent:\nNote:\n"},
        {"--athlete Ben --note \"-5 s at the end\"", "vtd: MSP-002 15/3/24: athlete and note set\n",
         "Athlete: Ben\nEvent:\nNote: -5 s at the end\n"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.args);
        run = Label(2, step.args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(Said(run.err), step.said);
        // A change reports on standard error and leaves standard output empty.
        EXPECT_EQ(Out(), "");
        // A second process reads the label back, so what it prints has been through the database.
        run = Label(2);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(Out(), "Run: MSP-002 15/3/24\n" + step.shown);
    }
    // Only that run has it.
    ASSERT_EQ(All().Size(), 1u);
    // The five changes went to one entry, at place 0, under the key this process works out from
    // the run itself.
    EXPECT_EQ(All().Find(RunKey::Of(m_records.At(1))), 0u);

    // A note of several lines, as the window writes it, is printed under
    // its first; the same run in another file, at another place, has the
    // same label.
    {
        LabelStore::Opened window = LabelStore::Open(m_data.Database());
        ASSERT_TRUE(window.store) << window.error;
        std::string error;
        // std::nullopt leaves a field as it is, unlike an empty text, which clears it: the athlete
        // Ben from the last step is still shown below, with the new note.
        ASSERT_TRUE(window.store->Change(RunKey::Of(m_records.At(1)), {std::nullopt, std::nullopt, "fast start\nslow end"},
                                         error))
            << error;
    }
    RecordList other;
    other.Assign({m_records.At(2), m_records.At(1)});
    std::string message;
    ASSERT_TRUE(SaveRecordFile(m_dir / "other.VTD", other, message)) << message;
    run = Run("label " + Q(m_dir / "other.VTD") + " 2");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Out(), "Run: MSP-002 15/3/24\nAthlete: Ben\nEvent:\nNote: fast start\n  slow end\n");

    // A run the file does not hold is a usage error.
    run = Label(4, "--athlete Ben");
    EXPECT_EQ(run.status, 2);
    // The comparison stops at the first line end, so whatever the tool prints after the reason
    // does not matter here.
    EXPECT_EQ(Said(run.err).substr(0, Said(run.err).find('\n')),
              "vtd: no record 4: \"" + m_track + "\" holds 3 records");
}

TEST_F(VtdLabelTest, ARefusedChangeSaysWhyAndLeavesTheLabelAsItWas)
{
    ASSERT_EQ(Label(1, "--athlete Anna --event \"400 m\"").status, 0);
    // Taken after a label with two fields is in place, so that the refusals have something to
    // leave unchanged.
    const std::string before = Exported();
    // Each row joins a valid field to one of 201 characters, one over the limit of 200. The valid
    // field comes first on the command line, so a change stored in part would show in the
    // comparison at the end.
    const struct {
        std::string args;
        std::string said;
    } refused[] = {
        {"--athlete Ben --event " + std::string(201, 'e'),
         "vtd: the event has 201 characters; it may have at most 200. The label of MCH-001 15/3/24 is as it was.\n"},
        {"--note short --athlete " + std::string(201, 'a'),
         "vtd: the athlete has 201 characters; it may have at most 200. The label of MCH-001 15/3/24 is as it was.\n"},
    };
    for (const auto& r : refused) {
        const VtdRun run = Label(1, r.args);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(Said(run.err), r.said);
    }
    EXPECT_EQ(Exported(), before);
}

#ifdef __linux__
TEST_F(VtdLabelTest, AReadOnlyDatabaseShowsTheLabelAndRefusesAChange)
{
    ASSERT_EQ(Label(1, "--athlete Anna --event \"400 m\"").status, 0);
    const fs::path folder = fs::path(m_data.Database()).parent_path();
    // The bytes must be read before the folder is removed; they are written back once the small
    // disk is in place.
    const std::vector<std::uint8_t> bytes = ReadBytes(m_data.Database());
    fs::remove_all(folder);
    fs::create_directories(folder);
    SmallDisk disk(folder, "size=1m");
    // Where the disk cannot be set up, the test is skipped rather than failed.
    if (!disk.WhyNot().empty())
        GTEST_SKIP() << disk.WhyNot();
    WriteBytes(m_data.Database(), bytes);
    // The order matters: the database has to be written before the disk stops taking writes.
    ASSERT_TRUE(disk.ReadOnly(true)) << std::strerror(errno);

    VtdRun run = Label(1, "--athlete Ben");
    EXPECT_EQ(run.status, 1);
    // The start and the end of the message are fixed; the reason between them is left open.
    EXPECT_TRUE(Said(run.err).starts_with("vtd: cannot keep the change in \"" + m_data.Database() + "\": ")) << run.err;
    EXPECT_TRUE(Said(run.err).ends_with(". The label is as it was.\n")) << run.err;
    run = Label(1);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(Out(), "Run: MCH-001 15/3/24\nAthlete: Anna\nEvent: 400 m\nNote:\n");
    // The disk is made writable again before it is destroyed, which as a local happens before the
    // fixture's folders go.
    EXPECT_TRUE(disk.ReadOnly(false)) << std::strerror(errno);
}
#endif

// A database the program cannot use: each command says why and exits 1,
// but the CSV, which is whole without the labels, is written with a warning.
TEST_F(VtdLabelTest, ADatabaseOfALaterVersionIsLeftAloneAndTheCsvWrittenWithoutLabels)
{
    const std::string database = m_data.Database();
    fs::create_directories(fs::path(database).parent_path());
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(database.c_str(), &db), SQLITE_OK);
        // user_version is a number SQLite keeps in the file for the application's own use. Here it
        // is 3, one above the 2 this program knows, and the table has a column of its own.
        EXPECT_EQ(sqlite3_exec(db, "CREATE TABLE label (id INTEGER PRIMARY KEY, future BLOB); PRAGMA user_version=3;",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    // Read after sqlite3_close, when the file is complete, as the reference for the check at the
    // end that no command changed it.
    const std::vector<std::uint8_t> bytes = ReadBytes(database);
    const std::string why = "cannot open the labels' database \"" + database +
                            "\": it was made by a later version of the program (its schema is 3, this program's 2).";
    // The file to import exists, so that a missing file cannot be the reason the import fails.
    WriteBytes(m_dir / "labels.csv", std::vector<std::uint8_t>(kLabelCsvHeading, kLabelCsvHeading + 40));
    // Reading a label, changing one, exporting and importing all stop with the same sentence.
    for (const std::string& args : {"label " + Q(m_track) + " 1", "label " + Q(m_track) + " 1 --athlete Ann",
                                    "labels export " + Q(m_dir / "out.csv"), "labels import " + Q(m_dir / "labels.csv")}) {
        const VtdRun run = Run(args);
        EXPECT_EQ(run.status, 1) << args;
        EXPECT_EQ(Said(run.err), "vtd: " + why + "\n") << args;
    }
    EXPECT_FALSE(fs::exists(m_dir.Path() / "out.csv"));

    const VtdRun csv = Run("csv " + Q(m_track) + " " + Q(m_dir / "laps.csv"));
    EXPECT_EQ(csv.status, 0) << csv.err;
    EXPECT_EQ(Said(csv.err), "vtd: warning: " + why + " The runs are written without their labels.\n");
    std::string expected;
    // Called without labels, the report is the one the tool has to write when it can read none.
    AppendCsvReport(expected, m_records);
    EXPECT_EQ(ReadText(m_dir / "laps.csv"), expected);
    EXPECT_EQ(ReadBytes(database), bytes);
}

TEST_F(VtdLabelTest, TheCsvCarriesTheLabelsOfTheDatabase)
{
    // The quotes pass through three layers: \\\" in this source is \" on the command line and a
    // plain " in the label. In the CSV the quote is doubled and the whole field quoted, as the
    // last check in the loop spells out.
    ASSERT_EQ(Label(1, "--athlete \"Anna \\\"the rocket\\\" K.\" --event \"400 m, relay\" --note done").status, 0);
    ASSERT_EQ(Label(3, "--event Tempo").status, 0);
    const LabelTable table = All();
    ASSERT_EQ(table.Size(), 2u);
    // Both layouts carry the labels: the report with the laps and, with --runs, the list of runs.
    for (const bool runs : {false, true}) {
        const std::string out = m_dir / "out.csv";
        const VtdRun run = Vtd(m_dir, "csv " + Q(m_track) + " " + Q(out) + (runs ? " --runs" : ""));
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        std::string expected;
        runs ? AppendRunsCsv(expected, m_records, LabelsIn(table)) : AppendCsvReport(expected, m_records, LabelsIn(table));
        EXPECT_EQ(ReadText(out), expected);
        // The expected text comes from the program's own report functions, so fixed pieces of it
        // are checked as well. Run 3 has an event and no athlete, which leaves an empty field
        // between the date and Tempo.
        EXPECT_NE(expected.find("MCH-003,16/3/24,2024-03-16,,Tempo,"), std::string::npos) << expected;
        EXPECT_NE(expected.find("MCH-001,15/3/24,2024-03-15,\"Anna \"\"the rocket\"\" K.\",\"400 m, relay\","),
                  std::string::npos)
            << expected;
    }

    // A damaged database is set aside, as the window does, and said so.
    WriteBytes(m_data.Database(), std::vector<std::uint8_t>(5000, 'g'));
    const VtdRun run = Run("csv " + Q(m_track) + " " + Q(m_dir / "laps.csv"));
    EXPECT_EQ(run.status, 0) << run.err;
    // rfind with position 0 tests how the text starts: it gives 0 on a match there and npos
    // otherwise. The reason in the brackets is left open.
    EXPECT_EQ(Said(run.err).rfind("vtd: warning: the labels' database \"" + m_data.Database() + "\" could not be read (", 0),
              0u)
        << run.err;
    EXPECT_NE(run.err.find("and a new one was made."), std::string::npos) << run.err;
    std::string expected;
    // The new database has no labels in it, so the report is the plain one, although runs 1 and 3
    // were labelled before.
    AppendCsvReport(expected, m_records);
    EXPECT_EQ(ReadText(m_dir / "laps.csv"), expected);
}

TEST_F(VtdLabelTest, LabelsGoOutAndComeBackWhole)
{
    // No database yet: the heading alone, and none is made.
    const std::string file = m_dir / "labels.csv";
    VtdRun run = Run("labels export " + Q(file));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Said(run.err), "vtd: 0 labels exported\n");
    EXPECT_EQ(ReadText(file), kLabelCsvHeading);
    EXPECT_FALSE(fs::exists(fs::path(m_data.Database())));

    ASSERT_EQ(Label(1, "--athlete Anna --event \"400 m\"").status, 0);
    ASSERT_EQ(Label(2, "--athlete \"Ben, jr.\" --note \"said \\\"go\\\"\"").status, 0);
    ASSERT_EQ(Label(3, "--athlete Cleo").status, 0);
    ASSERT_EQ(Label(3, "--athlete \"\"").status, 0);  // cleared: the clearing travels too
    // The reference for the rest of the test. It includes the times, so an import that stamped
    // labels with its own time instead of the file's would not match it.
    const std::string held = Exported();

    run = Run("labels export " + Q(file));
    EXPECT_EQ(run.status, 0) << run.err;
    // Three runs, three labels: the one of run 3 counts although all its fields are empty.
    EXPECT_EQ(Said(run.err), "vtd: 3 labels exported\n");
    EXPECT_EQ(ReadText(file), held);
    run = Run("labels export -");
    EXPECT_EQ(run.status, 0) << run.err;
    // With - as the file, the CSV goes to standard output, which Run has sent to m_out.
    EXPECT_EQ(Out(), held);

    // Another machine: a new database, the file imported.
    fs::remove_all(fs::path(m_data.Path()));
    run = Run("labels import " + Q(file));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Said(run.err), "vtd: 3 labels imported, 0 kept newer\n");
    EXPECT_EQ(Exported(), held);
    run = Label(2);
    EXPECT_EQ(Out(), "Run: MSP-002 15/3/24\nAthlete: Ben, jr.\nEvent:\nNote: said \"go\"\n");

    // Again: nothing is newer in the file.
    run = Run("labels import " + Q(file));
    // The times in the file and in the database are equal here, and a tie counts as kept: 0 + 3
    // makes up the file's three labels.
    EXPECT_EQ(Said(run.err), "vtd: 0 labels imported, 3 kept newer\n");
    EXPECT_EQ(Exported(), held);

    // A label changed here since the export is kept; the others come in.
    fs::remove_all(fs::path(m_data.Path()));
    // Set after the export, so this label is not older than the file's one for the same run.
    ASSERT_EQ(Label(1, "--athlete Dora").status, 0);
    run = Run("labels import " + Q(file));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Said(run.err), "vtd: 2 labels imported, 1 kept newer\n");
    Label(1);
    // The label is kept whole, not merged field by field: the file has the event 400 m for this
    // run, and it does not come in.
    EXPECT_EQ(Out(), "Run: MCH-001 15/3/24\nAthlete: Dora\nEvent:\nNote:\n");
    Label(2);
    EXPECT_EQ(Out(), "Run: MSP-002 15/3/24\nAthlete: Ben, jr.\nEvent:\nNote: said \"go\"\n");
}

TEST_F(VtdLabelTest, AFaultyFileIsRefusedWholeNamingItsLine)
{
    ASSERT_EQ(Label(1, "--athlete Anna").status, 0);
    const std::string before = Exported();
    std::string text = kLabelCsvHeading;
    AppendLabelCsvLine(text, IdentityOf(m_records.At(2)), {"Cleo", "", ""}, 5000);
    // 00ff is 2 bytes, while an identity has 5 for the header and 5 for each entry, so 5, 10, 15
    // and so on. The other fields are in order, which leaves the identity as the fault to report.
    text += "00ff,Dan,,,2027-01-03T10:20:30Z\r\n";
    const std::string file = m_dir / "labels.csv";
    // Written as bytes, so that the line ends reach the file as they are on any system.
    WriteBytes(file, std::vector<std::uint8_t>(text.begin(), text.end()));

    VtdRun run = Run("labels import " + Q(file));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(Said(run.err), "vtd: cannot import \"" + file +
                                 "\": line 3: the identity is not a run's in hex (5 bytes of its header, then 5 of each "
                                 "entry). Nothing was imported.\n");
    EXPECT_EQ(Exported(), before);

    run = Run("labels import " + Q(m_dir / "missing.csv"));
    EXPECT_EQ(run.status, 1);
    // The system's own words for a missing file follow the colon, so the check covers the text
    // before them.
    EXPECT_EQ(Said(run.err).rfind("vtd: cannot read \"" + (m_dir / "missing.csv") + "\": ", 0), 0u) << run.err;
    EXPECT_EQ(Exported(), before);
}

}  // namespace
}  // namespace vt
