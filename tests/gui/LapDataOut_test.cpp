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

// The clipboard's HTML as a spreadsheet pastes it (on Windows the
// registered "HTML Format", its header included).
std::string ClipboardHtml()
{
#ifdef __WXMSW__
    std::string html;
    const UINT format = ::RegisterClipboardFormatW(L"HTML Format");
    if (!::OpenClipboard(nullptr))
        return "(the clipboard cannot be opened)";
    if (HANDLE data = ::GetClipboardData(format)) {
        if (const auto* bytes = static_cast<const char*>(::GlobalLock(data))) {
            html.assign(bytes, ::strnlen(bytes, ::GlobalSize(data)));
            ::GlobalUnlock(data);
        }
    }
    ::CloseClipboard();
    return html;
#else
    wxClipboardLocker locked;
    wxHTMLDataObject data;
    if (!locked || !wxTheClipboard->IsSupported(wxDF_HTML) || !wxTheClipboard->GetData(data))
        return "(no HTML on the clipboard)";
    return data.GetHTML().ToStdString(wxConvUTF8);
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
        Form().recordBox->SetFocus();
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

// Manual procedure: open a record file, Copy Record, paste into a
// spreadsheet: the lap times add up. (Gnumeric's importer stands for the
// spreadsheet where it is installed.)
TEST_F(LapDataOutTest, CopyRecordPutsATableOfNumbersBesideTheTextForSpreadsheets)
{
    Open(WriteFile("two.VTD", kTwo));
    Command(XRCID("ID_COPY_RECORD"));
    const std::string html = ClipboardHtml();
    const std::string table = "<table>\r\n"
                              "<tr><td>2024-04-03</td></tr>\r\n"
                              "<tr><td>MCH-002</td></tr>\r\n"
                              "<tr><th>Lap #</th><th>Lap Time</th><th>Split Time</th><th>Speed</th></tr>\r\n"
                              "<tr><td>1</td><td>62.03</td><td>62.03</td><td></td></tr>\r\n"
                              "<tr><td>2</td><td>61.01</td><td>123.04</td><td></td></tr>\r\n"
                              "<tr><td>Stop</td><td>123.04</td><td></td><td></td></tr>\r\n"
                              "<tr><td>Fastest Time</td><td>61.01</td></tr>\r\n"
                              "</table>";
    EXPECT_NE(html.find(table), std::string::npos) << html;
    EXPECT_EQ(ClipboardText().substr(0, 8), std::string("03/4/24") + kEol[0]) << "the text stays as the window shows it";

#ifndef __WXMSW__
    if (std::system("command -v ssconvert >/dev/null") != 0)
        GTEST_SKIP() << "ssconvert (package gnumeric) is not installed";
    // The cells a spreadsheet makes of the table: the times are numbers.
    const std::string in = m_dir / "pasted.html", out = m_dir / "pasted.gnumeric";
    vt::test::WriteBytes(in, std::vector<std::uint8_t>(html.begin(), html.end()));
    ASSERT_EQ(std::system(("ssconvert --import-type=Gnumeric_html:html '" + in + "' '" + out + "' 2>/dev/null").c_str()), 0);
    const std::string xml = m_dir / "pasted.xml";
    ASSERT_EQ(std::system(("gzip -dc '" + out + "' > '" + xml + "'").c_str()), 0);
    const std::string cells = vt::test::ReadText(xml);
    for (const char* number : {"Row=\"3\" Col=\"1\" ValueType=\"40\">62.0", "Row=\"4\" Col=\"1\" ValueType=\"40\">61.0",
                               "Row=\"4\" Col=\"2\" ValueType=\"40\">123.04", "Row=\"6\" Col=\"1\" ValueType=\"40\">61.0"})
        EXPECT_NE(cells.find(number), std::string::npos) << "a number: " << number;
    EXPECT_NE(cells.find("Row=\"0\" Col=\"0\" ValueType=\"40\""), std::string::npos) << "the date is a date";
    EXPECT_NE(cells.find(">45385<"), std::string::npos) << "3 April 2024, in any locale";
#endif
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
    EXPECT_FALSE(IsEnabled(XRCID("ID_EXPORT_RUNS_CSV")));
    Open(WriteFile("two.VTD", kTwo));
    EXPECT_TRUE(IsEnabled(XRCID("ID_EXPORT_CSV")));

    // The document's name with ".csv" is proposed; a name typed without an
    // extension gets it.
    const std::string laps = m_dir / "laps";
    wxTEST_DIALOG(Command(XRCID("ID_EXPORT_CSV")), ExpectFileDialog(m_dir.Path().string(), "two.csv", laps));
    EXPECT_EQ(vt::test::ReadText(laps + ".csv"), std::string(vt::kCsvHeading) +
                                                     "MCH-001,01/4/24,2024-04-01,,,1,60.00,,15.00\r\n"
                                                     "MCH-002,03/4/24,2024-04-03,,,1,62.03,62.03,\r\n"
                                                     "MCH-002,03/4/24,2024-04-03,,,2,61.01,123.04,\r\n");
    EXPECT_FALSE(Doc().IsModified()) << "exporting changes nothing";

    // The runs file beside it, proposed by a name of its own.
    EXPECT_TRUE(IsEnabled(XRCID("ID_EXPORT_RUNS_CSV")));
    const std::string runs = m_dir / "runs";
    wxTEST_DIALOG(Command(XRCID("ID_EXPORT_RUNS_CSV")), ExpectFileDialog(m_dir.Path().string(), "two-runs.csv", runs));
    EXPECT_EQ(vt::test::ReadText(runs + ".csv"), std::string(vt::kRunsCsvHeading) +
                                                     "MCH-001,01/4/24,2024-04-01,,,1,,,,15.00,,\r\n"
                                                     "MCH-002,03/4/24,2024-04-03,,,2,123.04,,61.01,,,\r\n");

    // A name taken by a folder: the text export's box, naming the file.
    const std::string taken = m_dir / "taken.csv";
    std::filesystem::create_directory(taken);
    std::string reason;
    ASSERT_FALSE(vt::ExportCsv(taken, kTwo, {}, reason));
    wxTEST_DIALOG(Command(XRCID("ID_EXPORT_CSV")), ExpectFileDialog(m_dir.Path().string(), "two.csv", taken),
                  ExpectMessage("Cannot Open for writing", "taken.csv", wxOK, wxICON_WARNING, wxString::FromUTF8(reason)));
}

}  // namespace
}  // namespace guitest
