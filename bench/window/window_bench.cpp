// The window during a download, as a user meets it: the real program under
// Xvfb, the simulated timer answering each input-report request in 1 ms as
// the real timer's USB transfers take, 10,000 entries in records of 20.
//   keepup  time from plugging in until the last entry is on screen, over
//           requests x latency (the transfer alone): 1.0 is keeping up
//   stall   the longest time the event loop did not run (a heartbeat
//           timer's largest gap), in ms
// The same with 5,000 short records of 2 entries each (the Record box grows
// by a name every few requests), and with a record folder of 1,000 files
// whose runs the download's are checked against.
// Then a timer that takes a second per request: the longest stall, and how
// long a key pressed meanwhile takes to reach the window (keyMs; keyIdleMs
// with no timer, the same key sent the same way). Last, the
// lap list of the last record chosen in the Record box with 10,000 entries
// of its own. Then files of many runs (a season's worth, a club's): opening
// one until the window is drawn with its last run chosen, the memory it
// then takes against the document's own, the Record box dropping down and
// a run chosen from it, and a run deleted. The lap chart is shown, as it is by default, and the loop is
// the program's own: drawing comes first.
// Run under Xvfb: tests/gui/with-xvfb.sh "-screen 0 1280x1024x24" window_bench
#include <benchmark/benchmark.h>

#include "bench/window/EventPump.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>

#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/listctrl.h>
#include <wx/timer.h>
#include <wx/utils.h>
#include <wx/vlbox.h>
#include <wx/xrc/xmlres.h>

#include "TestSupport.h"
#include "app/MainFrame.h"
#include "app/VT4410App.h"
#include "app/VT4410Doc.h"
#include "data/RecordFile.h"
#include "device/DownloadStream.h"
#include "device/SimulatedTimer.h"
#include "view/CVT4410View.h"
#include "view/LapListCtrl.h"
#include "view/RecordBox.h"

wxIMPLEMENT_APP_NO_MAIN(CVT4410App);

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kRecords = 500;
constexpr int kEntriesPerRecord = 20;
constexpr auto kLatency = 1ms;

// Laps with their splits and speeds, then the statistics: 20 entries.
vt::TimingRecord Run(int n, int entries)
{
    using vt::EntryKind;
    using namespace vt::test;
    vt::TimingRecord record;
    // Every run another: the download's are checked against a record folder.
    record.header = Header(n % 2 ? 0x09 : 0x00, 0x51, 0x03, std::uint8_t(0x42 + (n >> 8)), std::uint8_t(n));
    unsigned lap = 1;
    while (int(record.entries.size()) + 4 < entries) {
        record.entries.push_back(Time(EntryKind::LapTime, (lap % 99 + 1), 0, 1, lap % 60, 10));
        record.entries.push_back(Time(EntryKind::SplitTime, (lap % 99 + 1), 0, lap % 60, 2, 20));
        record.entries.push_back(Speed(EntryKind::LapSpeed, 1800 + lap % 100));
        ++lap;
    }
    while (int(record.entries.size()) < entries - 1)
        record.entries.push_back(Time(EntryKind::LapTime, (lap++ % 99 + 1), 0, 1, 5, 10));
    record.entries.push_back(Time(EntryKind::StopTime, 0, 0, 9, 9, 9));
    return record;
}

std::vector<std::uint8_t> Stream(int records, int entries)
{
    vt::RecordList list;
    for (int i = 0; i < records; ++i)
        list.AppendRecord() = Run(i, entries);
    std::vector<std::string> warnings;
    auto stream = vt::EncodeStream(list, warnings);
    if (!warnings.empty())
        std::fprintf(stderr, "window_bench: the timer cannot send every entry: %s\n", warnings.front().c_str());
    return stream;
}

// A record folder of 1,000 files holding 100,000 runs of 20 entries, all
// different, and one more file holding the first half of the download's
// runs, as after an earlier download of the same timer.
const std::string& RecordFolder()
{
    static vt::test::TempDir dir;
    static const std::string folder = [] {
        const std::filesystem::path root = dir.Path() / "Records";
        std::filesystem::create_directories(root / "older");
        std::string message;
        for (int f = 0; f < 1000; ++f) {
            vt::RecordList file;
            for (int r = f * 100; r < (f + 1) * 100; ++r) {
                vt::TimingRecord& run = file.AppendRecord() = Run(r, kEntriesPerRecord);
                run.header.bytes[1] = std::uint8_t(r >> 16);
                run.header.bytes[2] = std::uint8_t(r >> 8);
                run.header.bytes[4] = std::uint8_t(r);
            }
            const auto name = (f % 2 ? root / "older" : root) / ("run-" + std::to_string(f) + ".VTD");
            if (!vt::SaveRecordFile(name.string(), file, message))
                std::fprintf(stderr, "window_bench: %s\n", message.c_str());
        }
        vt::RecordList earlier;
        for (int r = 0; r < kRecords / 2; ++r)
            earlier.AppendRecord() = Run(r, kEntriesPerRecord);
        if (!vt::SaveRecordFile((root / "earlier.VTD").string(), earlier, message))
            std::fprintf(stderr, "window_bench: %s\n", message.c_str());
        return root.string();
    }();
    return folder;
}

using vt::bench::Pump;

// Records the longest gap between its ticks.
class Heartbeat : public wxTimer {
public:
    void Notify() override
    {
        const auto now = Clock::now();
        m_longest = std::max(m_longest, now - m_last);
        m_last = now;
    }
    // From now on: a stall that starts before the next tick counts too.
    void Reset()
    {
        m_last = Clock::now();
        m_longest = Clock::duration::zero();
    }
    double LongestMs() const { return std::chrono::duration<double, std::milli>(m_longest).count(); }

private:
    Clock::time_point m_last;
    Clock::duration m_longest{};
};

CVT4410App& App() { return wxGetApp(); }

// A fresh, unmodified document and a simulated timer, unplugged, with
// `stream` and the latency.
vt::SimulatedTimer& FreshTimer(const std::vector<std::uint8_t>& stream,
                               std::chrono::milliseconds latency = kLatency)
{
    App().UseDevice(vt::DeviceSetup());
    App().Document()->Modify(false);
    App().NewDocument();
    auto simulator = std::make_unique<vt::SimulatedTimer>();
    simulator->Unplug();
    simulator->SetStream(stream);
    simulator->SetLatency(latency);
    vt::DeviceSetup setup;
    setup.simulator = simulator.get();
    setup.watcher = simulator->MakeWatcher();
    setup.backend = std::move(simulator);
    App().UseDevice(std::move(setup));
    return *App().Simulator();
}

bool LastEntryShown(int records, int entries)
{
    CVT4410View& view = *App().View();
    const vt::RecordList& list = App().Document()->Records();
    return int(list.Count()) == records && int(list.At(list.Count() - 1).entries.size()) == entries &&
           int(view.Form().ControlsForTests().recordBox->GetCount()) == records && view.Form().ControlsForTests().lapList->GetItemCount() > 0 &&
           view.Form().ControlsForTests().lapList->GetItemText(view.Form().ControlsForTests().lapList->GetItemCount() - 1) == "Stop";
}

// Arguments: 1 with the lap chart shown, 0 with it hidden; the records and
// the entries of each; 1 with the record folder above (its runs checked
// beside the download, and counted at its end), 0 with an empty one.
void BM_Download(benchmark::State& state)
{
    const int records = int(state.range(1));
    const int entries = int(state.range(2));
    const bool folder = state.range(3) != 0;
    const auto stream = Stream(records, entries);
    App().MainFrame()->ShowChart(state.range(0) != 0);
    const std::string emptyFolder = App().Settings().DefaultPath();
    const std::vector<std::string> library = App().Settings().LibraryFolders();
    if (folder) {
        App().Settings().SetDefaultPath(RecordFolder());
        App().Settings().SetLibraryFolders({RecordFolder()});
    }
    // The library, which the runs are checked against, is read before the
    // first download: its reading is no part of one.
    App().Library().UseFolders(App().Settings().LibraryFolders());
    if (!Pump([] { return App().Library().Read(); })) {
        state.SkipWithError("the library was not read");
        return;
    }
    Heartbeat heartbeat;
    double keepup = 0, stall = 0;  // the mean ratio, the longest stall of all
    int runs = 0;
    for (auto _ : state) {
        vt::SimulatedTimer& sim = FreshTimer(stream);
        heartbeat.Start(5);
        Pump([] { return false; }, 50ms);
        heartbeat.Reset();
        const auto start = Clock::now();
        sim.PlugIn();
        std::size_t requests = 0;
        if (!Pump([&] {
                requests = sim.Requests();
                return LastEntryShown(records, entries);
            })) {
            state.SkipWithError("the download did not arrive");
            return;
        }
        const auto elapsed = Clock::now() - start;
        // The runs are counted once the timer pauses; a stall until then counts.
        if (folder && !Pump([] { return App().MainFrame()->GetStatusBar()->GetStatusText().StartsWith(
                                            std::to_string(kRecords) + " runs: " + std::to_string(kRecords / 2)); })) {
            state.SkipWithError(("the download's runs were not counted: " +
                                 App().MainFrame()->GetStatusBar()->GetStatusText().utf8_string()).c_str());
            return;
        }
        Pump([] { return false; }, 5ms);  // the heartbeat's tick after the last stall
        heartbeat.Stop();
        state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
        keepup += std::chrono::duration<double>(elapsed) / (double(requests) * std::chrono::duration<double>(kLatency));
        stall = std::max(stall, heartbeat.LongestMs());
        ++runs;
    }
    state.counters["keepup"] = runs > 0 ? keepup / runs : 0;
    state.counters["stallMs"] = stall;
    App().UseDevice(vt::DeviceSetup());
    App().MainFrame()->ShowChart(true);
    App().Settings().SetDefaultPath(emptyFolder);
    App().Settings().SetLibraryFolders(library);
    App().Library().UseFolders(library);
}
BENCHMARK(BM_Download)
    ->Args({1, kRecords, kEntriesPerRecord, 0})
    ->Args({0, kRecords, kEntriesPerRecord, 0})
    ->Args({1, 5000, 2, 0})
    ->Args({1, kRecords, kEntriesPerRecord, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// Presses `key` from another process (xdotool), so that the window's loop
// runs on while the key travels; the time it was sent, about.
Clock::time_point PressKeyElsewhere(const char* key)
{
    char program[] = "xdotool";
    char command[] = "key";
    std::string name = key;
    char* argv[] = {program, command, name.data(), nullptr};
    pid_t pid = -1;
    if (posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0)
        return Clock::time_point{};
    const auto sent = Clock::now();
    std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
    return sent;
}

// How long a key pressed now takes to reach the main window, in ms (5000
// when it never does).
double KeyLatencyMs()
{
    Clock::time_point seen{};
    auto onKey = [&](wxKeyEvent& event) {
        if (seen == Clock::time_point{})
            seen = Clock::now();
        event.Skip();
    };
    App().MainFrame()->Bind(wxEVT_CHAR_HOOK, onKey);
    const auto pressed = PressKeyElsewhere("x");
    Pump([&] { return seen != Clock::time_point{} || Clock::now() - pressed > 5s; });
    App().MainFrame()->Unbind(wxEVT_CHAR_HOOK, onKey);
    if (pressed == Clock::time_point{} || seen == Clock::time_point{})
        return 5000.0;
    return std::chrono::duration<double, std::milli>(seen - pressed).count();
}

// A timer that takes a second to answer each request, for three seconds:
// the window's loop never waits for it, and a key pressed meanwhile is
// answered as fast as in an idle window (keyIdleMs, the same key with no
// timer, measured first); letting the timer go does not wait for the
// request in flight either (disconnectMs).
void BM_SlowTimer(benchmark::State& state)
{
    static const auto stream = Stream(kRecords, kEntriesPerRecord);
    Heartbeat heartbeat;
    double stall = 0, keyMs = 0, keyIdleMs = 0, disconnectMs = 0;
    App().MainFrame()->Raise();
    Pump([] { return false; }, 100ms);
    keyIdleMs = KeyLatencyMs();
    for (auto _ : state) {
        vt::SimulatedTimer& sim = FreshTimer(stream, 1000ms);
        App().MainFrame()->Raise();
        heartbeat.Start(5);
        Pump([] { return false; }, 50ms);
        heartbeat.Reset();
        sim.PlugIn();
        if (!Pump([&] { return sim.Requests() >= 1; }, 10s)) {
            state.SkipWithError("the timer was not opened");
            break;
        }
        const auto start = Clock::now();
        Pump([&] { return Clock::now() - start > 1500ms; });
        keyMs = std::max(keyMs, KeyLatencyMs());
        Pump([&] { return Clock::now() - start > 3000ms; });
        const auto disconnecting = Clock::now();
        App().Download().Disconnect();
        disconnectMs = std::max(disconnectMs, std::chrono::duration<double, std::milli>(Clock::now() - disconnecting).count());
        Pump([] { return false; }, 10ms);
        heartbeat.Stop();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        stall = std::max(stall, heartbeat.LongestMs());
    }
    state.counters["stallMs"] = stall;
    state.counters["keyMs"] = keyMs;
    state.counters["keyIdleMs"] = keyIdleMs;
    state.counters["disconnectMs"] = disconnectMs;
    App().UseDevice(vt::DeviceSetup());
}
BENCHMARK(BM_SlowTimer)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

// Choosing a record of 10,000 entries in the Record box.
void BM_SelectLongRecord(benchmark::State& state)
{
    static const auto stream = Stream(2, 10000);
    FreshTimer(stream).PlugIn();
    if (!Pump([] { return LastEntryShown(2, 10000); }, 20s)) {
        const vt::RecordList& list = App().Document()->Records();
        std::fprintf(stderr, "records %zu, last %zu entries, rows %d, stream %zu, requests %zu, connected %d\n", list.Count(),
                     list.Empty() ? 0 : list.At(list.Count() - 1).entries.size(), App().View()->Form().ControlsForTests().lapList->GetItemCount(),
                     stream.size(), App().Simulator()->Requests(), int(App().Download().IsConnected()));
        state.SkipWithError("the download did not arrive");
        return;
    }
    App().UseDevice(vt::DeviceSetup());
    CVT4410View& view = *App().View();
    int choice = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        view.Form().ControlsForTests().recordBox->SetSelection(choice);
        wxCommandEvent change(wxEVT_COMBOBOX, XRCID("IDC_RECORD"));
        change.SetEventObject(view.Form().ControlsForTests().recordBox);
        change.SetInt(choice);
        view.Form().ControlsForTests().recordBox->ProcessWindowEvent(change);
        // Drawn: the toolkit's pending work for the list done.
        view.Form().ControlsForTests().lapList->Update();
        Pump([] { return true; });
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        choice = 1 - choice;
    }
}
BENCHMARK(BM_SelectLongRecord)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// A file of `runs` runs of 5 entries each, made once.
const std::string& ManyRunsFile(int runs)
{
    static std::map<int, std::string> files;
    std::string& path = files[runs];
    if (path.empty()) {
        static vt::test::TempDir folder;
        vt::RecordList list;
        for (int i = 0; i < runs; ++i)
            list.AppendRecord() = Run(i, 5);
        path = folder / ("runs" + std::to_string(runs) + ".VTD");
        std::string message;
        if (!vt::SaveRecordFile(path, list, message))
            std::fprintf(stderr, "window_bench: %s\n", message.c_str());
    }
    return path;
}

// An empty window again, unmodified, outside the time measured.
void EmptyWindow()
{
    App().Document()->Modify(false);
    App().NewDocument();
    Pump([] { return true; });
    malloc_trim(0);
}

// The window drawn: everything it had to draw done, then the loop's pending work.
void Drawn()
{
    App().MainFrame()->Update();
    Pump([] { return true; });
}

bool ShowsLastRun(int runs)
{
    CVT4410View& view = *App().View();
    return int(App().Document()->Records().Count()) == runs && view.Form().ControlsForTests().recordBox->GetSelection() == runs - 1 &&
           view.Form().ControlsForTests().lapList->GetItemCount() > 0;
}

double ResidentMB()
{
    long pages = 0, resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double HeapMB() { return double(mallinfo2().uordblks) / (1024.0 * 1024.0); }

// Opening a file of `runs` runs (the argument) until the window is drawn
// with the last run chosen. Counters: the document's own heap (the same
// file loaded by the data layer alone, heap and resident), and what the
// window holds with it open over the empty window, heap and resident.
void BM_OpenManyRuns(benchmark::State& state)
{
    const int runs = int(state.range(0));
    const std::string& path = ManyRunsFile(runs);
    EmptyWindow();
    double documentMB = 0, documentRssMB = 0;
    {
        const double heap = HeapMB(), resident = ResidentMB();
        vt::RecordList records;
        std::string message;
        vt::LoadRecordFile(path, records, message);
        documentMB = HeapMB() - heap;
        documentRssMB = ResidentMB() - resident;
    }
    malloc_trim(0);
    double windowHeapMB = 0, windowResidentMB = 0;
    for (auto _ : state) {
        EmptyWindow();
        const double heap = HeapMB(), resident = ResidentMB();
        const auto start = Clock::now();
        App().OpenDocumentFile(wxString::FromUTF8(path));
        Drawn();
        if (!ShowsLastRun(runs)) {
            state.SkipWithError("the file's last run is not shown");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        windowHeapMB = std::max(windowHeapMB, HeapMB() - heap);
        windowResidentMB = std::max(windowResidentMB, ResidentMB() - resident);
    }
    state.counters["documentMB"] = documentMB;
    state.counters["documentRssMB"] = documentRssMB;
    state.counters["windowHeapMB"] = windowHeapMB;
    state.counters["windowRssMB"] = windowResidentMB;
    state.counters["emptyRssMB"] = [] {
        EmptyWindow();
        return ResidentMB();
    }();
    EmptyWindow();
}
BENCHMARK(BM_OpenManyRuns)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// With 100,000 runs open: the Record box dropping down (drawn), a run chosen
// in it with Return (the window drawn with that run), and the chosen run
// deleted (the window drawn with the next).
void BM_ManyRunsBox(benchmark::State& state)
{
    constexpr int runs = 100000;
    EmptyWindow();
    App().OpenDocumentFile(wxString::FromUTF8(ManyRunsFile(runs)));
    Drawn();
    CVT4410View& view = *App().View();
    vt::RecordBox& box = *view.Form().ControlsForTests().recordBox;
    double dropMs = 0, chooseMs = 0, deleteMs = 0;
    int chosen = runs / 2;
    for (auto _ : state) {
        double iterationMs = 0;
        auto start = Clock::now();
        box.Popup();
        box.GetPopupControl()->GetControl()->Update();
        Pump([] { return true; });
        const double drop = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        dropMs = std::max(dropMs, drop);
        iterationMs += drop;

        auto* list = dynamic_cast<wxVListBox*>(box.GetPopupControl()->GetControl());
        list->SetSelection(chosen);
        start = Clock::now();
        wxKeyEvent enter(wxEVT_KEY_DOWN);
        enter.m_keyCode = WXK_RETURN;
        enter.SetEventObject(list);
        list->ProcessWindowEvent(enter);
        Drawn();
        const double choose = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        chooseMs = std::max(chooseMs, choose);
        iterationMs += choose;
        if (box.IsPopupShown() || box.GetSelection() != chosen || view.Form().ControlsForTests().lapList->GetItemCount() == 0) {
            state.SkipWithError("the run chosen is not shown");
            break;
        }

        start = Clock::now();
        App().Document()->DeleteRecord(std::size_t(chosen));
        Drawn();
        const double removal = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        deleteMs = std::max(deleteMs, removal);
        iterationMs += removal;
        if (box.GetSelection() != chosen || int(box.GetCount()) != int(App().Document()->Records().Count())) {
            state.SkipWithError("the next run is not shown after the delete");
            break;
        }
        state.SetIterationTime(iterationMs / 1000.0);
        chosen += 1000;
    }
    state.counters["dropDownMs"] = dropMs;
    state.counters["chooseMs"] = chooseMs;
    state.counters["deleteMs"] = deleteMs;
    EmptyWindow();
}
BENCHMARK(BM_ManyRunsBox)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv)
{
    static vt::test::TempDir home;
    vt::test::UsePrivateHome(home);
    wxUnsetEnv("VT4410_DEVICE");

    benchmark::Initialize(&argc, argv);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
        std::fprintf(stderr, "window_bench: the program did not start (no display?)\n");
        return 1;
    }
    App().MainFrame()->Show();
    App().MainFrame()->ShowChart(true);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    App().Document()->Modify(false);
    wxTheApp->OnExit();
    wxEntryCleanup();
    return 0;
}
