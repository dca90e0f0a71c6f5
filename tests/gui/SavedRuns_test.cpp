// Runs already saved: a second download of the same timer, its runs marked
// against the record files of the library folders, counted, and the saved
// ones removed before the new ones are saved.
#include "GuiTest.h"

#include <algorithm>
#include <filesystem>

#include <wx/stattext.h>
#include <wx/xrc/xmlres.h>

#include "data/RecordFile.h"
#include "device/SimulatedTimer.h"
#include "resources/Strings.h"

namespace guitest {
namespace {

class SavedRunsTest : public WindowTest {
protected:
    // Plugs in the timer of the samples and waits for its five runs.
    vt::RecordList DownloadSample(vt::SimulatedTimer& timer)
    {
        timer.SetStream(vt::test::ReadBytes(std::filesystem::path(VT_SOURCE_DIR) / "samples" / "timer.bin"));
        timer.PlugIn();
        EXPECT_TRUE(PumpUntil([&] { return timer.Remaining() == 0 && Doc().Records().Count() == 5; }));
        return Doc().Records();
    }

    wxString Mark() { return Form().savedMark->GetLabel(); }
};

vt::RecordList Pick(const vt::RecordList& runs, std::initializer_list<std::size_t> which)
{
    vt::RecordList picked;
    for (std::size_t i : which)
        picked.AppendRecord() = runs.At(i);
    return picked;
}

TEST_F(SavedRunsTest, ASecondDownloadMarksCountsAndRemovesTheRunsSavedAlready)
{
    vt::SimulatedTimer& timer = UseSimulator();
    const vt::RecordList five = DownloadSample(timer);
    ASSERT_EQ(five.Count(), 5u);
    timer.Unplug();
    ASSERT_TRUE(PumpUntil([&] { return !Download().IsConnected(); }));

    // The folder holds the first and third runs, the third twice.
    const std::filesystem::path folder = std::filesystem::u8path(m_defaultFolder);
    std::filesystem::create_directory(folder / "older");
    std::string message;
    const std::string track = vt::test::TempDir::Utf8(folder / "Track-2024-03-15.VTD");
    ASSERT_TRUE(vt::SaveRecordFile(track, Pick(five, {0, 2}), message)) << message;
    ASSERT_TRUE(vt::SaveRecordFile(vt::test::TempDir::Utf8(folder / "older" / "Monday.VTD"), Pick(five, {2}), message))
        << message;
    Doc().Modify(false);
    Doc().OnNewDocument();
    View().OnInitialUpdate();

    DownloadSample(timer);
    ASSERT_TRUE(PumpUntil([&] { return StatusText() == "5 runs: 2 already saved, 3 new"; })) << StatusText();

    const wxString expected[] = {"Saved in Track-2024-03-15.VTD", "New run", "Saved in Monday.VTD and 1 more", "New run",
                                 "New run"};
    for (int i = 0; i < 5; ++i) {
        ChooseRecord(i);
        EXPECT_EQ(Mark(), expected[i]) << "record " << i + 1;
    }
    ChooseRecord(0);
    EXPECT_EQ(Form().savedMark->GetToolTipText(), wxString::FromUTF8(track));
    EXPECT_TRUE(Form().savedMark->IsShownOnScreen());
#ifndef __WXMSW__
    // The line is drawn, not only set: its words darken the form.
    Pump(std::chrono::milliseconds(100));
    wxStaticText& line = *Form().savedMark;
    const wxImage form = OnScreen(*View().Form().Panel());
    EXPECT_GT(DarkPixels(form, line.GetRect()), 20) << "the mark is not drawn";
#endif

    EXPECT_TRUE(IsEnabled(XRCID("ID_REMOVE_SAVED_RUNS")));
    wxTEST_DIALOG(Command(XRCID("ID_REMOVE_SAVED_RUNS")),
                  ExpectMessage("Remove the 2 runs already saved?", "Velotrak", wxYES));
    EXPECT_EQ(Doc().Records(), Pick(five, {1, 3, 4}));
    EXPECT_EQ(RecordNames().size(), 3u);
    EXPECT_TRUE(Doc().IsModified());
    EXPECT_EQ(Mark(), "New run");
    EXPECT_FALSE(IsEnabled(XRCID("ID_REMOVE_SAVED_RUNS")));
    EXPECT_EQ(StatusText(), "3 runs: 0 already saved, 3 new") << "the count follows the runs left";

    const std::string saved = vt::test::TempDir::Utf8(folder / "new.VTD");
    wxTEST_DIALOG(Command(wxID_SAVEAS), ExpectFileDialog(m_defaultFolder, "MCH-0001-15324", saved));
    EXPECT_EQ(vt::test::ReadBytes(saved), vt::RecordFileBytes(Pick(five, {1, 3, 4})));

    // Its own file holds every run now, and is no reason to remove one.
    ASSERT_TRUE(PumpUntil([&] { return Mark() == "Saved in new.VTD"; })) << Mark();
    EXPECT_FALSE(IsEnabled(XRCID("ID_REMOVE_SAVED_RUNS")));
    EXPECT_TRUE(PumpUntil([&] { return StatusText() == "3 runs: 3 already saved, 0 new"; })) << StatusText();
}

TEST_F(SavedRunsTest, ADocumentWhoseRunsNoOtherFileHoldsRemovesNothing)
{
    const vt::RecordList five = DownloadSample(UseSimulator());
    ASSERT_TRUE(PumpUntil([&] { return StatusText() == "5 runs: 0 already saved, 5 new"; })) << StatusText();
    EXPECT_EQ(Mark(), "New run");
    EXPECT_FALSE(IsEnabled(XRCID("ID_REMOVE_SAVED_RUNS")));
    Command(XRCID("ID_REMOVE_SAVED_RUNS"));
    EXPECT_EQ(Doc().Records(), five) << "no question, nothing removed";
}

// Manual procedure: with runs saved in Documents/Velotrak, save a download
// to the Desktop, then download the same timer again: the runs of both
// folders are saved already, and the dialogs open on the Desktop.
TEST_F(SavedRunsTest, ASaveElsewhereAddsItsFolderToTheLibraryAndTheRunsSavedBeforeStaySaved)
{
    vt::SimulatedTimer& timer = UseSimulator();
    const vt::RecordList five = DownloadSample(timer);
    timer.Unplug();
    ASSERT_TRUE(PumpUntil([&] { return !Download().IsConnected(); }));
    const std::filesystem::path records = std::filesystem::u8path(m_defaultFolder);
    std::string message;
    ASSERT_TRUE(vt::SaveRecordFile(vt::test::TempDir::Utf8(records / "Track.VTD"), Pick(five, {0, 2}), message));

    // Saved to the Desktop: the record folder moves there, and the library
    // keeps both.
    const std::string desktop = m_dir / "Desktop";
    std::filesystem::create_directory(std::filesystem::u8path(desktop));
    ShowRecords(Pick(five, {4}));
    wxTEST_DIALOG(Command(wxID_SAVEAS), ExpectFileDialog(m_defaultFolder, "Untitled.VTD",
                                                           vt::test::TempDir::Utf8(std::filesystem::u8path(desktop) / "last.VTD")));
    EXPECT_EQ(App().Settings().DefaultPath(), desktop);
    EXPECT_EQ(App().Settings().LibraryFolders(), (std::vector<std::string>{m_defaultFolder, desktop}));

    Doc().OnNewDocument();
    DownloadSample(timer);
    ASSERT_TRUE(PumpUntil([&] { return StatusText() == "5 runs: 3 already saved, 2 new"; })) << StatusText();
    ChooseRecord(0);
    EXPECT_EQ(Mark(), "Saved in Track.VTD");
    ChooseRecord(4);
    EXPECT_EQ(Mark(), "Saved in last.VTD");
    timer.Unplug();
    ASSERT_TRUE(PumpUntil([&] { return !Download().IsConnected(); }));

    // Into a folder the library holds already: the list stays as it is.
    const std::string march = vt::test::TempDir::Utf8(records / "March");
    std::filesystem::create_directory(std::filesystem::u8path(march));
    wxTEST_DIALOG(Command(wxID_SAVEAS), ExpectFileDialog(desktop, "MCH-0001-15324",
                                                           vt::test::TempDir::Utf8(records / "March" / "all.VTD")));
    EXPECT_EQ(App().Settings().DefaultPath(), march);
    EXPECT_EQ(App().Settings().LibraryFolders(), (std::vector<std::string>{m_defaultFolder, desktop}));

    // The Desktop gone (a disk unplugged) stays listed and holds nothing;
    // back, its runs are saved again.
    std::filesystem::remove(std::filesystem::u8path(march) / "all.VTD");
    std::filesystem::rename(std::filesystem::u8path(desktop), std::filesystem::u8path(m_dir / "away"));
    Doc().OnNewDocument();
    DownloadSample(timer);
    ASSERT_TRUE(PumpUntil([&] { return StatusText() == "5 runs: 2 already saved, 3 new"; })) << StatusText();
    EXPECT_EQ(App().Settings().LibraryFolders(), (std::vector<std::string>{m_defaultFolder, desktop}));
    timer.Unplug();
    ASSERT_TRUE(PumpUntil([&] { return !Download().IsConnected(); }));
    std::filesystem::rename(std::filesystem::u8path(m_dir / "away"), std::filesystem::u8path(desktop));
    Doc().Modify(false);
    Doc().OnNewDocument();
    DownloadSample(timer);
    ASSERT_TRUE(PumpUntil([&] { return StatusText() == "5 runs: 3 already saved, 2 new"; })) << StatusText();
}

// Manual procedure: put a file of 40 GB that declares four billion runs (a
// sparse file, nothing on disk) in the record folder, start, download: the
// window reads the rest of the folder, says what it skipped, and saves.
TEST_F(SavedRunsTest, AFileNoTimerCouldMakeInTheFolderIsSkippedAndSaid)
{
    const std::filesystem::path folder = std::filesystem::u8path(m_defaultFolder);
    std::vector<std::uint8_t> header = vt::RecordFileBytes(vt::RecordList());
    header[20] = header[21] = header[22] = header[23] = 0xFF;
    vt::test::WriteBytes(folder / "huge.VTD", header);
    std::filesystem::resize_file(folder / "huge.VTD", 40000000000ull);
    Doc().OnNewDocument();  // the folder read again
    const vt::RecordList five = DownloadSample(UseSimulator());
    ASSERT_TRUE(PumpUntil([&] { return StatusText() == "5 runs: 0 already saved, 5 new"; })) << StatusText();
    EXPECT_EQ(Mark(), "New run");
    EXPECT_EQ(Form().savedMark->GetToolTipText(), "1 file skipped: 1 too large");
    const std::string saved = vt::test::TempDir::Utf8(folder / "five");
    wxTEST_DIALOG(Command(wxID_SAVE), ExpectFileDialog(m_defaultFolder, "MCH-0001-15324", saved));
    EXPECT_EQ(vt::test::ReadBytes(saved + ".VTD"), vt::RecordFileBytes(five));
    ASSERT_TRUE(PumpUntil([&] { return Mark() == "Saved in five.VTD"; })) << Mark();
    EXPECT_EQ(Form().savedMark->GetToolTipText(), wxString::FromUTF8(saved + ".VTD") + "\n1 file skipped: 1 too large");
}

// Manual procedure: plug in a timer that pauses after every run
// (VT4410_SIM_PACE_MS=500); watch the status bar as the runs come, save,
// delete a run.
TEST_F(SavedRunsTest, TheStatusBarCountsEveryRunOfTheConnectionThroughPausesSavesAndDeletions)
{
    vt::SimulatedTimer& timer = UseSimulator();
    timer.SetPace(std::chrono::milliseconds(150));
    std::vector<wxString> said;
    auto watch = [&] {
        if (said.empty() || said.back() != StatusText())
            said.push_back(StatusText());
        return false;
    };
    const std::string saved = vt::test::TempDir::Utf8(std::filesystem::u8path(m_defaultFolder) / "five.VTD");
    timer.SetStream(vt::test::ReadBytes(std::filesystem::path(VT_SOURCE_DIR) / "samples" / "timer.bin"));
    timer.PlugIn();
    EXPECT_TRUE(PumpUntil([&] {
        watch();
        return timer.Remaining() == 0 && Doc().Records().Count() == 5 && StatusText().StartsWith("5 runs");
    }));
    Pump(std::chrono::milliseconds(400));
    watch();
    EXPECT_EQ(said.back(), "5 runs: 0 already saved, 5 new") << "a pause is no end of the connection's count";
    // Each count covers every run so far: never fewer than the one before.
    long last = 0;
    for (const wxString& text : said) {
        long runs = 0;
        if (text.EndsWith(" new") && text.BeforeFirst(' ').ToLong(&runs)) {
            EXPECT_GE(runs, last) << text;
            last = runs;
        }
    }
    wxTEST_DIALOG(Command(wxID_SAVE), ExpectFileDialog(m_defaultFolder, "MCH-0001-15324", saved));
    EXPECT_TRUE(PumpUntil([&] { return StatusText() == "5 runs: 5 already saved, 0 new"; })) << StatusText();
    wxTEST_DIALOG(Command(XRCID("IDC_DELETE_RECORD")), ExpectMessage("Delete MCH-0005 record?", "Velotrak", wxYES));
    EXPECT_TRUE(PumpUntil([&] { return StatusText() == "4 runs: 4 already saved, 0 new"; })) << StatusText();
}

// Manual procedure: download the five runs and save them as proposed; start
// again and download the same runs; File > Remove Saved Runs; Ctrl+S. The
// proposal is a new file; written over the first one, the question comes,
// and No keeps the file and the document as they were.
TEST_F(SavedRunsTest, RemovingSavedRunsThenSavingNeverEmptiesTheFileThatHeldThem)
{
    vt::SimulatedTimer& timer = UseSimulator();
    const vt::RecordList five = DownloadSample(timer);
    const std::filesystem::path folder = std::filesystem::u8path(m_defaultFolder);
    const std::string first = vt::test::TempDir::Utf8(folder / "MCH-0001-15324.VTD");
    wxTEST_DIALOG(Command(wxID_SAVE), ExpectFileDialog(m_defaultFolder, "MCH-0001-15324",
                                                       vt::test::TempDir::Utf8(folder / "MCH-0001-15324")));
    ASSERT_EQ(vt::test::ReadBytes(first), vt::RecordFileBytes(five));
    timer.Unplug();
    ASSERT_TRUE(PumpUntil([&] { return !Download().IsConnected(); }));
    Doc().OnNewDocument();
    View().OnInitialUpdate();

    DownloadSample(timer);
    ASSERT_TRUE(PumpUntil([&] { return Doc().SavedElsewhereCount() == 5; }));
    wxTEST_DIALOG(Command(XRCID("ID_REMOVE_SAVED_RUNS")),
                  ExpectMessage("Remove the 5 runs already saved?", "Velotrak", wxYES));
    ASSERT_TRUE(Doc().Records().Empty());

    // Written over the file that alone holds the five runs: asked, with No
    // as the default, and No keeps everything.
    const wxString question =
        "MCH-0001-15324.VTD holds 5 runs that no other record file holds. Replace it and lose them?";
    wxTEST_DIALOG(Command(wxID_SAVE), ExpectFileDialog(m_defaultFolder, "MCH-0001-15324-2", first),
                  ExpectMessage("MCH-0001-15324.VTD already exists.\nDo you want to replace it?", "Confirm Save As", wxYES),
                  ExpectMessage(question, "Velotrak", wxNO).NoIsDefault());
    EXPECT_EQ(vt::test::ReadBytes(first), vt::RecordFileBytes(five)) << "the file still holds its five runs";
    EXPECT_TRUE(Doc().IsModified());
    EXPECT_NE(Doc().GetFilename(), wxString::FromUTF8(first));

    // The proposal taken: a new file, and the first one as it was.
    const std::string second = vt::test::TempDir::Utf8(folder / "MCH-0001-15324-2");
    wxTEST_DIALOG(Command(wxID_SAVE), ExpectFileDialog(m_defaultFolder, "MCH-0001-15324-2", second));
    EXPECT_EQ(vt::test::ReadBytes(second + ".VTD"), vt::RecordFileBytes(vt::RecordList()));
    EXPECT_EQ(vt::test::ReadBytes(first), vt::RecordFileBytes(five));
    EXPECT_FALSE(Doc().IsModified());
}

// Runs dropped on purpose, or kept by another file, are no reason to ask;
// a run that only the replaced file holds is.
TEST_F(SavedRunsTest, ASaveAsksOnlyAboutRunsNothingElseHolds)
{
    vt::SimulatedTimer& timer = UseSimulator();
    const vt::RecordList five = DownloadSample(timer);
    timer.Unplug();
    ASSERT_TRUE(PumpUntil([&] { return !Download().IsConnected(); }));
    const std::filesystem::path folder = std::filesystem::u8path(m_defaultFolder);
    std::string message;
    ASSERT_TRUE(vt::SaveRecordFile(vt::test::TempDir::Utf8(folder / "other.VTD"), Pick(five, {4}), message));
    const std::string own = WriteFile("own.VTD", five);
    Doc().Modify(false);
    Open(own);

    // Deleted with Delete Record: on purpose, and saved without a word.
    ChooseRecord(3);
    wxTEST_DIALOG(Command(XRCID("IDC_DELETE_RECORD")), ExpectMessage("Delete MSP-004 record?", "Velotrak", wxYES));
    Command(wxID_SAVE);
    EXPECT_EQ(vt::test::ReadBytes(own), vt::RecordFileBytes(Pick(five, {0, 1, 2, 4})));

    // Over a file that holds the fifth run (other.VTD keeps it too) and one
    // that nothing else holds.
    vt::TimingRecord only = five.At(0);
    only.header.bytes[1] ^= 0x10;
    vt::RecordList target = Pick(five, {0, 4});
    target.AppendRecord() = only;
    const std::string over = vt::test::TempDir::Utf8(folder / "target.VTD");
    ASSERT_TRUE(vt::SaveRecordFile(over, target, message));
    Doc().Modify(true);
    const wxString replace = "target.VTD already exists.\nDo you want to replace it?";
    wxTEST_DIALOG(Command(wxID_SAVEAS), ExpectFileDialog("", "own.VTD", over),
                  ExpectMessage(replace, "Confirm Save As", wxYES),
                  ExpectMessage("target.VTD holds 1 run that no other record file holds. Replace it and lose the run?",
                                "Velotrak", wxNO));
    EXPECT_EQ(vt::test::ReadBytes(over), vt::RecordFileBytes(target)) << "No keeps it";
    EXPECT_EQ(Doc().GetFilename(), wxString::FromUTF8(own));
    wxTEST_DIALOG(Command(wxID_SAVEAS), ExpectFileDialog("", "own.VTD", over),
                  ExpectMessage(replace, "Confirm Save As", wxYES),
                  ExpectMessage("target.VTD holds 1 run that no other record file holds. Replace it and lose the run?",
                                "Velotrak", wxYES));
    EXPECT_EQ(vt::test::ReadBytes(over), vt::RecordFileBytes(Pick(five, {0, 1, 2, 4}))) << "Yes replaces it";
}

// The guard's other files come from the library's model once it is read,
// and from the folders themselves before: either way a run another file
// holds is kept, and no question asked.
TEST_F(SavedRunsTest, ARunAnotherFileHoldsIsNoReasonToAskBeforeOrAfterTheLibraryIsRead)
{
    vt::SimulatedTimer& timer = UseSimulator();
    const vt::RecordList five = DownloadSample(timer);
    timer.Unplug();
    ASSERT_TRUE(PumpUntil([&] { return !Download().IsConnected(); }));
    const std::filesystem::path folder = std::filesystem::u8path(m_defaultFolder);
    vt::TimingRecord kept = five.At(0);
    kept.header.bytes[1] ^= 0x10;
    std::string message;
    ASSERT_TRUE(vt::SaveRecordFile(vt::test::TempDir::Utf8(folder / "other.VTD"), Pick(five, {1}), message));
    ASSERT_TRUE(vt::SaveRecordFile(vt::test::TempDir::Utf8(folder / "keeps.VTD"), [&] {
        vt::RecordList list;
        list.AppendRecord() = kept;
        return list;
    }(), message));
    ASSERT_TRUE(PumpUntil([&] { return App().Library().Read() && App().Library().Model().FileCount() == 2; }));
    const std::string own = WriteFile("own.VTD", Pick(five, {0, 2, 3, 4}));
    Doc().Modify(false);
    Open(own);

    for (const bool read : {true, false}) {
        SCOPED_TRACE(read ? "the library read" : "the library being read again");
        vt::RecordList target = Pick(five, {0, 1});
        target.AppendRecord() = kept;
        const std::string over = vt::test::TempDir::Utf8(folder / "target.VTD");
        ASSERT_TRUE(vt::SaveRecordFile(over, target, message));
        ASSERT_TRUE(PumpUntil([&] { return App().Library().Model().FileCount() == 3; }));
        // The save itself, past its dialogs: the library's reading cannot
        // end between the two.
        if (!read)
            App().Library().UseFolders({m_defaultFolder});
        ASSERT_EQ(App().Library().Read(), read);
        {
            wxTEST_DIALOG_HOOK_CLASS noQuestion(__FILE__, __LINE__, __WXFUNCTION__);
            EXPECT_TRUE(Doc().OnSaveDocument(wxString::FromUTF8(over)));
            noQuestion.CheckUnmetExpectations();
        }
        EXPECT_EQ(vt::test::ReadBytes(over), vt::RecordFileBytes(Pick(five, {0, 2, 3, 4})));
        ASSERT_TRUE(PumpUntil([&] { return App().Library().Read(); }));
        Open(own);
    }
}

}  // namespace
}  // namespace guitest
