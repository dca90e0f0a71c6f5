// The record view: opening files, choosing and deleting records, the
// Export > Text command.
#include "GuiTest.h"

#ifndef __WXMSW__
#include <sys/stat.h>
#endif

#include <wx/xrc/xmlres.h>
#include <wx/uiaction.h>

#include "data/RecordFile.h"
#include "data/TextReport.h"

namespace guitest {
namespace {

using vt::EntryKind;
using vt::test::Header;
using vt::test::Record;
using vt::test::Speed;
using vt::test::Time;

// MCH-001 with laps and an average speed, MSP-002 without entries, MCH-003
// with a split of its own and no average speed.
const vt::RecordList kThree = vt::test::List({
    Record(Header(0x00, 0x10, 0x04, 0x42),
           {Time(EntryKind::LapTime, 1, 0, 1, 0, 0), Speed(EntryKind::LapSpeed, 1500),
            Speed(EntryKind::AverageSpeed, 1500)}),
    Record(Header(0x09, 0x20, 0x04, 0x42), {}),
    Record(Header(0x00, 0x30, 0x04, 0x42),
           {Time(EntryKind::LapTime, 1, 0, 1, 2, 3), Time(EntryKind::SplitTime, 1, 0, 1, 2, 3),
            Time(EntryKind::LapTime, 2, 0, 1, 1, 1), Time(EntryKind::SplitTime, 2, 0, 2, 3, 4),
            Time(EntryKind::StopTime, 0, 0, 2, 3, 4), Time(EntryKind::FastestTime, 0, 0, 1, 1, 1)}),
});

const std::vector<Row> kThirdRows = {
    {"1", "0:01'02.03", "0:01'02.03", ""},
    {"2", "0:01'01.01", "0:02'03.04", ""},
    {"Stop", "0:02'03.04", "", ""},
};

using RecordViewTest = WindowTest;

TEST_F(RecordViewTest, OpenShowsEveryRecordAndTheLastOne)
{
    // Something from before must not survive the open.
    Open(WriteFile("before.VTD", vt::test::List({kThree.At(0), kThree.At(0), kThree.At(0), kThree.At(0)})));
    ASSERT_EQ(RecordNames().size(), 4u);

    const std::string path = WriteFile("three.VTD", kThree);
    Open(path);
    EXPECT_EQ(RecordNames(), (std::vector<std::string>{"MCH-001", "MSP-002", "MCH-003"}));
    EXPECT_EQ(Form().recordBox->GetSelection(), 2);
    EXPECT_EQ(Text(Form().date), "03/4/24");
    EXPECT_EQ(Rows(), kThirdRows);
    EXPECT_EQ(SelectedRow(), 2) << "the Stop row, the last one written";
    EXPECT_EQ(Text(Form().fastestTime), "0:01'01.01");
    EXPECT_EQ(Text(Form().averageSpeed), "");
    EXPECT_TRUE(Form().deleteButton->IsEnabled());
    EXPECT_EQ(Doc().GetFilename(), path);
    EXPECT_FALSE(Doc().IsModified());
    EXPECT_EQ(Frame().GetTitle(), "three.VTD - Velotrak");
    EXPECT_EQ(App().DocManager()->GetFileHistory()->GetHistoryFile(0), path);
    EXPECT_EQ(App().DocManager()->GetFileHistory()->GetMaxFiles(), 4u);

    // The view's initial update runs again on each open: the columns stay four.
    Open(path);
    EXPECT_EQ(Form().lapList->GetColumnCount(), 4);
    const char* headings[] = {"Lap #", "Lap Time", "Split Time", "Speed"};
    const int widths[] = {50, 114, 114, 114};
    for (int c = 0; c < 4; ++c) {
        wxListItem column;
        column.SetMask(wxLIST_MASK_TEXT | wxLIST_MASK_WIDTH | wxLIST_MASK_FORMAT);
        Form().lapList->GetColumn(c, column);
        EXPECT_EQ(column.GetText(), headings[c]);
        EXPECT_EQ(column.GetWidth(), widths[c]);
        EXPECT_EQ(column.GetAlign(), wxLIST_FORMAT_CENTRE);
    }
}

TEST_F(RecordViewTest, ChoosingARecordShowsOnlyItsOwnEntries)
{
    Open(WriteFile("three.VTD", kThree));
    ChooseRecord(0);
    EXPECT_EQ(Text(Form().date), "01/4/24");
    EXPECT_EQ(Rows(), (std::vector<Row>{{"1", "0:01'00.00", "", "15.00"}}));
    EXPECT_EQ(Text(Form().averageSpeed), "15.00");
    EXPECT_EQ(Text(Form().fastestTime), "");

    // A record without entries: its date, nothing else, and it can be deleted.
    ChooseRecord(1);
    EXPECT_EQ(Text(Form().date), "02/4/24");
    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ(Text(Form().averageSpeed), "") << "left over from the record chosen before";
    EXPECT_TRUE(Form().deleteButton->IsEnabled());
}

TEST_F(RecordViewTest, WhatIsNotAFileIsRefusedWithoutWaiting)
{
    // Manual procedure: start the program with a folder (or, on Linux, a
    // named pipe nobody writes to) as its file; a message says why, at once.
    const std::string good = WriteFile("good.VTD", kThree);
    Open(good);
    std::vector<std::string> paths{m_dir / "a-folder"};
    std::filesystem::create_directory(paths.back());
#ifndef __WXMSW__
    paths.push_back(m_dir / "a-pipe");
    ASSERT_EQ(::mkfifo(paths.back().c_str(), 0600), 0);
#endif
    for (const std::string& path : paths) {
        vt::RecordList scratch;
        std::string reason;
        ASSERT_FALSE(vt::LoadRecordFile(path, scratch, reason));
        wxTEST_DIALOG(EXPECT_FALSE(App().OpenDocumentFile(wxString::FromUTF8(path))),
                      ExpectMessage(wxString::FromUTF8(reason), "Velotrak", wxOK));
        EXPECT_NE(reason.find(path), std::string::npos) << reason;
        EXPECT_EQ(Doc().GetFilename(), good) << path;
        EXPECT_EQ(Doc().Records().Count(), 3u) << path;
    }
}

TEST_F(RecordViewTest, ATurnedAwayFileChangesNothing)
{
    const std::string good = WriteFile("good.VTD", kThree);
    Open(good);
    wxTEST_DIALOG(Command(XRCID("IDC_DELETE_RECORD")), ExpectMessage("Delete MCH-003 record?", "Velotrak", wxYES));
    ASSERT_TRUE(Doc().IsModified());

    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"short.VTD", std::vector<std::uint8_t>(23, 0)},
        {"other.VTD", std::vector<std::uint8_t>(40, 0x41)},
        // A header that announces a record the file does not hold.
        {"cut.VTD", {0x10, 0, 0, 0, 0, 1, 'V', 'T', 0x3A, 0x11, 0, 0, 1, 0, 0, 0, 8, 0, 0, 0, 1, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const std::string bad = m_dir / c.name;
        vt::test::WriteBytes(bad, c.bytes);
        vt::RecordList scratch;
        std::string reason;
        ASSERT_FALSE(vt::LoadRecordFile(bad, scratch, reason));

        wxTEST_DIALOG(Command(wxID_OPEN), ExpectFileDialog(m_defaultFolder, "", bad),
                      ExpectMessage("Save changes to good.VTD?", "Velotrak", wxNO),
                      ExpectMessage(wxString::FromUTF8(reason), "Velotrak", wxOK));
        EXPECT_EQ(Doc().Records().Count(), 2u) << c.name;
        EXPECT_EQ(RecordNames(), (std::vector<std::string>{"MCH-001", "MSP-002"})) << c.name;
        EXPECT_EQ(Doc().GetFilename(), good) << c.name;
        EXPECT_EQ(Frame().GetTitle(), "good.VTD - Velotrak") << c.name;
        EXPECT_TRUE(Doc().IsModified()) << c.name;
    }
}

TEST_F(RecordViewTest, DeleteAsksAndKeepsTheBoxInStep)
{
    struct Case {
        int chosen;
        int answer;
        std::vector<std::string> names;
        int selected;
        const char* date;
        bool modified;
    } cases[] = {
        {1, wxYES, {"MCH-001", "MCH-003"}, 1, "03/4/24", true},  // the one after it moves up
        {2, wxYES, {"MCH-001", "MSP-002"}, 1, "02/4/24", true},  // the last: the one before
        {1, wxNO, {"MCH-001", "MSP-002", "MCH-003"}, 1, "02/4/24", false},
    };
    const std::string path = WriteFile("three.VTD", kThree);
    for (const Case& c : cases) {
        Open(path);
        ChooseRecord(c.chosen);
        const wxString name = Form().recordBox->GetString(unsigned(c.chosen));
        wxTEST_DIALOG(Command(XRCID("IDC_DELETE_RECORD")), ExpectMessage("Delete " + name + " record?", "Velotrak", c.answer));
        EXPECT_EQ(RecordNames(), c.names) << c.chosen;
        EXPECT_EQ(Doc().Records().Count(), c.names.size()) << c.chosen;
        EXPECT_EQ(Form().recordBox->GetSelection(), c.selected) << c.chosen;
        EXPECT_EQ(Text(Form().date), c.date) << c.chosen;
        EXPECT_EQ(Doc().IsModified(), c.modified) << c.chosen;
        Doc().Modify(false);
    }
}

TEST_F(RecordViewTest, DeletingTheOnlyRecordEmptiesTheForm)
{
    Open(WriteFile("one.VTD", vt::test::List({kThree.At(0)})));
    EXPECT_TRUE(IsEnabled(XRCID("ID_EXPORT_TEXT")));
    wxTEST_DIALOG(Command(XRCID("IDC_DELETE_RECORD")), ExpectMessage("Delete MCH-001 record?", "Velotrak", wxYES));
    EXPECT_TRUE(Doc().Records().Empty());
    EXPECT_TRUE(RecordNames().empty());
    EXPECT_TRUE(Rows().empty());
    for (wxTextCtrl* box : {Form().date, Form().averageTime, Form().fastestTime, Form().averageSpeed,
                            Form().fastestSpeed, Form().stopTime, Form().slowestSpeed})
        EXPECT_EQ(Text(box), "");
    EXPECT_FALSE(Form().deleteButton->IsEnabled());
    EXPECT_FALSE(IsEnabled(XRCID("ID_EXPORT_TEXT")));
    EXPECT_TRUE(Doc().IsModified());

    // With nothing selected the Delete key and the command ask nothing (an
    // unexpected box would fail the test).
    Command(XRCID("IDC_DELETE_RECORD"));
}

TEST_F(RecordViewTest, DeleteKeyAsksTheSameQuestion)
{
    // Manual procedure: open a file, press the Delete key, answer Yes.
    Open(WriteFile("three.VTD", kThree));
    Frame().Raise();
    Form().recordBox->SetFocus();
    wxUIActionSimulator keys;
    keys.MouseMove(Frame().GetScreenPosition() + wxPoint(40, 60));
    Pump(std::chrono::milliseconds(50));
    wxTEST_DIALOG(
        {
            keys.Char(WXK_DELETE);
            EXPECT_TRUE(PumpUntil([&] { return Doc().Records().Count() == 2; }));
        },
        ExpectMessage("Delete MCH-003 record?", "Velotrak", wxYES));
    EXPECT_EQ(RecordNames(), (std::vector<std::string>{"MCH-001", "MSP-002"}));
}

TEST_F(RecordViewTest, ExportTextWritesTheReport)
{
    EXPECT_FALSE(IsEnabled(XRCID("ID_EXPORT_TEXT"))) << "nothing to export in a new document";
    const std::string path = WriteFile("three.VTD", kThree);
    Open(path);
    EXPECT_TRUE(IsEnabled(XRCID("ID_EXPORT_TEXT")));

    // The proposed name is the document's with ".TXT"; a name typed without
    // an extension gets ".TXT".
    const std::string report = m_dir / "report";
    wxTEST_DIALOG(Command(XRCID("ID_EXPORT_TEXT")), ExpectFileDialog(m_dir.Path().string(), "three.TXT", report));
    std::string expected;
    vt::AppendTextReport(expected, kThree);
    EXPECT_EQ(vt::test::ReadText(report + ".TXT"), expected);
    EXPECT_FALSE(Doc().IsModified()) << "exporting changes nothing";

    // An existing file is replaced only after a Yes.
    vt::test::WriteBytes(report + ".TXT", {'o', 'l', 'd'});
    wxTEST_DIALOG(Command(XRCID("ID_EXPORT_TEXT")), ExpectFileDialog(m_dir.Path().string(), "three.TXT", report + ".TXT"),
                  ExpectMessage("report.TXT already exists.\nDo you want to replace it?", "Confirm Save As", wxNO));
    EXPECT_EQ(vt::test::ReadText(report + ".TXT"), "old");
    wxTEST_DIALOG(Command(XRCID("ID_EXPORT_TEXT")), ExpectFileDialog(m_dir.Path().string(), "three.TXT", report + ".TXT"),
                  ExpectMessage("report.TXT already exists.\nDo you want to replace it?", "Confirm Save As", wxYES));
    EXPECT_EQ(vt::test::ReadText(report + ".TXT"), expected);

    // A name that is taken by a folder cannot be written: the box names the
    // file in its caption.
    const std::string taken = m_dir / "taken.txt";
    std::filesystem::create_directory(taken);
    std::string reason;
    ASSERT_FALSE(vt::ExportText(taken, kThree, reason));
    wxTEST_DIALOG(Command(XRCID("ID_EXPORT_TEXT")), ExpectFileDialog(m_dir.Path().string(), "three.TXT", taken),
                  ExpectMessage("Cannot Open for writing", "taken.txt", wxOK, wxICON_WARNING, wxString::FromUTF8(reason)));
}

TEST_F(RecordViewTest, AnEntryWithoutItsRecordIsNeitherShownNorDeleted)
{
    // Should the Record box ever hold more entries than the document has
    // records, its extra entry must not be taken as a record.
    Open(WriteFile("one.VTD", vt::test::List({kThree.At(0)})));
    Form().recordBox->Append("MCH-002");
    ChooseRecord(1);
    EXPECT_EQ(Text(Form().date), "");
    EXPECT_TRUE(Rows().empty());
    EXPECT_FALSE(Form().deleteButton->IsEnabled());
    Command(XRCID("IDC_DELETE_RECORD"));  // no question, nothing removed
    EXPECT_EQ(Doc().Records().Count(), 1u);
}

TEST_F(RecordViewTest, PrintCommandsDoNothing)
{
    Open(WriteFile("three.VTD", kThree));
    Command(wxID_PRINT);
    EXPECT_EQ(Doc().Records(), kThree);
    EXPECT_FALSE(Doc().IsModified());
}

TEST_F(RecordViewTest, ADownloadDrawsItsEntriesOnlyIntoTheRecordOnShow)
{
    // The document tells the view what a download added; the view draws it
    // from the document's records, and only for the record it shows.
    Open(WriteFile("three.VTD", kThree));
    const vt::TimingRecord& third = kThree.At(2);
    Doc().AppendRecord(third.header);
    EXPECT_EQ(Form().recordBox->GetCount(), 4u);
    EXPECT_EQ(Form().recordBox->GetSelection(), 3) << "the new record is shown";
    EXPECT_TRUE(Rows().empty());
    Doc().AppendEntry(third.entries[0]);
    Doc().AppendEntry(third.entries[1]);
    EXPECT_EQ(Rows(), (std::vector<Row>{kThirdRows[0]}));

    ChooseRecord(0);  // the user looks at another record meanwhile
    const std::vector<Row> first = Rows();
    for (std::size_t i = 2; i < third.entries.size(); ++i)
        Doc().AppendEntry(third.entries[i]);
    EXPECT_EQ(Rows(), first) << "another record's entries stay out of this list";
    EXPECT_EQ(Text(Form().fastestTime), "") << "and out of its fields";

    ChooseRecord(3);
    EXPECT_EQ(Rows(), kThirdRows);
    EXPECT_EQ(Text(Form().fastestTime), "0:01'01.01");
}

}  // namespace
}  // namespace guitest
