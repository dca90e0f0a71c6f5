// The window tests run inside the real program: its application object is
// started once, under Xvfb, and every test drives its one window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <wx/app.h>
#include <wx/init.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>

#include <wx/taskbar.h>
#include <wx/utils.h>

#include "GuiTest.h"
#include "TestSupport.h"
#include "app/VT4410App.h"
#ifndef __WXMSW__
#include "TrayHost.h"
#endif

wxIMPLEMENT_APP_NO_MAIN(CVT4410App);

namespace {

void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg)
{
    ADD_FAILURE_AT(file.utf8_string().c_str(), line)
        << "wx assertion in " << func << ": " << cond << " " << msg;
}

// A dialog that no test expected fails the test and is cancelled, so that
// the run never waits for a person.
class UnexpectedDialogGuard : public wxModalDialogHook {
public:
    UnexpectedDialogGuard() { Register(); }
    ~UnexpectedDialogGuard() override { Unregister(); }

protected:
    int Enter(wxDialog* dialog) override
    {
        wxString what = dialog->GetTitle();
        if (auto* box = dynamic_cast<wxMessageDialogBase*>(dialog))
            what += ": " + box->GetMessage();
        ADD_FAILURE() << "unexpected dialog " << what;
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}
};

}  // namespace

#ifndef __WXMSW__
guitest::TrayHost& guitest::TestTrayHost()
{
    static TrayHost host;
    return host;
}
#endif

// A folder outside the test's home, taken away when the tests end.
struct RemovedAtExit {
    std::string path;
    ~RemovedAtExit()
    {
        std::error_code ignored;
        if (!path.empty())
            std::filesystem::remove_all(path, ignored);
    }
};

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);

#ifdef __WXMSW__
    // Settings go to the registry and the lock is a named mutex, both of
    // the wine prefix the test runs in; the shell's notification area is
    // always there.
#else
    // A home of its own: settings, the default record folder and the
    // single-instance lock all land there.
    static vt::test::TempDir home;
    vt::test::UsePrivateHome(home);
    // GTK rewrites its list of recent files, with fsync, on the window's
    // thread at moments of its own, in tests that open nothing too; where
    // the disk syncs slowly that holds the window for a second at a time in
    // the middle of whatever test runs. The list is kept in memory there.
    static RemovedAtExit recentList;
    char inMemory[] = "/dev/shm/vt4410-gtk-XXXXXX";
    if (::mkdtemp(inMemory) != nullptr) {
        recentList.path = inMemory;
        setenv("XDG_DATA_HOME", inMemory, 1);
    }

    // The program starts with its icon in a notification area, as on a
    // desktop that has one; the tests without one stop it for a while.
    if (!guitest::TestTrayHost().Start()) {
        std::fprintf(stderr, "cannot start trayer for a notification area\n");
        return 1;
    }
#endif
    wxUnsetEnv("VT4410_DEVICE");
    wxSetAssertHandler(FailOnAssert);
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "cannot start wx (no display?)\n");
        return 1;
    }
    if (!guitest::PumpUntil([] { return wxTaskBarIcon::IsAvailable(); })) {
        std::fprintf(stderr, "the notification area did not come up\n");
        return 1;
    }
    if (!wxTheApp->CallOnInit()) {
        std::fprintf(stderr, "the program did not start\n");
        return 1;
    }
    int result;
    {
        UnexpectedDialogGuard guard;
        result = RUN_ALL_TESTS();
    }
    wxTheApp->OnExit();
    wxEntryCleanup();
#ifndef __WXMSW__
    guitest::TestTrayHost().Stop();
#endif
    return result;
}
