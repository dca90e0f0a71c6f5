// The Library window: every run of the library folders, newest first,
// found by typing and opened with Return in the main window.
#include "GuiTest.h"

#include <filesystem>

#include <wx/evtloop.h>
#include <wx/srchctrl.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>

#include <wx/xrc/xmlres.h>
#ifdef __WXMSW__
#include <wx/msw/wrapwin.h>
#endif

#include "data/LibraryModel.h"
#include "data/RecordFile.h"
#include "view/Utf8.h"
#include "view/LibraryFoldersDialog.h"
#include "view/LibraryFrame.h"

namespace guitest {
namespace {

using vt::test::Entry;
using vt::test::Header;
using vt::test::List;
using vt::test::Record;

// A run of the day `day` of March 2024 (a two-digit day in the header's
// digit pairs), with `laps` laps.
vt::TimingRecord RunOn(unsigned day, unsigned laps, std::uint8_t kind = 0x00)
{
    std::vector<vt::LapEntry> entries;
    for (unsigned lap = 1; lap <= laps; ++lap)
        entries.push_back(vt::test::Time(vt::EntryKind::LapTime, lap, 0, 1, 10 + lap % 40, 0));
    vt::TimingRecord run;
    run.header = Header(kind, std::uint8_t((day % 10) << 4 | day / 10), 0x03, 0x42);
    for (const vt::LapEntry& e : entries)
        run.entries.push_back(e);
    return run;
}

class LibraryTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        m_library = m_dir / "Library";
        std::filesystem::create_directory(m_library);
    }
    void TearDown() override
    {
        // The window keeps its search and its sort from one use to the next.
        if (Window() != nullptr) {
            Window()->SearchBox()->Clear();
            Window()->Hide();
        }
        App().Library().Model().SortBy(vt::LibraryColumn::Date, false);
        App().Library().UseFolders({});
        PumpUntil([&] { return App().Library().Read(); });
        WindowTest::TearDown();
    }

    // A file of the library folder, its path spelt as the library spells it.
    std::string In(const std::string& name) const
    {
        return vt::test::TempDir::Utf8((std::filesystem::u8path(m_library) / std::filesystem::u8path(name)).lexically_normal());
    }
    std::string Save(const std::string& name, const vt::RecordList& runs)
    {
        const std::string path = In(name);
        std::string message;
        EXPECT_TRUE(vt::SaveRecordFile(path, runs, message)) << message;
        return path;
    }
    // Reads the library folder and opens the window.
    void OpenLibrary()
    {
        App().Library().UseFolders({m_library});
        ASSERT_TRUE(PumpUntil([&] { return App().Library().Read(); }));
        Command(XRCID("ID_VIEW_LIBRARY"));
        ASSERT_NE(Window(), nullptr);
        Pump(std::chrono::milliseconds(50));
    }
    vt::LibraryFrame* Window() { return App().Library().Window(); }
    std::string Cell(long row, vt::LibraryColumn column)
    {
        return vt::ToUtf8(Window()->Table()->GetItemText(row, int(column)));
    }
    void Search(const wxString& text)
    {
        Window()->SearchBox()->SetValue(text);  // sends the text event as typing does
        Pump(std::chrono::milliseconds(20));
    }

    std::string m_library;
};

TEST_F(LibraryTest, ShowsEveryRunNewestFirstWithTheSearchBoxHoldingTheKeyboard)
{
    Save("early.VTD", List({RunOn(3, 4), RunOn(12, 2)}));
    Save("late.VTD", List({RunOn(25, 7)}));
    // The same run in a second file is one row, named by the first file.
    Save("copy.VTD", List({RunOn(12, 2)}));
    OpenLibrary();

    EXPECT_EQ(Window()->GetTitle(), "Library - Velotrak");
    ASSERT_EQ(Window()->Table()->GetItemCount(), 3);
    EXPECT_EQ(Cell(0, vt::LibraryColumn::Date), "25/3/24");
    EXPECT_EQ(Cell(0, vt::LibraryColumn::Laps), "7");
    EXPECT_EQ(Cell(1, vt::LibraryColumn::Date), "12/3/24");
    EXPECT_EQ(Cell(1, vt::LibraryColumn::File), "copy.VTD and 1 more");
    EXPECT_EQ(Cell(2, vt::LibraryColumn::Date), "03/3/24");
    EXPECT_EQ(vt::ToUtf8(Window()->CountLine()->GetLabel()), "3 runs");
    EXPECT_TRUE(Window()->ProgressLine()->GetLabel().empty());
    ASSERT_TRUE(PumpUntil([&] {
        wxWindow* focus = wxWindow::FindFocus();
        return focus == Window()->SearchBox() || (focus != nullptr && focus->GetParent() == Window()->SearchBox());
    }));
}

TEST_F(LibraryTest, FiveThousandRunsOfFiftyFilesShowAndNarrowAsYouType)
{
    for (unsigned f = 0; f < 50; ++f) {
        vt::RecordList runs;
        for (unsigned r = 0; r < 100; ++r) {
            vt::TimingRecord run = RunOn(1 + (f + r) % 28, 1 + r % 30, r % 2 == 0 ? 0x00 : 0x09);
            // Each file's runs differ from every other file's by their stop time.
            run.entries.push_back(vt::test::Time(vt::EntryKind::StopTime, 0, 0, f, r % 60, 0));
            runs.AppendRecord() = run;
        }
        Save("session-" + std::to_string(f) + ".VTD", runs);
    }
    OpenLibrary();
    EXPECT_EQ(Window()->Table()->GetItemCount(), 5000);
    EXPECT_EQ(vt::ToUtf8(Window()->CountLine()->GetLabel()), "5,000 runs");
    EXPECT_TRUE(Window()->ProgressLine()->GetLabel().empty()) << "the reading is done";
    Search("session-7.VTD");
    EXPECT_EQ(Window()->Table()->GetItemCount(), 100);
    EXPECT_EQ(vt::ToUtf8(Window()->CountLine()->GetLabel()), "100 of 5,000 runs");
    Search("session-7.VTD msp");
    EXPECT_EQ(Window()->Table()->GetItemCount(), 50);
}

TEST_F(LibraryTest, TheKeyboardGoesDownIntoTheTableTypesAheadClearsWithEscapeAndCtrlLBringsItBack)
{
    Save("a.VTD", List({RunOn(3, 4), RunOn(12, 2), RunOn(13, 1), RunOn(25, 7)}));
    OpenLibrary();
    Search("3/24");
    // Rows newest first: 25/3/24, 13/3/24, 12/3/24, 03/3/24.
    wxUIActionSimulator keys;
    keys.MouseMove(Window()->SearchBox()->GetScreenRect().GetLeftTop() + wxPoint(8, 8));
    auto focusIn = [](wxWindow* window) {
        return PumpUntil([window] {
            wxWindow* focus = wxWindow::FindFocus();
            return focus == window || (focus != nullptr && focus->GetParent() == window);
        });
    };
    ASSERT_TRUE(focusIn(Window()->SearchBox()));
    auto selected = [this] { return Window()->Table()->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); };
    auto press = [&](int key, int modifiers = wxMOD_NONE) {
        keys.Char(key, modifiers);
        Pump(std::chrono::milliseconds(50));
    };

    press(WXK_DOWN);
    ASSERT_TRUE(focusIn(Window()->Table()));
    EXPECT_EQ(selected(), 0);
    press('1');
    EXPECT_EQ(selected(), 1) << "the next row whose date starts with 1";
    press('1');
    EXPECT_EQ(selected(), 2) << "the same key again: the row after it that starts so";
    press('3');
    EXPECT_EQ(selected(), 1) << "13, round past the last row";
    EXPECT_EQ(Window()->Table()->GetSelectedItemCount(), 1);

    press(WXK_ESCAPE);
    EXPECT_TRUE(Window()->SearchBox()->GetValue().empty());
    EXPECT_EQ(Window()->Table()->GetItemCount(), 4);
    EXPECT_TRUE(focusIn(Window()->SearchBox()));

    // Hidden, Ctrl+L in the main window brings it back with the search box ready.
    Window()->Hide();
    Frame().Raise();
    Form().recordBox->SetFocus();
    keys.MouseMove(Frame().GetScreenPosition() + wxPoint(40, 60));
    Pump(std::chrono::milliseconds(50));
    press('l', wxMOD_CONTROL);
    ASSERT_TRUE(PumpUntil([&] { return Window()->IsShown(); }));
    EXPECT_TRUE(focusIn(Window()->SearchBox()));
}

TEST_F(LibraryTest, TheWindowKeepsItsSizeAndColumnWidthsFromOneOpeningToTheNext)
{
    Save("a.VTD", List({RunOn(3, 4)}));
    OpenLibrary();
    const int laps = int(vt::LibraryColumn::Laps);
    const int wide = Window()->Table()->GetColumnWidth(laps) + 37;
    Window()->Table()->SetColumnWidth(laps, wide);
    Window()->SetSize(wxSize(700, 450));
    const wxSize size = Window()->GetSize();
    // Kept as it goes, which is once the toolkit has destroyed it.
    wxWindow* const closed = Window();
    App().Library().CloseWindow();
    ASSERT_TRUE(PumpUntil([&] { return wxTopLevelWindows.Find(closed) == nullptr; }));

    Command(XRCID("ID_VIEW_LIBRARY"));
    ASSERT_NE(Window(), nullptr);
    EXPECT_EQ(Window()->Table()->GetColumnWidth(laps), wide);
    EXPECT_EQ(Window()->GetSize(), size);
    // The next test's window starts as a first one does.
    Window()->Table()->SetColumnWidth(laps, wide - 37);
    Window()->SetSize(wxSize(820, 560));
}

TEST_F(LibraryTest, WhileTheFoldersAreFirstReadALineSaysHowFarItIs)
{
    // Many small files: the reading takes long enough (each file is opened,
    // looked at and closed) for the window to hear of it more than once.
    constexpr int kFiles = 3000;
    for (int f = 0; f < kFiles; ++f) {
        vt::TimingRecord run = RunOn(1 + f % 28, 1);
        run.entries.push_back(vt::test::Time(vt::EntryKind::StopTime, 0, 0, f / 60, f % 60, 0));
        Save("f" + std::to_string(f) + ".VTD", List({run}));
    }
    App().Library().UseFolders({});
    ASSERT_TRUE(PumpUntil([&] { return App().Library().Read(); }));
    Command(XRCID("ID_VIEW_LIBRARY"));
    ASSERT_NE(Window(), nullptr);

    // The line as each piece of the reader's news finds it (this handler
    // runs before the library's own): however quickly the news comes, and
    // however many pieces one turn of the loop takes, each piece but the
    // first finds the line the piece before it left.
    std::string during;
    const auto look = [&](wxThreadEvent& news) {
        const std::string line = vt::ToUtf8(Window()->ProgressLine()->GetLabel());
        if (line.find(" of 3,000 files") != std::string::npos)
            during = line;
        news.Skip();
    };
    App().Library().Bind(wxEVT_THREAD, look);
    {
        // As in the program, a loop runs: the folders are watched at once,
        // before they are read, not at the loop's next turn.
        wxEventLoop loop;
        wxEventLoopActivator active(&loop);
        App().Library().UseFolders({m_library});
    }
    const bool read = PumpUntil([&] { return App().Library().Read(); });
    App().Library().Unbind(wxEVT_THREAD, look);
    ASSERT_TRUE(read);
    ASSERT_EQ(during.rfind("Reading ", 0), 0u) << "the count is known before the first file is read: " << during;
    EXPECT_EQ(during.substr(during.size() - 3), "\xE2\x80\xA6") << "an ellipsis ends it: " << during;
    EXPECT_TRUE(Window()->ProgressLine()->GetLabel().empty()) << "the line goes when the reading is done";
    EXPECT_EQ(vt::ToUtf8(Window()->CountLine()->GetLabel()), "3,000 runs");
}

TEST_F(LibraryTest, TypingFiltersTheRowsAndSaysHowManyOfHowMany)
{
    Save("a.VTD", List({RunOn(3, 4), RunOn(12, 2, 0x09)}));
    Save("b.VTD", List({RunOn(25, 7)}));
    OpenLibrary();
    Search("msp");
    ASSERT_EQ(Window()->Table()->GetItemCount(), 1);
    EXPECT_EQ(Cell(0, vt::LibraryColumn::Run), "MSP-002");
    EXPECT_EQ(vt::ToUtf8(Window()->CountLine()->GetLabel()), "1 of 3 runs");
    Search("3/24 b.VTD");
    ASSERT_EQ(Window()->Table()->GetItemCount(), 1);
    EXPECT_EQ(Cell(0, vt::LibraryColumn::Date), "25/3/24");
    Search("nothing like it");
    EXPECT_EQ(Window()->Table()->GetItemCount(), 0);
    Search("");
    EXPECT_EQ(Window()->Table()->GetItemCount(), 3);
}

TEST_F(LibraryTest, AClickOnAHeadingSortsByItsValueAndAgainTheOtherWay)
{
    Save("a.VTD", List({RunOn(3, 12), RunOn(12, 2), RunOn(25, 7)}));
    OpenLibrary();
    wxListEvent click(wxEVT_LIST_COL_CLICK, Window()->Table()->GetId());
    click.SetEventObject(Window()->Table());
    click.m_col = int(vt::LibraryColumn::Laps);
    Window()->Table()->ProcessWindowEvent(click);
    // Laps as numbers: 12 above 7 above 2, not "7" above "2" above "12".
    EXPECT_EQ(Cell(0, vt::LibraryColumn::Laps), "12");
    EXPECT_EQ(Cell(2, vt::LibraryColumn::Laps), "2");
    Window()->Table()->ProcessWindowEvent(click);
    EXPECT_EQ(Cell(0, vt::LibraryColumn::Laps), "2");
    EXPECT_EQ(Cell(2, vt::LibraryColumn::Laps), "12");
}

TEST_F(LibraryTest, ReturnOpensTheRunInTheMainWindowAndARunOfTheDocumentIsJustChosen)
{
    const std::string path = Save("a.VTD", List({RunOn(3, 4), RunOn(12, 2), RunOn(25, 7)}));
    OpenLibrary();
    // Newest first: row 1 is the file's second run.
    wxListEvent activate(wxEVT_LIST_ITEM_ACTIVATED, Window()->Table()->GetId());
    activate.SetEventObject(Window()->Table());
    activate.m_itemIndex = 1;
    Window()->Table()->ProcessWindowEvent(activate);
    EXPECT_EQ(vt::ToUtf8(Doc().GetFilename()), path);
    EXPECT_EQ(Form().recordBox->GetSelection(), 1);
    EXPECT_EQ(Text(Form().date), "12/3/24");

    activate.m_itemIndex = 2;
    Window()->Table()->ProcessWindowEvent(activate);
    EXPECT_EQ(Form().recordBox->GetSelection(), 0);
    EXPECT_EQ(Text(Form().date), "03/3/24");
}

TEST_F(LibraryTest, CompareOpensTheFirstOfTwoRunsAndComparesItWithTheSecondOfAnotherFile)
{
    Save("a.VTD", List({RunOn(3, 4)}));
    Save("b.VTD", List({RunOn(25, 7), RunOn(26, 3)}));
    OpenLibrary();
    constexpr long state = wxLIST_STATE_SELECTED;
    Window()->Table()->SetItemState(2, state, state);  // a.VTD's run
    Window()->Table()->SetItemState(0, state, state);  // b.VTD's second
    wxCommandEvent click(wxEVT_BUTTON, Window()->CompareButton()->GetId());
    click.SetEventObject(Window()->CompareButton());
    Window()->CompareButton()->ProcessWindowEvent(click);
    // The first selected, top to bottom, is on show; the other is compared.
    EXPECT_EQ(vt::ToUtf8(Doc().GetFilename()), In("b.VTD"));
    EXPECT_EQ(Text(Form().date), "26/3/24");
    ASSERT_TRUE(View().Chart().Control()->IsComparing());
    EXPECT_EQ(*View().Chart().Control()->ComparedRun(), RunOn(3, 4));
    EXPECT_TRUE(View().Chart().IsShown());
}

TEST_F(LibraryTest, ExportWritesTheRowsShownInTheirOrderAsTheRunsCsvWithTheirFile)
{
    const std::string a = Save("a.VTD", List({RunOn(3, 4), RunOn(12, 2, 0x09)}));
    Save("b.VTD", List({RunOn(25, 7, 0x09)}));
    OpenLibrary();
    Search("msp");
    const std::string out = m_dir / "out.csv";
    wxCommandEvent click(wxEVT_BUTTON, Window()->ExportButton()->GetId());
    click.SetEventObject(Window()->ExportButton());
    wxTEST_DIALOG(Window()->ExportButton()->ProcessWindowEvent(click),
                  ExpectFileDialog(vt::FromUtf8(m_defaultFolder), "Library.csv", vt::FromUtf8(out)));
    const std::string csv = vt::test::ReadText(out);
    EXPECT_EQ(csv, App().Library().Model().RowsCsv());
    // The heading, then the newest shown first; the file's full path last.
    EXPECT_EQ(csv.substr(0, csv.find("\r\n")),
              "Record,Date,Day,Athlete,Event,Laps,Stop Time,Average Time,Fastest Time,Average Speed,Fastest Speed,"
              "Note,File");
    EXPECT_NE(csv.find("\r\nMSP-001,25/3/24,2024-03-25,,,7,"), std::string::npos) << csv;
    EXPECT_NE(csv.find("MSP-002,12/3/24,2024-03-12,,,2,"), std::string::npos) << csv;
    EXPECT_LT(csv.find("MSP-001"), csv.find("MSP-002"));
    EXPECT_NE(csv.find(a), std::string::npos) << csv;
    EXPECT_EQ(csv.find("MCH-"), std::string::npos) << "a row the search hides is not written";
}

TEST_F(LibraryTest, FoldersSaysWhatEachFolderHoldsAndAFolderAddedThereJoinsTheLibrary)
{
    Save("a.VTD", List({RunOn(3, 4), RunOn(4, 4)}));
    Save("b.VTD", List({RunOn(5, 4)}));
    const std::string other = m_dir / "Elsewhere";
    std::filesystem::create_directory(other);
    std::string message;
    ASSERT_TRUE(vt::SaveRecordFile(vt::test::TempDir::Utf8(std::filesystem::u8path(other) / "c.VTD"), List({RunOn(9, 1)}), message)) << message;
    OpenLibrary();
    App().Settings().SetLibraryFolders({m_library});
    wxCommandEvent click(wxEVT_BUTTON, Window()->FoldersButton()->GetId());
    click.SetEventObject(Window()->FoldersButton());
    wxTEST_DIALOG(Window()->FoldersButton()->ProcessWindowEvent(click), ExpectDialog("Library Folders", [&](wxDialog& d) {
                      auto& dialog = static_cast<vt::LibraryFoldersDialog&>(d);
                      ASSERT_EQ(dialog.List()->GetItemCount(), 1);
                      EXPECT_EQ(vt::ToUtf8(dialog.List()->GetItemText(0, 0)), m_library);
                      EXPECT_EQ(dialog.List()->GetItemText(0, 1), "3");  // runs
                      EXPECT_EQ(dialog.List()->GetItemText(0, 2), "2");  // files
                      dialog.AddFolder(other);
                      dialog.AddFolder(In("inside"));  // a listed folder holds it: not added
                      EXPECT_EQ(dialog.List()->GetItemCount(), 2);
                  }));
    EXPECT_EQ(App().Settings().LibraryFolders(), (std::vector<std::string>{m_library, other}));
    ASSERT_TRUE(PumpUntil([&] { return App().Library().Read() && Window()->Table()->GetItemCount() == 4; }));
}

TEST_F(LibraryTest, AFileTheProgramSavesAppearsInTheTable)
{
    Save("a.VTD", List({RunOn(3, 4)}));
    OpenLibrary();
    ShowRecords(List({RunOn(20, 5)}));
    const std::string path = In("saved.VTD");
    ASSERT_TRUE(Doc().OnSaveDocument(vt::FromUtf8(path)));
    ASSERT_TRUE(PumpUntil([&] { return Window()->Table()->GetItemCount() == 2; }));
    EXPECT_EQ(Cell(0, vt::LibraryColumn::File), "saved.VTD");
}

TEST_F(LibraryTest, AFileChangedByAnotherProgramIsSeenInItsFolder)
{
    Save("a.VTD", List({RunOn(3, 4)}));
    OpenLibrary();
    Save("b.VTD", List({RunOn(9, 1), RunOn(10, 1)}));
    ASSERT_TRUE(PumpUntil([&] { return Window()->Table()->GetItemCount() == 3; }));
    std::filesystem::remove(std::filesystem::u8path(In("a.VTD")));
    ASSERT_TRUE(PumpUntil([&] { return Window()->Table()->GetItemCount() == 2; }));
}

// Each file seen only through a watch on its own folder: one there from the
// start, one made after the reading, and one moved in with its files.
TEST_F(LibraryTest, FilesAreSeenInEveryFolderUnderALibraryFolderAlsoInOnesMadeOrMovedInLater)
{
#ifdef __WXMSW__
    // Windows watches the tree itself; wine's watch of a tree tells nothing
    // of the files in its subfolders.
    if (::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr)
        GTEST_SKIP() << "wine's watch of a folder's tree does not report the files of its subfolders";
#endif
    namespace fs = std::filesystem;
    fs::create_directories(fs::u8path(In("season")));
    Save("season/a.VTD", List({RunOn(1, 1)}));
    OpenLibrary();
    ASSERT_EQ(Window()->Table()->GetItemCount(), 1);
    Save("season/b.VTD", List({RunOn(2, 1)}));
    ASSERT_TRUE(PumpUntil([&] { return Window()->Table()->GetItemCount() == 2; }));

    fs::create_directories(fs::u8path(In("new")));
    Save("new/c.VTD", List({RunOn(3, 1)}));
    ASSERT_TRUE(PumpUntil([&] { return Window()->Table()->GetItemCount() == 3; }));
    Save("new/d.VTD", List({RunOn(4, 1)}));
    ASSERT_TRUE(PumpUntil([&] { return Window()->Table()->GetItemCount() == 4; })) << "a folder made later is watched";

    const fs::path outside = m_dir / "outside";
    fs::create_directories(outside / "deep");
    std::string message;
    ASSERT_TRUE(vt::SaveRecordFile(vt::test::TempDir::Utf8(outside / "deep" / "e.VTD"), List({RunOn(5, 1)}), message));
    fs::rename(outside, fs::u8path(In("moved")));
    ASSERT_TRUE(PumpUntil([&] { return Window()->Table()->GetItemCount() == 5; }));
    Save("moved/deep/f.VTD", List({RunOn(6, 1)}));
    ASSERT_TRUE(PumpUntil([&] { return Window()->Table()->GetItemCount() == 6; }))
        << "the folders of a folder moved in are watched";
    EXPECT_EQ(Cell(0, vt::LibraryColumn::File), "f.VTD");
}

}  // namespace
}  // namespace guitest
