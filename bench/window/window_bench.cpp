// The window during a download, as a user meets it: the real program under
// Xvfb, the simulated timer answering each input-report request in 1 ms as
// the real timer's USB transfers take, 10,000 entries in records of 20.
//   keepup  time from plugging in until the last entry is on screen, over
//           requests x latency (the transfer alone): 1.0 is keeping up
//   stall   the longest time the event loop did not run (a heartbeat
//           timer's largest gap), in ms
// Then a timer that takes a second per request: the longest stall, and how
// long a key pressed meanwhile takes to reach the window (keyMs; keyIdleMs
// with no timer, the same key sent the same way). Last, the
// lap list of the last record chosen in the Record box with 10,000 entries
// of its own. The lap chart is shown, as it is by default, and the loop is
// the program's own: drawing comes first.
// Run under Xvfb: tests/gui/with-xvfb.sh "-screen 0 1280x1024x24" window_bench
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <wx/app.h>
#include <wx/choice.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/listctrl.h>
#include <wx/timer.h>
#include <wx/utils.h>
#include <wx/xrc/xmlres.h>

#include "TestSupport.h"
#include "app/MainFrame.h"
#include "app/VT4410App.h"
#include "app/VT4410Doc.h"
#include "device/DownloadStream.h"
#include "device/SimulatedTimer.h"
#include "view/CVT4410View.h"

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
    record.header = Header(n % 2 ? 0x09 : 0x00, 0x51, 0x03, 0x42);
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

// Runs an event loop as the program's own runs, drawing before idle work,
// until `done` holds; `done` is asked every millisecond, from a timer, so
// that the loop sleeps as the program's does when nothing is to be done (a
// loop kept busy at idle time would take the processor from the timer's
// reader).
template <class Done>
bool Pump(Done done, std::chrono::milliseconds timeout = 120s)
{
    if (done())
        return true;
    wxEventLoop loop;
    const auto deadline = Clock::now() + timeout;
    bool held = false;
    wxTimer check;
    check.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        held = done();
        if (held || Clock::now() > deadline)
            loop.Exit();
    });
    check.Start(1);
    loop.Run();
    check.Stop();
    return held;
}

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
    const vt::RecordList& list = App().Document()->records;
    return int(list.Count()) == records && int(list.At(list.Count() - 1).entries.size()) == entries &&
           int(view.recordBox->GetCount()) == records && view.lapList->GetItemCount() > 0 &&
           view.lapList->GetItemText(view.lapList->GetItemCount() - 1) == "Stop";
}

// Argument: 1 with the lap chart shown, 0 with it hidden.
void BM_Download(benchmark::State& state)
{
    static const auto stream = Stream(kRecords, kEntriesPerRecord);
    App().MainFrame()->ShowChart(state.range(0) != 0);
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
                return LastEntryShown(kRecords, kEntriesPerRecord);
            })) {
            state.SkipWithError("the download did not arrive");
            return;
        }
        const auto elapsed = Clock::now() - start;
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
}
BENCHMARK(BM_Download)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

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
        const vt::RecordList& list = App().Document()->records;
        std::fprintf(stderr, "records %zu, last %zu entries, rows %d, stream %zu, requests %zu, connected %d\n", list.Count(),
                     list.Empty() ? 0 : list.At(list.Count() - 1).entries.size(), App().View()->lapList->GetItemCount(),
                     stream.size(), App().Simulator()->Requests(), int(App().Download().IsConnected()));
        state.SkipWithError("the download did not arrive");
        return;
    }
    App().UseDevice(vt::DeviceSetup());
    CVT4410View& view = *App().View();
    int choice = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        view.recordBox->SetSelection(choice);
        wxCommandEvent change(wxEVT_CHOICE, XRCID("IDC_RECORD"));
        change.SetEventObject(view.recordBox);
        change.SetInt(choice);
        view.recordBox->ProcessWindowEvent(change);
        // Drawn: the toolkit's pending work for the list done.
        view.lapList->Update();
        Pump([] { return true; });
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        choice = 1 - choice;
    }
}
BENCHMARK(BM_SelectLongRecord)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv)
{
    static vt::test::TempDir home;
    const std::string runtime = home / "run";
    std::filesystem::create_directory(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    setenv("HOME", home.Path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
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
