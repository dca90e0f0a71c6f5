// The help box: the text of the help file beside the program, read every
// time the box opens.
#include "GuiTest.h"

#include <filesystem>

#include <wx/display.h>
#include <wx/stdpaths.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/xrc/xmlres.h>

#include "app/HelpBox.h"
#include "view/Utf8.h"

namespace guitest {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// The help box, answered with OK once `check` has looked at it.
class ExpectHelpBox : public wxExpectModalBase<CHelpBox, ExpectHelpBox> {
public:
    explicit ExpectHelpBox(std::function<void(CHelpBox&, wxTextCtrl&)> check) : m_check(std::move(check)) {}

protected:
    int OnInvoked(CHelpBox* box) const override
    {
        EXPECT_EQ(box->GetTitle(), "Velotrak Help");
        auto* text = dynamic_cast<wxTextCtrl*>(box->FindWindow(XRCID("IDC_HELP_TEXT")));
        // ASSERT is not possible in a function returning int, so a missing control is reported
        // here and `check` is then skipped.
        EXPECT_NE(text, nullptr);
        if (text != nullptr)
            m_check(*box, *text);
        return wxID_OK;
    }

private:
    std::function<void(CHelpBox&, wxTextCtrl&)> m_check;
};

// Lets the tests write the real help file the program reads, not a copy in the test's folder. A
// file found there is set aside in SetUp and put back in TearDown. Test runs that share one
// program file share this help file too, so they must not overlap.
class HelpBoxTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        m_helpFile = fs::path(vt::ToUtf8(CHelpBox::HelpFileName()));
        // Whatever lies there already comes back afterwards.
        if (fs::exists(m_helpFile)) {
            m_saved = m_dir / "saved.hlp";
            fs::copy_file(m_helpFile, m_saved);
        }
    }
    void TearDown() override
    {
        // The error_code overloads do not throw, and a test may already have removed the file.
        // Removing comes first because copy_file, as called here, refuses to overwrite an existing
        // file.
        std::error_code ec;
        fs::remove(m_helpFile, ec);
        // An empty m_saved means there was no help file before the test, so none is left behind.
        if (!m_saved.empty())
            fs::copy_file(m_saved, m_helpFile, ec);
        WindowTest::TearDown();
    }

    // The string's length decides how much is written, so zero bytes inside it reach the file.
    void WriteHelp(const std::string& bytes) { vt::test::WriteBytes(m_helpFile, {bytes.begin(), bytes.end()}); }

    // Opens the box with "&Help" and gives the text it shows.
    std::string Shown()
    {
        // Filled by the lambda while the box is up, which is before Command returns. It stays
        // empty if the box has no text control, and ExpectHelpBox reports that separately.
        std::string shown;
        wxTEST_DIALOG(Command(XRCID("ID_HELP_BOX")), ExpectHelpBox([&](CHelpBox& box, wxTextCtrl& text) {
                          shown = vt::ToUtf8(text.GetValue());
                          EXPECT_EQ(vt::ToUtf8(box.Text()), shown);
                          EXPECT_FALSE(text.IsEditable());
                          EXPECT_TRUE(text.IsMultiLine());
                          EXPECT_TRUE(text.HasFlag(wxTE_WORDWRAP)) << "lines wrap at the box's width";
                      }));
        return shown;
    }

    fs::path m_helpFile;
    std::string m_saved;
};

TEST_F(HelpBoxTest, HelpFileCarriesTheProgramsName)
{
    // gui_tests (Linux) looks for gui_tests.hlp, gui_tests.exe (Windows) too.
    fs::path program = fs::path(vt::ToUtf8(wxStandardPaths::Get().GetExecutablePath()));
    EXPECT_EQ(m_helpFile, program.replace_extension(".hlp"));
}

TEST_F(HelpBoxTest, ShowsTheFileAsItIsEachTimeTheBoxOpens)
{
    // Manual procedure: open Help, edit the help file, open Help again.
    WriteHelp("Plug in the timer.\nSave with Ctrl+S.\n");
    EXPECT_EQ(Shown(), "Plug in the timer.\nSave with Ctrl+S.\n");

    // The `s` suffix keeps the whole literal. Without it the string would end at the zero byte,
    // and the hidden part would never be in the file to be left out. The bytes before it are an
    // accented e and an en dash in UTF-8.
    WriteHelp("Caf\xC3\xA9 \xE2\x80\x93 shown\0hidden after a zero byte"s);
    EXPECT_EQ(Shown(), "Caf\xC3\xA9 \xE2\x80\x93 shown");

    fs::remove(m_helpFile);
    EXPECT_EQ(Shown(), "") << "a missing file gives an empty box";
}

// The help reads as a page does: about 80 columns and 30 lines at first,
// the text filling the box as it grows, OK at its bottom right, and the
// size the user gave it kept for the next time.
TEST_F(HelpBoxTest, OpensShowingEightyColumnsAndThirtyLinesFillsTheBoxAsItGrowsAndKeepsItsSize)
{
    std::string guide;
    // 200 lines are far more than the 30 the box must show, so the text has to scroll.
    for (int line = 1; line <= 200; ++line)
        guide += "Line " + std::to_string(line) + " of a guide long enough to scroll through.\n";
    WriteHelp(guide);

    // Run once at the opening size and once after growing. A failed ASSERT leaves only this
    // lambda, and SCOPED_TRACE tells which of the two runs failed.
    auto check = [](CHelpBox& box, const char* when) {
        SCOPED_TRACE(when);
        box.Layout();
        const wxWindow* text = box.FindWindow(XRCID("IDC_HELP_TEXT"));
        const wxWindow* ok = box.FindWindow(wxID_OK);
        ASSERT_NE(text, nullptr);
        ASSERT_NE(ok, nullptr);
        // Child rectangles are relative to their parent's client area, so they compare directly
        // with this size. The margin allowed is 20 pixels: in a client area 700 wide, the text has
        // to reach at least x = 680.
        const wxSize client = box.GetClientSize();
        const wxRect textRect = text->GetRect(), okRect = ok->GetRect();
        EXPECT_LE(textRect.GetLeft(), 20);
        EXPECT_LE(textRect.GetTop(), 20);
        EXPECT_GE(textRect.GetRight(), client.x - 20) << "the text as wide as the box";
        EXPECT_LT(textRect.GetBottom(), okRect.GetTop()) << "OK under the text";
        EXPECT_GE(okRect.GetRight(), client.x - 20) << "OK at the right";
        EXPECT_GE(okRect.GetBottom(), client.y - 20) << "OK at the bottom";
        EXPECT_LE(okRect.GetBottom(), client.y);
    };

    wxSize grown;
    {
        // Shown without a modal loop, so the test itself can resize and measure the box. The scope
        // destroys it before the second box is made, so the size has to be kept somewhere other
        // than in this object.
        CHelpBox box(&Frame());
        ASSERT_TRUE(box.IsLoaded());
        box.Show();
        Pump(std::chrono::milliseconds(50));
        const wxTextCtrl* text = dynamic_cast<wxTextCtrl*>(box.FindWindow(XRCID("IDC_HELP_TEXT")));
        ASSERT_NE(text, nullptr);
        // The client size leaves out borders and scroll bar. With characters 8 wide and 16 high,
        // this asks for at least 640 by 480 pixels.
        EXPECT_GE(text->GetClientSize().x, 80 * text->GetCharWidth()) << "80 columns";
        EXPECT_GE(text->GetClientSize().y, 30 * text->GetCharHeight()) << "30 lines";
        const wxRect area = wxDisplay(0u).GetClientArea();
        EXPECT_LE(box.GetSize().x, area.width);
        EXPECT_LE(box.GetSize().y, area.height);
        check(box, "as it opens");

        const wxSize before = text->GetSize();
        grown = box.GetSize() + wxSize(120, 90);
        box.SetSize(grown);
        Pump(std::chrono::milliseconds(50));
        // The window manager may grant another size than the one asked for, so later checks use
        // the real one.
        grown = box.GetSize();  // as the window manager gave it
        EXPECT_GT(text->GetSize().x, before.x) << "the text grows with the box";
        EXPECT_GT(text->GetSize().y, before.y);
        check(box, "grown");
    }
    // This box is never shown or resized, so its size comes from its construction alone.
    CHelpBox again(&Frame());
    EXPECT_EQ(again.GetSize(), grown) << "the size kept from the last time";
}

TEST_F(HelpBoxTest, EscapeClosesTheBox)
{
    WriteHelp("Press Escape.\n");
    CHelpBox box(&Frame());
    box.Show();
    wxWindow* ok = box.FindWindow(wxID_OK);
    ASSERT_NE(ok, nullptr);
    box.Raise();
    ok->SetFocus();
    wxUIActionSimulator keys;
    keys.MouseMove(ok->GetScreenRect().GetLeftTop() + wxPoint(4, 4));
    // Simulated keys go to whichever window has the focus, so nothing is typed until OK really has
    // it; otherwise the test stops here.
    ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == ok; }));
    keys.Char(WXK_ESCAPE);
    // Closing a box shown this way hides it, and the object on the stack can still be asked
    // whether it is shown.
    EXPECT_TRUE(PumpUntil([&] { return !box.IsShown(); }));
}

#ifndef __WXMSW__
TEST_F(HelpBoxTest, AnInstalledProgramReadsTheHelpFileUnderShare)
{
    // As installed: /usr/bin/VT4410 and /usr/share/vt4410/VT4410.hlp.
    const fs::path program = fs::path(vt::ToUtf8(wxStandardPaths::Get().GetExecutablePath()));
    // Two levels up from the program: for build/bin/gui_tests the file is
    // build/share/vt4410/gui_tests.hlp.
    const fs::path shareRoot = program.parent_path().parent_path() / "share";
    // Has to be asked before create_directories makes the folder, since the cleanup at the end
    // depends on it.
    const bool hadShare = fs::exists(shareRoot);
    const fs::path shared = shareRoot / "vt4410" / m_helpFile.filename();
    fs::create_directories(shared.parent_path());
    const std::string installed = "installed";
    vt::test::WriteBytes(shared, {installed.begin(), installed.end()});

    // With no file beside the program, only the one under share can supply the text.
    fs::remove(m_helpFile);
    EXPECT_EQ(Shown(), "installed");
    WriteHelp("beside");
    EXPECT_EQ(Shown(), "beside") << "the file beside the program comes first";

    std::error_code ec;
    // A share folder made by this test goes entirely; one that was there before loses only its
    // vt4410 folder. The checks above are EXPECTs, so a failed one does not skip this step.
    fs::remove_all(hadShare ? shared.parent_path() : shareRoot, ec);
}
#endif

}  // namespace
}  // namespace guitest
