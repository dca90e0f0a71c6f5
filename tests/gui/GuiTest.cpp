/*
 * Drives the program's one window from inside the test process: it runs event loops until a
 * condition holds, puts the application into a known state around a test, sends it commands and
 * reads back what its controls show. Commands and record choices are handled before the call
 * returns, while painting and other queued work needs one of the pumping functions. The
 * application object outlives the fixture, so device, document and settings carry over between
 * tests and SetUp sets them anew each time.
 */
#include "GuiTest.h"

#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#ifdef __WXMSW__
#include <wx/msw/wrapwin.h>
#endif

#include <wx/xrc/xmlres.h>

#include "data/RecordFile.h"
#include "view/Utf8.h"
#include "device/HidLink.h"
#include "device/SimulatedTimer.h"

namespace guitest {

bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    wxEventLoop loop;
    wxEventLoopActivator active(&loop);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // The condition is asked before the clock, so one that already holds succeeds even with a
        // zero timeout, and one that comes true during the last wait still counts.
        if (done())
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        // Waits at most 5 ms for an event, so `done` is asked again even when nothing happens.
        // Pending events and idle work are run by hand because Run() is not used here.
        loop.DispatchTimeout(5);
        wxTheApp->ProcessPendingEvents();
        loop.ProcessIdle();
    }
}

bool RunLoopUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    class Check : public wxTimer {
    public:
        Check(wxEventLoop& loop, const std::function<bool()>& done, std::chrono::milliseconds timeout)
            : m_loop(loop), m_done(done), m_deadline(std::chrono::steady_clock::now() + timeout)
        {
        }
        void Notify() override
        {
            // Kept for the caller after the loop ends: false after a timeout, but true if the
            // condition and the deadline meet on the same tick.
            held = m_done();
            if (held || std::chrono::steady_clock::now() > m_deadline)
                m_loop.Exit();
        }
        bool held = false;

    private:
        wxEventLoop& m_loop;
        const std::function<bool()>& m_done;
        std::chrono::steady_clock::time_point m_deadline;
    };
    if (done())
        return true;
    wxEventLoop loop;
    Check check(loop, done, timeout);
    check.Start(5);
    loop.Run();
    check.Stop();
    return check.held;
}

void Pump(std::chrono::milliseconds duration)
{
    PumpUntil([] { return false; }, duration);
}

bool AcceptsDroppedFiles(wxWindow& window)
{
#ifdef __WXMSW__
    // The shell's own file dropping, not a toolkit drop target.
    return (::GetWindowLongPtrW(window.GetHWND(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES) != 0;
#else
    return window.GetDropTarget() != nullptr;
#endif
}

#ifndef __WXMSW__
wxImage OnScreen(wxWindow& window)
{
    const wxSize size = window.GetClientSize();
    const wxPoint origin = window.ClientToScreen(wxPoint(0, 0));
    wxBitmap picture(size);
    {
        // The memory DC must be gone before the bitmap is converted, hence the inner scope.
        wxMemoryDC memory(picture);
        wxScreenDC screen;
        memory.Blit(0, 0, size.x, size.y, &screen, origin.x, origin.y);
    }
    return picture.ConvertToImage();
}

int DarkPixels(const wxImage& image, const wxRect& area)
{
    int dark = 0;
    // Clipping keeps the pixel reads inside the image; an area wholly outside it gives an empty
    // rectangle and a count of 0.
    const wxRect inside = area.Intersect(wxRect(image.GetSize()));
    // A pixel counts when its three channels add up to less than 330: (100, 100, 100) gives 300
    // and counts, (110, 110, 110) gives 330 and does not.
    for (int y = inside.GetTop(); y <= inside.GetBottom(); ++y)
        for (int x = inside.GetLeft(); x <= inside.GetRight(); ++x)
            if (image.GetRed(x, y) + image.GetGreen(x, y) + image.GetBlue(x, y) < 3 * 110)
                ++dark;
    return dark;
}
#endif

void WindowTest::SetUp()
{
    // No device, an unmodified empty document, the window on screen, and a
    // default record folder of the test's own, which is the library too.
    App().UseDevice(vt::DeviceSetup());
    Doc().Modify(false);
    // If this fails, GoogleTest skips the test body but still runs TearDown.
    ASSERT_TRUE(App().NewDocument());
    Frame().Show();
    Frame().Iconize(false);
    Frame().ShowChart(true);
    m_defaultFolder = m_dir / "Records";
    std::filesystem::create_directory(m_defaultFolder);
    App().Settings().SetDefaultPath(m_defaultFolder);
    App().Settings().SetLibraryFolders({m_defaultFolder});
    // The library follows the folders it is given, as after Folders...
    App().Library().UseFolders({m_defaultFolder});
    Pump(std::chrono::milliseconds(20));
}

void WindowTest::TearDown()
{
    App().UseDevice(vt::DeviceSetup());
    Doc().Modify(false);
}

vt::SimulatedTimer& WindowTest::UseSimulator()
{
    auto simulator = std::make_unique<vt::SimulatedTimer>();
    simulator->Unplug();
    vt::DeviceSetup setup;
    // Only `backend` owns the timer. The plain pointer and the watcher are taken first, because
    // the move leaves `simulator` empty.
    setup.simulator = simulator.get();
    setup.watcher = simulator->MakeWatcher();
    setup.backend = std::move(simulator);
    App().UseDevice(std::move(setup));
    return *App().Simulator();
}

void WindowTest::Command(int id)
{
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(&Frame());
    Frame().ProcessWindowEvent(event);
}

void WindowTest::ShowRecords(const vt::RecordList& records)
{
    Doc().OnNewDocument();
    for (const vt::TimingRecord& record : records.Records()) {
        // AppendEntry is not told which record it belongs to, so each header goes in just before
        // its own laps: records of 2 and 1 laps give header, lap, lap, header, lap.
        Doc().AppendRecord(record.header);
        for (const vt::LapEntry& entry : record.entries)
            Doc().AppendEntry(entry);
    }
    Doc().UpdateAllViews();
}

std::string WindowTest::WriteFile(const std::string& name, const vt::RecordList& records)
{
    const std::string path = m_dir / name;
    std::string message;
    // ASSERT cannot be used in a function that returns a value, so the path comes back even when
    // saving failed.
    EXPECT_TRUE(vt::SaveRecordFile(path, records, message)) << message;
    return path;
}

void WindowTest::Open(const std::string& path)
{
    wxTEST_DIALOG(Command(wxID_OPEN), ExpectFileDialog(m_defaultFolder, "", path));
}

void WindowTest::ChooseRecord(int index)
{
    // SetSelection sends no event of its own, so the one a user's choice would cause is built and
    // sent here.
    Form().recordBox->SetSelection(index);
    wxCommandEvent change(wxEVT_COMBOBOX, XRCID("IDC_RECORD"));
    change.SetEventObject(Form().recordBox);
    change.SetInt(index);
    Form().recordBox->ProcessWindowEvent(change);
}

bool WindowTest::IsEnabled(int id)
{
    wxUpdateUIEvent event(id);
    event.SetEventObject(&Frame());
    Frame().ProcessWindowEvent(event);
    // A command nothing answers for keeps the state its menu item was given.
    if (!event.GetSetEnabled()) {
        // An id found in no menu counts as disabled.
        wxMenuItem* item = Frame().GetMenuBar()->FindItem(id);
        return item != nullptr && item->IsEnabled();
    }
    return event.GetEnabled();
}

wxString WindowTest::StatusText(int pane) { return Frame().GetStatusBar()->GetStatusText(pane); }

std::vector<std::string> WindowTest::RecordNames()
{
    std::vector<std::string> names;
    for (unsigned i = 0; i < Form().recordBox->GetCount(); ++i)
        names.push_back(vt::ToUtf8(Form().recordBox->GetString(i)));
    return names;
}

std::vector<Row> WindowTest::Rows()
{
    std::vector<Row> rows;
    wxListCtrl* list = Form().lapList;
    for (long r = 0; r < list->GetItemCount(); ++r) {
        Row row;
        for (int c = 0; c < 4; ++c)
            row[std::size_t(c)] = vt::ToUtf8(list->GetItemText(r, c));
        rows.push_back(row);
    }
    return rows;
}

long WindowTest::SelectedRow()
{
    // The search starts before the first row and gives the topmost selected row, or -1 when none
    // is selected.
    return Form().lapList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
}

std::string WindowTest::Text(wxTextCtrl* box) { return vt::ToUtf8(box->GetValue()); }

}  // namespace guitest
