// The laps out of the window: the record on show copied as text (Copy
// Record, Ctrl+C, Ctrl+Insert) and every record exported as CSV.
#include "GuiTest.h"

#include <filesystem>

#include <wx/clipbrd.h>
#include <wx/uiaction.h>
#include <wx/xrc/xmlres.h>

#ifdef __WXMSW__
#include <windows.h>
#endif

#include "data/CsvReport.h"

namespace guitest {
namespace {

using vt::EntryKind;
using vt::test::Header;
using vt::test::Record;
using vt::test::Speed;
using vt::test::Time;

// MCH-001 with a lap, its speed and an average speed; MCH-002 with splits,
// a stop and a fastest time.
const vt::RecordList kTwo = vt::test::List({
    Record(Header(0x00, 0x10, 0x04, 0x42),
           {Time(EntryKind::LapTime, 1, 0, 1, 0, 0), Speed(EntryKind::LapSpeed, 1500),
            Speed(EntryKind::AverageSpeed, 1500)}),
    Record(Header(0x00, 0x30, 0x04, 0x42),
           {Time(EntryKind::LapTime, 1, 0, 1, 2, 3), Time(EntryKind::SplitTime, 1, 0, 1, 2, 3),
            Time(EntryKind::LapTime, 2, 0, 1, 1, 1), Time(EntryKind::SplitTime, 2, 0, 2, 3, 4),
            Time(EntryKind::StopTime, 0, 0, 2, 3, 4), Time(EntryKind::FastestTime, 0, 0, 1, 1, 1)}),
});

#ifdef __WXMSW__
const char* const kEol = "\r\n";
#else
const char* const kEol = "\n";
#endif

// The lines as text with the platform's line ends.
std::string Lines(std::initializer_list<const char*> lines)
{
    std::string text;
    for (const char* line : lines)
        text += std::string(line) + kEol;
    return text;
}

// The clipboard's text as another program would paste it.
std::string ClipboardText()
{
#ifdef __WXMSW__
    // Straight from the system, not through the toolkit that put it there.
    std::string text;
    if (!::OpenClipboard(nullptr))
        return "(the clipboard cannot be opened)";
    if (HANDLE data = ::GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* wide = static_cast<const wchar_t*>(::GlobalLock(data))) {
            text = wxString(wide).ToStdString(wxConvUTF8);
            ::GlobalUnlock(data);
        }
    }
    ::CloseClipboard();
    return text;
#else
    wxClipboardLocker locked;
    wxTextDataObject data;
    if (!locked || !wxTheClipboard->IsSupported(wxDF_UNICODETEXT) || !wxTheClipboard->GetData(data))
        return "(no text on the clipboard)";
    return data.GetText().ToStdString(wxConvUTF8);
#endif
}

void SetClipboardText(const wxString& text)
{
    wxClipboardLocker locked;
    ASSERT_FALSE(!locked);
    ASSERT_TRUE(wxTheClipboard->SetData(new wxTextDataObject(text)));
}

class LapDataOutTest : public WindowTest {
protected:
    // Presses a key in the form, as a user does with the Record box focused.
    void Press(int key, int modifiers)
    {
        Frame().Raise();
        View().RecordBox()->SetFocus();
        Pump(std::chrono::milliseconds(50));
        wxUIActionSimulator keys;
        keys.Char(key, modifiers);
        Pump(std::chrono::milliseconds(100));
    }
};

TEST_F(LapDataOutTest, CopyRecordPutsTheRecordOnShowOnTheClipboardAsTheFormShowsIt)
{
    Open(WriteFile("two.VTD", kTwo));
    SetClipboardText("before");
    ASSERT_TRUE(IsEnabled(XRCID("ID_COPY_RECORD")));
    Command(XRCID("ID_COPY_RECORD"));
    EXPECT_EQ(ClipboardText(), Lines({
                                   "03/4/24",
                                   "MCH-002",
                                   "Lap #\tLap Time\tSplit Time\tSpeed",
                                   "1\t0:01'02.03\t0:01'02.03\t",
                                   "2\t0:01'01.01\t0:02'03.04\t",
                                   "Stop\t0:02'03.04\t\t",
                                   "Fastest Time\t0:01'01.01",
                               }));

    // The other record, chosen in the box, by the keys: Ctrl+C and Ctrl+Insert.
    ChooseRecord(0);
    const std::string first = Lines({
        "01/4/24",
        "MCH-001",
        "Lap #\tLap Time\tSplit Time\tSpeed",
        "1\t0:01'00.00\t\t15.00",
        "Average Speed\t15.00",
    });
    for (int key : {int('C'), int(WXK_INSERT)}) {
        SetClipboardText("before");
        Press(key, wxMOD_CONTROL);
        EXPECT_TRUE(PumpUntil([&] { return ClipboardText() == first; }, std::chrono::seconds(3)))
            << "key " << key << ": " << ClipboardText();
    }
    EXPECT_FALSE(Doc().IsModified()) << "copying changes nothing";

    // On Windows the keys have the View menu told that it opens, and never
    // that it closes: "&Help" on the bar is still the help command after them.
    wxMenuBar* bar = Frame().GetMenuBar();
    wxMenu* help = bar->GetMenu(bar->GetMenuCount() - 1);
    bool shown = false;
    wxTEST_DIALOG(
        {
            for (wxEventType type : {wxEVT_MENU_OPEN, wxEVT_MENU_CLOSE}) {
                wxMenuEvent event(type, 0, help);
                event.SetEventObject(&Frame());
                Frame().ProcessWindowEvent(event);
            }
            EXPECT_TRUE(PumpUntil([&] { return shown; }, std::chrono::seconds(2)));
        },
        ExpectDialog("Velotrak Help", [&](wxDialog&) { shown = true; }));
}

TEST_F(LapDataOutTest, WithNoRecordOnShowCopyIsGreyedAndTheKeysDoNothing)
{
    ShowRecords(vt::RecordList{});
    SetClipboardText("before");
    EXPECT_FALSE(IsEnabled(XRCID("ID_COPY_RECORD")));
    Command(XRCID("ID_COPY_RECORD"));  // a box here would fail the test
    Press('C', wxMOD_CONTROL);
    Press(WXK_INSERT, wxMOD_CONTROL);
    EXPECT_EQ(ClipboardText(), "before");

    // A record deleted leaves nothing on show either.
    ShowRecords(vt::test::List({kTwo.At(0)}));
    EXPECT_TRUE(IsEnabled(XRCID("ID_COPY_RECORD")));
    wxTEST_DIALOG(Command(XRCID("IDC_DELETE_RECORD")), ExpectMessage("Delete MCH-001 record?", "Velotrak", wxYES));
    EXPECT_FALSE(IsEnabled(XRCID("ID_COPY_RECORD")));
    Command(XRCID("ID_COPY_RECORD"));
    EXPECT_EQ(ClipboardText(), "before");
}

#ifdef __WXMSW__
// Another program holding the clipboard open makes it refuse the record and
// the chart.
TEST_F(LapDataOutTest, AClipboardThatRefusesIsSaidOnce)
{
    ShowRecords(kTwo);
    HWND other = ::CreateWindowW(L"STATIC", L"holder", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(::OpenClipboard(other));
    wxTEST_DIALOG(Command(XRCID("ID_COPY_RECORD")),
                  ExpectMessage("The record could not be put on the clipboard.", "Velotrak", wxOK));
    wxTEST_DIALOG(Command(XRCID("ID_COPY_CHART")),
                  ExpectMessage("The chart could not be put on the clipboard.", "Velotrak", wxOK));
    // Said once: no box of the toolkit's own follows (one would fail the test).
    Pump(std::chrono::milliseconds(200));
    ::CloseClipboard();
    ::DestroyWindow(other);
}
#endif

TEST_F(LapDataOutTest, ExportCsvWritesEveryRecordForASpreadsheet)
{
    EXPECT_FALSE(IsEnabled(XRCID("ID_EXPORT_CSV"))) << "nothing to export in a new document";
    Open(WriteFile("two.VTD", kTwo));
    EXPECT_TRUE(IsEnabled(XRCID("ID_EXPORT_CSV")));

    // The document's name with ".csv" is proposed; a name typed without an
    // extension gets it.
    const std::string laps = m_dir / "laps";
    wxTEST_DIALOG(Command(XRCID("ID_EXPORT_CSV")), ExpectFileDialog(m_dir.Path().string(), "two.csv", laps));
    EXPECT_EQ(vt::test::ReadText(laps + ".csv"), std::string(vt::kCsvHeading) +
                                                     "MCH-001,01/4/24,1,60.00,,15.00\r\n"
                                                     "MCH-001,01/4/24,Average speed,,,15.00\r\n"
                                                     "MCH-002,03/4/24,1,62.03,62.03,\r\n"
                                                     "MCH-002,03/4/24,2,61.01,123.04,\r\n"
                                                     "MCH-002,03/4/24,Stop time,123.04,,\r\n"
                                                     "MCH-002,03/4/24,Fastest time,61.01,,\r\n");
    EXPECT_FALSE(Doc().IsModified()) << "exporting changes nothing";

    // A name taken by a folder: the text export's box, naming the file.
    const std::string taken = m_dir / "taken.csv";
    std::filesystem::create_directory(taken);
    std::string reason;
    ASSERT_FALSE(vt::ExportCsv(taken, kTwo, reason));
    wxTEST_DIALOG(Command(XRCID("ID_EXPORT_CSV")), ExpectFileDialog(m_dir.Path().string(), "two.csv", taken),
                  ExpectMessage("Cannot Open for writing", "taken.csv", wxOK, wxICON_WARNING, wxString::FromUTF8(reason)));
}

}  // namespace
}  // namespace guitest
