// The icon in the notification area: its menu, its double click, the real
// end of the program it offers, and the program without a notification area.
#include "GuiTest.h"

#include <wx/xrc/xmlres.h>
#include <wx/taskbar.h>

#include "app/SystemTray.h"
#include "device/HidLink.h"
#include "device/SimulatedTimer.h"
#ifndef __WXMSW__
#include "TrayHost.h"
#endif

namespace guitest {
namespace {

using vt::EntryKind;
using vt::test::Header;
using vt::test::Record;
using vt::test::Time;

const vt::RecordList kRun =
    vt::test::List({Record(Header(0x00, 0x51, 0x03, 0x42), {Time(EntryKind::LapTime, 1, 0, 1, 18, 90)})});

class TrayTest : public WindowTest {
protected:
    CSystemTray& Tray() { return *App().TrayIcon(); }

    void SendToTray(int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(&Tray());
        Tray().ProcessEvent(event);
    }

    void DoubleClickTray()
    {
        wxTaskBarIconEvent event(wxEVT_TASKBAR_LEFT_DCLICK, &Tray());
        Tray().ProcessEvent(event);
    }

    // A document holding a run the user has not saved.
    void UnsavedRun()
    {
        ShowRecords(kRun);
        Doc().Modify(true);
    }

    // A plugged-in timer with nothing to send.
    void ConnectTimer()
    {
        UseSimulator().PlugIn();
        ASSERT_TRUE(PumpUntil([this] { return Download().IsConnected(); }));
    }
};

TEST_F(TrayTest, IconCarriesTheTitleAtStartUp)
{
    ASSERT_NE(App().TrayIcon(), nullptr) << "trayer gives the program a notification area";
    EXPECT_TRUE(Tray().IsIconAdded());
    EXPECT_TRUE(Tray().IsIconInstalled());
    EXPECT_EQ(Tray().Tip(), "Untitled - Velotrak");
    EXPECT_TRUE(Frame().HidesToTray());
    EXPECT_TRUE(AcceptsDroppedFiles(Frame())) << "dropped files are taken while the icon is there";
}

TEST_F(TrayTest, MenuHoldsVuruvIrodAndExit)
{
    std::unique_ptr<wxMenu> menu(Tray().CreatePopupMenu());
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->GetMenuItemCount(), 2u);
    const wxMenuItemList& items = menu->GetMenuItems();
    EXPECT_EQ(items[0]->GetId(), XRCID("ID_TRAY_RESTORE"));
    EXPECT_EQ(items[0]->GetItemLabel(), "VuruvIrod");
    EXPECT_EQ(items[1]->GetId(), XRCID("ID_TRAY_EXIT"));
    EXPECT_EQ(items[1]->GetItemLabel(), "Exit");
}

TEST_F(TrayTest, VuruvIrodAndDoubleClickBringTheWindowBackWithANewDocument)
{
    // Manual procedure: hide the window (or minimise it, or leave it on
    // screen) with a run not saved, then choose VuruvIrod in the icon's menu
    // or double-click the icon, and answer No to saving.
    struct Case {
        const char* how;
        bool doubleClick;
        bool hidden;
        bool iconized;
    } cases[] = {
        {"VuruvIrod from hidden", false, true, false},
        {"double click from hidden", true, true, false},
        {"double click while minimised", true, false, true},
        {"double click while on screen", true, false, false},
    };
    for (const Case& c : cases) {
        UnsavedRun();
        if (c.iconized)
            Frame().Iconize(true);
        if (c.hidden)
            Frame().Hide();
        wxTEST_DIALOG(c.doubleClick ? DoubleClickTray() : SendToTray(XRCID("ID_TRAY_RESTORE")),
                      ExpectMessage("Save changes to Untitled?", "Velotrak", wxNO));
        EXPECT_TRUE(Frame().IsShown()) << c.how;
        // GTK reports the window restored when the display says so.
        EXPECT_TRUE(PumpUntil([&] { return !Frame().IsIconized(); })) << c.how;
        EXPECT_TRUE(Doc().Records().Empty()) << c.how;
        EXPECT_TRUE(RecordNames().empty()) << c.how;
        EXPECT_FALSE(Doc().IsModified()) << c.how;
    }

    // Cancelling the save question keeps the run, but the window is back.
    UnsavedRun();
    Frame().Hide();
    wxTEST_DIALOG(SendToTray(XRCID("ID_TRAY_RESTORE")), ExpectMessage("Save changes to Untitled?", "Velotrak", wxCANCEL));
    EXPECT_TRUE(Frame().IsShown());
    EXPECT_EQ(Doc().Records(), kRun);
}

TEST_F(TrayTest, ExitAsksToDisconnectThenToSave)
{
    // The program only ends when every question is answered; a refusal
    // keeps it running as it was. (That it then really ends is a matter of
    // processes; the process tests see to it.)
    UnsavedRun();
    wxTEST_DIALOG(SendToTray(XRCID("ID_TRAY_EXIT")), ExpectMessage("Save changes to Untitled?", "Velotrak", wxCANCEL));
    EXPECT_TRUE(Frame().IsShown());
    EXPECT_EQ(Doc().Records(), kRun);

    ConnectTimer();
    wxTEST_DIALOG(SendToTray(XRCID("ID_TRAY_EXIT")), ExpectMessage("OK to Disconnect?", "", wxNO));
    EXPECT_TRUE(Download().IsConnected());
    EXPECT_TRUE(Frame().IsShown());

    // Cancel at the last question: connected still, as before the close.
    wxTEST_DIALOG(SendToTray(XRCID("ID_TRAY_EXIT")), ExpectMessage("OK to Disconnect?", "", wxYES),
                  ExpectMessage("Save changes to Untitled?", "Velotrak", wxCANCEL));
    EXPECT_TRUE(Download().IsConnected());
    EXPECT_EQ(StatusText(), "Connected!");
    EXPECT_TRUE(Frame().IsShown());
    EXPECT_EQ(Doc().Records(), kRun);
}

TEST_F(TrayTest, WithoutANotificationAreaTheWindowStaysAndClosingEndsTheProgram)
{
    // Manual procedure: on a desktop without a notification area, start
    // with -tray; the window shows. File > Exit and the close button ask
    // what the icon's Exit asks.
#ifdef __WXMSW__
    GTEST_SKIP() << "the Windows shell's notification area cannot be taken away from a running program";
#else
    // The notification area comes back whatever happens here: the other
    // tests hide the window into it.
    struct Restore {
        ~Restore()
        {
            if (TestTrayHost().Start() && PumpUntil([] { return wxTaskBarIcon::IsAvailable(); }) &&
                wxGetApp().TrayIcon() == nullptr)
                wxGetApp().CreateTrayIcon();
        }
    } restore;
    TestTrayHost().Stop();
    ASSERT_TRUE(PumpUntil([] { return !wxTaskBarIcon::IsAvailable(); }));
    App().SetStartHidden(true);
    Frame().Hide();
    App().CreateTrayIcon();
    App().SetStartHidden(false);

    EXPECT_EQ(App().TrayIcon(), nullptr);
    EXPECT_TRUE(Frame().IsShown()) << "-tray starts visible: nothing else could bring the window back";
    EXPECT_FALSE(Frame().HidesToTray());
    EXPECT_EQ(Frame().GetMenuBar()->GetHelpString(XRCID("ID_HIDE_WINDOW")), "Quit the program") << "E&xit's status text";
    EXPECT_FALSE(AcceptsDroppedFiles(Frame())) << "no dropped files without the icon";

    ConnectTimer();
    UnsavedRun();
    wxTEST_DIALOG(Command(XRCID("ID_HIDE_WINDOW")), ExpectMessage("OK to Disconnect?", "", wxNO));
    EXPECT_TRUE(Frame().IsShown());
    EXPECT_TRUE(Download().IsConnected());
    wxTEST_DIALOG(EXPECT_FALSE(Frame().Close()), ExpectMessage("OK to Disconnect?", "", wxYES),
                  ExpectMessage("Save changes to Untitled?", "Velotrak", wxCANCEL));
    EXPECT_TRUE(Frame().IsShown());
    EXPECT_TRUE(Download().IsConnected()) << "a close given up leaves the timer connected";
    EXPECT_EQ(Doc().Records(), kRun) << "nothing was emptied on the way";

    // The notification area comes back: so do the icon and hiding.
    ASSERT_TRUE(TestTrayHost().Start());
    ASSERT_TRUE(PumpUntil([] { return wxTaskBarIcon::IsAvailable(); }));
    App().CreateTrayIcon();
    ASSERT_NE(App().TrayIcon(), nullptr);
    EXPECT_TRUE(Frame().HidesToTray());
    EXPECT_EQ(Frame().GetMenuBar()->GetHelpString(XRCID("ID_HIDE_WINDOW")), "Hide the window; the program keeps running");
    EXPECT_TRUE(AcceptsDroppedFiles(Frame()));
#endif
}

}  // namespace
}  // namespace guitest
