// The main window: its menu, form, status bar and the application's own
// commands.
#include "GuiTest.h"

#include <map>
#include <vector>

#include <wx/xrc/xmlres.h>
#include <wx/button.h>
#include <wx/config.h>
#include <wx/menu.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/uilocale.h>
#include <wx/utils.h>
#ifdef __WXMSW__
#include <wx/msw/wrapwin.h>
#endif

#include "app/LimitSingleInstance.h"
#include "app/Resources.h"
#include "data/RecordFile.h"
#include "data/SettingsNames.h"
#include "data/StoredRecordFolder.h"
#include "view/FormChartSplit.h"
#include "view/LapChartCtrl.h"

namespace guitest {
namespace {

using MainFrameTest = WindowTest;

TEST_F(MainFrameTest, MenuHoldsTheCommandsWithTheirTextsAndKeys)
{
    wxMenuBar* bar = Frame().GetMenuBar();
    ASSERT_EQ(bar->GetMenuCount(), 3u);
    EXPECT_EQ(bar->GetMenuLabel(0), "&File");
    EXPECT_EQ(bar->GetMenuLabel(1), "&View");
    EXPECT_EQ(bar->GetMenuLabel(2), "&Help");
    EXPECT_EQ(bar->GetMenu(2)->GetMenuItemCount(), 0u) << "Help is a command of the bar itself";

    struct Item {
        int id;
        const char* label;
    } items[] = {
        {wxID_NEW, "&New\tCtrl+N"},
        {wxID_OPEN, "&Open...\tCtrl+O"},
        {wxID_SAVE, "&Save\tCtrl+S"},
        {wxID_SAVEAS, "Save &As..."},
        {XRCID("ID_EXPORT_TEXT"), "Text"},
        {XRCID("ID_EXPORT_CSV"), "CSV..."},
        {XRCID("ID_EXPORT_RUNS_CSV"), "Runs CSV..."},
        {XRCID("ID_DOWNLOAD"), "&Download"},
        {wxID_PRINT, "&Print...\tCtrl+P"},
        {wxID_PREVIEW, "Print Pre&view"},
        {wxID_PRINT_SETUP, "P&rint Setup..."},
        {XRCID("ID_HIDE_WINDOW"), "E&xit"},
        {XRCID("ID_VIEW_CHART"), "Lap &Chart"},
        {XRCID("ID_COMPARE_WITH"), "Compare &With..."},
        {XRCID("ID_STOP_COMPARING"), "&Stop Comparing"},
        {XRCID("ID_COPY_RECORD"), "Copy &Record\tCtrl+C"},
        {XRCID("ID_COPY_CHART"), "Co&py Chart"},
    };
    for (const Item& item : items) {
        wxMenuItem* found = bar->FindItem(item.id);
        ASSERT_NE(found, nullptr) << item.label;
        EXPECT_EQ(found->GetItemLabel(), item.label);
    }
    wxMenu* file = bar->GetMenu(0);
    const int exportIndex = file->FindItem("Export");
    ASSERT_NE(exportIndex, wxNOT_FOUND);
    EXPECT_EQ(file->FindItem(exportIndex)->GetItemLabel(), "&Export");

    // The greyed Download says why it is greyed.
    EXPECT_EQ(bar->FindItem(XRCID("ID_DOWNLOAD"))->GetHelp(), "Downloading starts by itself when the timer is plugged in");

    // Download has no handler and stays disabled; Exit is always there.
    bar->UpdateMenus();
    EXPECT_FALSE(IsEnabled(XRCID("ID_DOWNLOAD")));
    EXPECT_TRUE(IsEnabled(XRCID("ID_HIDE_WINDOW")));
    EXPECT_TRUE(IsEnabled(XRCID("ID_HELP_BOX")));
    EXPECT_TRUE(bar->FindItem(XRCID("ID_VIEW_CHART"))->IsCheckable());
    EXPECT_TRUE(bar->IsChecked(XRCID("ID_VIEW_CHART"))) << "the chart is shown unless the user hid it";
    EXPECT_FALSE(IsEnabled(XRCID("ID_COPY_CHART"))) << "no record, no chart to copy";
}

TEST_F(MainFrameTest, TheFirstKeyOrClickFindsTheMenusFilled)
{
    // A window of its own, as the program's is before it is on screen: the
    // first input that reaches any window fills the menus before the
    // toolkit looks a key's command up or opens a menu.
    const wxEventType inputs[] = {wxEVT_CHAR_HOOK, wxEVT_KEY_DOWN, wxEVT_LEFT_DOWN};
    for (const wxEventType type : inputs) {
        SCOPED_TRACE(type);
        auto* frame = new CMainFrame(App().Settings());
        frame->MakeBars();
        wxMenuBar* bar = frame->GetMenuBar();
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->GetMenuLabel(0), "&File");
#ifdef __WXGTK__
        EXPECT_FALSE(frame->MenusFilled());
        EXPECT_EQ(bar->GetMenu(0)->GetMenuItemCount(), 0u) << "the items wait for the window";
#endif
        wxEvent* input = type == wxEVT_LEFT_DOWN ? static_cast<wxEvent*>(new wxMouseEvent(type))
                                                 : static_cast<wxEvent*>(new wxKeyEvent(type));
        input->SetEventObject(frame);
        frame->ProcessWindowEvent(*input);
        delete input;
        EXPECT_TRUE(frame->MenusFilled());
        EXPECT_NE(bar->FindItem(XRCID("ID_VIEW_LIBRARY")), nullptr);
        EXPECT_EQ(vt::res::MainAcceleratorEntries(*bar).size(), 15u);
        EXPECT_TRUE(frame->GetAcceleratorTable()->IsOk());
        frame->Destroy();
    }
    Pump(std::chrono::milliseconds(20));
}

TEST_F(MainFrameTest, TheWindowsKeysAreTheMenusKeysAndTheFewNoItemHas)
{
    const wxMenuBar& bar = *Frame().GetMenuBar();
    const std::vector<wxAcceleratorEntry> entries = vt::res::MainAcceleratorEntries(bar);
    ASSERT_EQ(entries.size(), 15u);
    // The editing and pane keys go to a command of their own that no item has.
    const int swallowed = entries[7].GetCommand();
    EXPECT_EQ(bar.FindItem(swallowed), nullptr);
    const struct {
        int flags, key, command;
    } keys[] = {
        {wxACCEL_CTRL, 'N', wxID_NEW},
        {wxACCEL_CTRL, 'O', wxID_OPEN},
        {wxACCEL_CTRL, 'S', wxID_SAVE},
        {wxACCEL_CTRL, 'P', wxID_PRINT},
        {wxACCEL_CTRL, 'L', XRCID("ID_VIEW_LIBRARY")},
        {wxACCEL_CTRL, 'C', XRCID("ID_COPY_RECORD")},
        {wxACCEL_CTRL, WXK_INSERT, XRCID("ID_COPY_RECORD")},
        {wxACCEL_CTRL, 'X', swallowed},
        {wxACCEL_SHIFT, WXK_DELETE, swallowed},
        {wxACCEL_CTRL, 'V', swallowed},
        {wxACCEL_SHIFT, WXK_INSERT, swallowed},
        {wxACCEL_CTRL, 'Z', swallowed},
        {wxACCEL_ALT, WXK_BACK, swallowed},
        {wxACCEL_NORMAL, WXK_F6, swallowed},
        {wxACCEL_SHIFT, WXK_F6, swallowed},
    };
    for (std::size_t i = 0; i < std::size(keys); ++i) {
        SCOPED_TRACE(entries[i].ToString());
        EXPECT_EQ(entries[i].GetFlags(), keys[i].flags);
        EXPECT_EQ(entries[i].GetKeyCode(), keys[i].key);
        EXPECT_EQ(entries[i].GetCommand(), keys[i].command);
    }
}

TEST_F(MainFrameTest, FormControlsSitWhereTheTemplatePutsThem)
{
    struct Control {
        int id;
        int x, y, width, height;  // dialog units; height -1: the toolkit's own
        bool shown;
    } controls[] = {
        {XRCID("IDC_RECORD"), 15, 20, 70, -1, true},
        {XRCID("IDC_DATE"), 95, 20, 75, 12, true},
        {XRCID("IDC_DELETE_RECORD"), 225, 20, 65, 12, true},
        {XRCID("IDC_SAVED_MARK"), 15, 36, 275, 9, true},
        {XRCID("IDC_LAP_LIST"), 15, 47, 275, 103, true},
        {XRCID("IDC_AVERAGE_TIME_LABEL"), 15, 160, 60, 8, true},
        {XRCID("IDC_AVERAGE_TIME"), 15, 170, 75, 12, true},
        {XRCID("IDC_FASTEST_TIME_LABEL"), 115, 160, 60, 8, true},
        {XRCID("IDC_FASTEST_TIME"), 115, 170, 75, 12, true},
        {XRCID("IDC_STOP_TIME_LABEL"), 215, 160, 60, 8, false},
        {XRCID("IDC_STOP_TIME"), 215, 170, 75, 12, false},
        {XRCID("IDC_AVERAGE_SPEED_LABEL"), 15, 185, 60, 8, true},
        {XRCID("IDC_AVERAGE_SPEED"), 15, 196, 75, 12, true},
        {XRCID("IDC_FASTEST_SPEED_LABEL"), 115, 185, 60, 8, true},
        {XRCID("IDC_FASTEST_SPEED"), 115, 196, 75, 12, true},
        {XRCID("IDC_SLOWEST_SPEED_LABEL"), 215, 185, 60, 8, false},
        {XRCID("IDC_SLOWEST_SPEED"), 215, 196, 75, 12, false},
    };
    // At the form's own size, which the window has with the chart hidden.
    Frame().ShowChart(false);
    wxWindow* form = View().Form().Panel();
    for (const Control& c : controls) {
        wxWindow* control = form->FindWindow(c.id);
        ASSERT_NE(control, nullptr) << c.id;
        EXPECT_EQ(control->GetPosition(), form->ConvertDialogToPixels(wxPoint(c.x, c.y))) << c.id;
        const wxSize size = form->ConvertDialogToPixels(wxSize(c.width, c.height));
        EXPECT_EQ(control->GetSize().x, size.x) << c.id;
        if (c.height > 0) {
            EXPECT_GE(control->GetSize().y, size.y) << c.id;
        }
        EXPECT_EQ(control->IsShown(), c.shown) << c.id;
    }
    EXPECT_FALSE(Form().deleteButton->IsEnabled()) << "nothing to delete in a new document";
    EXPECT_TRUE(Form().lapList->HasFlag(wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_HRULES | wxLC_VRULES));
}

TEST_F(MainFrameTest, TheFormsLabelsHaveTheFormsFontAndALabelsColours)
{
    // The labels share one default look, asked once: each label's colours
    // are still those the toolkit gives that label, its font the form's.
    const char* const labels[] = {"IDC_RECORD_LABEL",        "IDC_DATE_LABEL",         "IDC_AVERAGE_TIME_LABEL",
                                  "IDC_FASTEST_TIME_LABEL",  "IDC_STOP_TIME_LABEL",    "IDC_AVERAGE_SPEED_LABEL",
                                  "IDC_FASTEST_SPEED_LABEL", "IDC_SLOWEST_SPEED_LABEL"};
    wxWindow* form = View().Form().Panel();
    for (const char* name : labels) {
        SCOPED_TRACE(name);
        auto* label = dynamic_cast<wxStaticText*>(form->FindWindow(XRCID(name)));
        ASSERT_NE(label, nullptr);
        const wxVisualAttributes shared = label->GetDefaultAttributes();
        const wxVisualAttributes own = label->wxControl::GetDefaultAttributes();
        EXPECT_EQ(shared.colFg, own.colFg);
        EXPECT_EQ(shared.colBg, own.colBg);
        EXPECT_EQ(label->GetForegroundColour(), own.colFg);
        EXPECT_EQ(label->GetFont(), form->GetFont());
    }
}

TEST_F(MainFrameTest, NothingEditableHoldsTheFocusOfAnEmptyDocument)
{
    // Manual procedure: start the program; no caret blinks in a field.
    Frame().Raise();
    Form().date->SetFocus();  // where the toolkit puts it when the Record box is empty
    Pump(std::chrono::milliseconds(100));
    ASSERT_TRUE(App().NewDocument());
    Pump(std::chrono::milliseconds(300));
    wxWindow* focus = wxWindow::FindFocus();
    ASSERT_NE(focus, nullptr) << "the window has the focus";
    EXPECT_EQ(dynamic_cast<wxTextCtrl*>(focus), nullptr) << "a read-only field shows a caret";
    EXPECT_TRUE(focus == Form().recordBox || focus == Form().lapList) << focus->GetName();
}

// Whether any two of the form's controls on show overlap, and all lie inside it.
void ExpectNothingOverlaps(wxWindow& form)
{
    std::vector<wxWindow*> shown;
    for (wxWindow* child : form.GetChildren()) {
        if (child->IsShown())
            shown.push_back(child);
    }
    for (std::size_t i = 0; i < shown.size(); ++i) {
        EXPECT_TRUE(wxRect(form.GetClientSize()).Contains(shown[i]->GetRect())) << shown[i]->GetName();
        for (std::size_t j = i + 1; j < shown.size(); ++j)
            EXPECT_FALSE(shown[i]->GetRect().Intersects(shown[j]->GetRect()))
                << shown[i]->GetName() << " " << shown[j]->GetName();
    }
}

TEST_F(MainFrameTest, TheWindowIsTheFormWithoutTheChartAndSharesItsRoomWithTheChartWhenShown)
{
    EXPECT_FALSE(Frame().HasFlag(wxMAXIMIZE_BOX));
    EXPECT_TRUE(Frame().HasFlag(wxMINIMIZE_BOX));
    EXPECT_EQ(Frame().GetStatusBar()->GetFieldsCount(), 4);
    EXPECT_EQ(Frame().GetTitle(), "Untitled - Velotrak");
    EXPECT_EQ(StatusText(), "Disconnected!");
    ShowRecords(vt::test::List({vt::test::Record(vt::test::Header(0x00, 0x51, 0x03, 0x42),
                                                 {vt::test::Time(vt::EntryKind::LapTime, 1, 0, 1, 10, 0)})}));
    wxWindow& panel = *View().Form().Panel();

    // Hidden chart: the window is the form, and its size is fixed.
    Command(XRCID("ID_VIEW_CHART"));
    Pump(std::chrono::milliseconds(100));
    ASSERT_FALSE(View().Chart().IsShown());
    EXPECT_FALSE(View().Chart().Control()->IsShown());
#ifdef __WXMSW__
    EXPECT_FALSE(Frame().HasFlag(wxRESIZE_BORDER));
#endif
    const wxSize form = Frame().GetClientSize();
    EXPECT_EQ(panel.GetSize(), form);
    EXPECT_EQ(Frame().GetMinClientSize(), form);
    EXPECT_EQ(Frame().GetMaxClientSize(), form);
    ExpectNothingOverlaps(panel);
    // Where the template puts them: the controls above the list stay there.
    std::map<wxWindow*, wxRect> above;
    const wxRect list = Form().lapList->GetRect();
    std::map<wxWindow*, wxSize> sizes;
    for (wxWindow* child : panel.GetChildren()) {
        sizes[child] = child->GetSize();
        if (child->GetRect().GetBottom() < list.GetTop())
            above[child] = child->GetRect();
    }

    // Shown: below the form, as wide as the window; the window grows by it
    // and may be made larger, never smaller than the form and a chart that
    // can be read.
    Command(XRCID("ID_VIEW_CHART"));
    Pump(std::chrono::milliseconds(100));
    ASSERT_TRUE(View().Chart().IsShown());
    vt::LapChartCtrl& chart = *View().Chart().Control();
    EXPECT_TRUE(chart.IsShown());
    EXPECT_TRUE(Frame().HasFlag(wxRESIZE_BORDER));
    EXPECT_EQ(Frame().GetMaxClientSize(), wxDefaultSize);
    EXPECT_EQ(Frame().GetClientSize().x, form.x);
    EXPECT_GT(Frame().GetClientSize().y, form.y + 200);
    EXPECT_EQ(chart.GetRect().GetBottom(), Frame().GetClientSize().y - 1);
    EXPECT_EQ(chart.GetSize().x, form.x);
    EXPECT_GT(chart.GetPosition().y, panel.GetRect().GetBottom()) << "the chart below the form";
    ExpectNothingOverlaps(panel);

    // Larger (within the 1024 x 768 desktop of the Windows tests): the lap
    // list grows both ways, what lies below it moves down with it, and
    // everything else keeps its size and place.
    const int frame = Frame().GetSize().y - Frame().GetClientSize().y;
    Frame().SetClientSize(form.x + 300, std::min(wxGetClientDisplayRect().height - frame - 10, form.y + 500));
    Pump(std::chrono::milliseconds(200));
    const wxRect grown = Form().lapList->GetRect();
    EXPECT_EQ(grown.GetPosition(), list.GetPosition());
    EXPECT_GE(grown.width, list.width + 250);
    EXPECT_GT(grown.height, list.height + 20);
    EXPECT_GT(Form().lapList->GetColumnWidth(3), 114) << "the columns widen with the list";
    for (const auto& [control, rect] : above)
        EXPECT_EQ(control->GetRect(), rect) << control->GetName();
    for (const auto& [control, size] : sizes) {
        if (control != Form().lapList) {
            EXPECT_EQ(control->GetSize(), size) << control->GetName();
        }
    }
    EXPECT_GT(Form().averageTime->GetPosition().y, grown.GetBottom());
    ExpectNothingOverlaps(panel);
    EXPECT_GE(chart.PlotArea().m_height, 120);

    // At the least size: the plot still readable, the form whole.
    Frame().SetClientSize(100, 100);
    Pump(std::chrono::milliseconds(200));
    EXPECT_EQ(Frame().GetClientSize().x, form.x);
    EXPECT_EQ(Form().lapList->GetRect(), list);
    EXPECT_GE(chart.PlotArea().m_height, 120);
    EXPECT_EQ(chart.Prompt(), "");
    ExpectNothingOverlaps(panel);
    // Lower than the window lets it be (a small screen), the chart says so
    // in place of a squashed plot.
    chart.SetSize(chart.GetSize().x, chart.LeastHeight() - 60);
    EXPECT_EQ(chart.Prompt(), "Make the window taller to see the chart");
    Frame().SendSizeEvent();
    Pump(std::chrono::milliseconds(100));

    // Hiding it again gives the form's own size back.
    Command(XRCID("ID_VIEW_CHART"));
    Pump(std::chrono::milliseconds(100));
    EXPECT_EQ(Frame().GetClientSize(), form);
    EXPECT_EQ(Form().lapList->GetRect(), list);
    Frame().ShowChart(true);
}

// Every entry of the settings, to put back after a test has written them as
// the program does at exit.
class SettingsSnapshot {
public:
    SettingsSnapshot() { Take("/"); }
    explicit SettingsSnapshot(bool) : m_restore(false) {}
    ~SettingsSnapshot()
    {
        if (!m_restore)
            return;
        wxConfigBase& config = *wxConfigBase::Get();
        // What was not there goes; the rest comes back as it was, each as
        // the kind it was (the registry tells a number from a text).
        SettingsSnapshot now(false);
        now.Take("/");
        for (const auto& [name, entry] : now.m_entries) {
            if (m_entries.count(name) == 0)
                config.DeleteEntry(name, false);
        }
        for (const auto& [name, entry] : m_entries) {
            long number = 0;
            if (entry.second == wxConfigBase::Type_Integer && entry.first.ToLong(&number))
                config.Write(name, number);
            else
                config.Write(name, entry.first);
        }
        config.Flush();
    }

private:
    void Take(const wxString& group)
    {
        wxConfigBase& config = *wxConfigBase::Get();
        const bool expanding = config.IsExpandingEnvVars();
        config.SetExpandEnvVars(false);
        config.SetPath(group);
        wxString name;
        long cookie = 0;
        for (bool more = config.GetFirstEntry(name, cookie); more; more = config.GetNextEntry(name, cookie)) {
            const wxConfigBase::EntryType type = config.GetEntryType(name);
            wxString value;
            if (type == wxConfigBase::Type_Integer)
                value << config.ReadLong(name, 0);
            else
                value = config.Read(name, wxString());
            m_entries[group + (group.EndsWith("/") ? "" : "/") + name] = {value, type};
        }
        std::vector<wxString> groups;
        for (bool more = config.GetFirstGroup(name, cookie); more; more = config.GetNextGroup(name, cookie))
            groups.push_back(group + (group.EndsWith("/") ? "" : "/") + name);
        config.SetPath("/");
        config.SetExpandEnvVars(expanding);
        for (const wxString& inner : groups)
            Take(inner);
    }

    std::map<wxString, std::pair<wxString, wxConfigBase::EntryType>> m_entries;
    bool m_restore = true;
};

// The sash: dragged, it gives the form more of the room; the share holds as
// the window grows, and comes back at the next start.
TEST_F(MainFrameTest, TheSashSharesTheRoomBetweenListAndChartAndItsPlaceIsKept)
{
    vt::FormChartSplit& split = *View().Split();
    ASSERT_TRUE(split.IsSplit());
    // Within the screen, with room to grow by 60 (the Windows tests' desktop is 1024 x 768).
    const int frame = Frame().GetSize().y - Frame().GetClientSize().y;
    const int tall = std::min(wxGetClientDisplayRect().height - frame - 70, Frame().GetMinClientSize().y + 250);
    ASSERT_GT(tall, Frame().GetMinClientSize().y + 30);
    Frame().SetClientSize(Frame().GetClientSize().x, tall);
    Pump(std::chrono::milliseconds(200));
    const double before = App().Settings().ListShare();
    const int listHeight = Form().lapList->GetSize().y;
    const int sash = split.GetSashPosition();
    EXPECT_EQ(sash, split.SashFor(split.GetClientSize().y));

    // Down by half of what the chart has beyond its least.
    const int most = split.GetClientSize().y - split.GetSashSize() - View().Chart().Control()->LeastHeight();
    const int down = (most - sash) / 2;
    ASSERT_GE(down, 10);
    wxUIActionSimulator mouse;
    const wxPoint grip = split.ClientToScreen(wxPoint(split.GetClientSize().x / 2, sash + split.GetSashSize() / 2));
    mouse.MouseMove(grip);
    Pump(std::chrono::milliseconds(50));
    mouse.MouseDown();
    Pump(std::chrono::milliseconds(50));
    for (int step = 1; step <= 6; ++step) {
        mouse.MouseMove(grip + wxPoint(0, down * step / 6));
        Pump(std::chrono::milliseconds(30));
    }
    mouse.MouseUp();
    ASSERT_TRUE(PumpUntil([&] { return App().Settings().ListShare() > before; }))
        << "the sash dragged down gives the list more of the room";
    EXPECT_NEAR(split.GetSashPosition(), sash + down, 3);
    EXPECT_NEAR(Form().lapList->GetSize().y, listHeight + down, 3);
    const double share = App().Settings().ListShare();

    // Taller: the list takes its share of the new room.
    const int listThen = Form().lapList->GetSize().y;
    Frame().SetClientSize(Frame().GetClientSize().x, tall + 60);
    Pump(std::chrono::milliseconds(200));
    EXPECT_NEAR(Form().lapList->GetSize().y, listThen + share * 60, 2);

    // Written at exit and read at the next start.
    const SettingsSnapshot stored;
    App().SaveSettings();
    App().Settings().SetListShare(0.5);
    App().LoadSettings();
    EXPECT_NEAR(App().Settings().ListShare(), share, 0.001);
    App().Settings().SetDefaultPath(m_defaultFolder);
    App().Settings().SetLibraryFolders({m_defaultFolder});
    Frame().FitToView();
    EXPECT_EQ(split.GetSashPosition(), split.SashFor(split.GetClientSize().y));
    EXPECT_NEAR(split.Share(), share, 0.001);
    App().Settings().SetListShare(0.5);
    Frame().FitToView();
}

TEST_F(MainFrameTest, WindowCarriesTheProgramIconInEverySize)
{
    // Each is decoded from its PNG: with no handler for it none would be.
    const wxIconBundle& icons = Frame().GetIcons();
    EXPECT_EQ(icons.GetIconCount(), 4u);
    for (int size : {16, 32, 48, 256})
        EXPECT_EQ(icons.GetIconOfExactSize(size).GetWidth(), size) << size;
}

TEST_F(MainFrameTest, TheWindowsRunTheWayTheirLocaleReads)
{
    // The program answers for the toolkit, which would look the locale up:
    // the two must agree, and the window with them.
    EXPECT_EQ(App().GetLayoutDirection(), wxUILocale::GetCurrent().GetLayoutDirection());
    EXPECT_EQ(Frame().GetLayoutDirection(), App().GetLayoutDirection());
}

TEST_F(MainFrameTest, LockKeysShowInTheStatusBar)
{
    // Manual procedure: press Caps Lock, read "CAP" in the status bar, press
    // it again.
    wxUIActionSimulator keys;
    const bool capsOn = wxGetKeyState(WXK_CAPITAL);
    keys.Char(WXK_CAPITAL);
    ASSERT_TRUE(PumpUntil([&] { return wxGetKeyState(WXK_CAPITAL) != capsOn; }, std::chrono::seconds(2)));
    Frame().UpdateKeyIndicators();
    EXPECT_EQ(StatusText(1), capsOn ? "" : "CAP");
    keys.Char(WXK_CAPITAL);
    ASSERT_TRUE(PumpUntil([&] { return wxGetKeyState(WXK_CAPITAL) == capsOn; }, std::chrono::seconds(2)));
    Frame().UpdateKeyIndicators();
    EXPECT_EQ(StatusText(1), capsOn ? "CAP" : "");
    EXPECT_EQ(StatusText(2), wxGetKeyState(WXK_NUMLOCK) ? "NUM" : "");
}

TEST_F(MainFrameTest, ContinueSaveFlipsAndShowsItsCheckMark)
{
    ASSERT_TRUE(App().Settings().ContinueSave());
    Command(XRCID("ID_CONTINUE_SAVE"));
    EXPECT_FALSE(App().Settings().ContinueSave());
    wxUpdateUIEvent update(XRCID("ID_CONTINUE_SAVE"));
    Frame().ProcessWindowEvent(update);
    EXPECT_TRUE(update.GetSetChecked());
    EXPECT_FALSE(update.GetChecked());
    Command(XRCID("ID_CONTINUE_SAVE"));
    EXPECT_TRUE(App().Settings().ContinueSave());
}

// vtd reads the window's record folder without the toolkit: what the
// toolkit writes (a file on Linux, the registry on Windows) must come back
// as the window itself reads it, variables put in.
TEST_F(MainFrameTest, TheConsoleToolReadsTheStoredRecordFolderAsTheWindowDoes)
{
    wxConfigBase* config = wxConfigBase::Get();
    ASSERT_NE(config, nullptr);
    const wxString entry = wxString("/") + vt::kSettingsSection + "/" + vt::kDefaultPathEntry;
    config->SetExpandEnvVars(false);
    wxString before;
    const bool stored = config->Read(entry, &before);
    config->SetExpandEnvVars(true);

    for (const char* value : {"/home/ann/L\xC3\xA4ufe 2024", " leading and trailing blanks ", "\"quoted\" at the start",
                              "back\\slash\ttab\nline", "$HOME/Runs ${VT_NOT_SET}/x \\$HOME", "%USERPROFILE%\\Runs"}) {
        config->Write(entry, wxString::FromUTF8(value));
        ASSERT_TRUE(config->Flush());
        wxString read;
        ASSERT_TRUE(config->Read(entry, &read));
        EXPECT_EQ(vt::StoredRecordFolder(), read.utf8_string()) << value;
    }

    if (stored)
        config->Write(entry, before);
    else
        config->DeleteEntry(entry);
    config->Flush();
}

TEST_F(MainFrameTest, AboutShowsVersionAndIconAndHelpOpensOnlyFromItsOwnMenuTitle)
{
    wxTEST_DIALOG(Command(wxID_ABOUT), ExpectDialog("About VT4410", [](wxDialog& about) {
                      auto* version = dynamic_cast<wxStaticText*>(about.FindWindow("IDC_ABOUT_VERSION"));
                      ASSERT_NE(version, nullptr);
                      EXPECT_EQ(version->GetLabel(), "VT4410, Version 1.0");
                      auto* icon = dynamic_cast<wxStaticBitmap*>(about.FindWindow("IDC_ABOUT_ICON"));
                      ASSERT_NE(icon, nullptr);
                      EXPECT_TRUE(icon->GetBitmap().IsOk());
                      EXPECT_NE(about.FindWindow(wxID_OK), nullptr);
                  }));

    // "&Help" on the menu bar: opening it with a click or its key, no other
    // menu of the bar open, is the command.
    wxMenuBar* bar = Frame().GetMenuBar();
    const int help = int(bar->GetMenuCount()) - 1;
    auto menuEvent = [&](wxEventType type, int index) {
        wxMenuEvent event(type, 0, bar->GetMenu(index));
        event.SetEventObject(&Frame());
        Frame().ProcessWindowEvent(event);
    };
    bool shown = false;
    wxTEST_DIALOG(
        {
            menuEvent(wxEVT_MENU_OPEN, help);
            menuEvent(wxEVT_MENU_CLOSE, help);
            EXPECT_TRUE(PumpUntil([&] { return shown; }, std::chrono::seconds(2)));
        },
        ExpectDialog("Velotrak Help", [&](wxDialog& help) {
            shown = true;
            EXPECT_NE(help.FindWindow(XRCID("IDC_HELP_TEXT")), nullptr);
        }));

    // The pointer sliding over "&Help" from an open "&File" opens its menu,
    // with "&File" closing just before or just after: no command (a box
    // would fail this test as unexpected).
    menuEvent(wxEVT_MENU_OPEN, 0);
    menuEvent(wxEVT_MENU_OPEN, help);
    menuEvent(wxEVT_MENU_CLOSE, 0);
    menuEvent(wxEVT_MENU_CLOSE, help);
    Pump(std::chrono::milliseconds(300));
    menuEvent(wxEVT_MENU_OPEN, 0);
    menuEvent(wxEVT_MENU_CLOSE, 0);
    menuEvent(wxEVT_MENU_OPEN, help);
    menuEvent(wxEVT_MENU_CLOSE, help);
    Pump(std::chrono::milliseconds(300));
}

TEST_F(MainFrameTest, DroppedFileOpensLikeFileOpen)
{
    const std::string path = m_dir / "dropped.VTD";
    std::string message;
    ASSERT_TRUE(vt::SaveRecordFile(path, vt::test::List({vt::test::Record(vt::test::Header(0x09, 0x10, 1, 0x52), {})}),
                                   message));
    auto* files = new wxString[1]{wxString::FromUTF8(path)};  // the event owns the array
    wxDropFilesEvent drop(wxEVT_DROP_FILES, 1, files);
    drop.SetEventObject(&Frame());
    Frame().ProcessWindowEvent(drop);
    EXPECT_EQ(RecordNames(), std::vector<std::string>{"MSP-001"});
    EXPECT_EQ(Frame().GetTitle(), "dropped.VTD - Velotrak");
}

TEST_F(MainFrameTest, AnotherStartBringsTheWindowBack)
{
    // What a second start does, from inside: it asks the running program to
    // come to the front. (That it finds the program running is a matter of
    // processes; the process tests see to it.)
    Frame().Iconize(true);
    Frame().Hide();
#ifdef __WXMSW__
    // The broadcast skips the windows of the program that sends it: here
    // the frame gets the message as the broadcast of another start delivers
    // it. The Windows process tests send it from another program.
    const UINT activate = ::RegisterWindowMessageW(wxString(vt::kInstanceName).wc_str());
    ASSERT_NE(activate, 0u);
    ASSERT_TRUE(::PostMessageW(Frame().GetHWND(), activate, 0, 0));
#else
    CLimitSingleInstance second;
    ASSERT_TRUE(second.ActivateOtherInstance());
#endif
    ASSERT_TRUE(PumpUntil([&] { return Frame().IsShown(); }));
    EXPECT_FALSE(Frame().IsIconized());
}

}  // namespace
}  // namespace guitest
