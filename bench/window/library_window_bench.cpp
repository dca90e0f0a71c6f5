// The Library window of the real program under Xvfb, over a library of
// 100,000 runs in 1,000 record files (half of them in a subfolder), read
// before anything is timed:
//   ShowLibrary/0  View > Library with no Library window yet (it is made):
//                  from the menu command until the table holds the rows and
//                  its rows' window has been painted with them, in ms;
//                  ofBound is that over 200 ms
//   ShowLibrary/1  the same with the window there but hidden (closed by its
//                  user, which only hides it)
//   ProgramSave/0  a record file of the library saved by the program (the
//                  document's save), holding one run more than before: from
//                  the save until the table counts the new run and is
//                  drawn; ofBound over 500 ms; saveMs the save itself
//   ProgramSave/1  the same with a new file of 100 new runs
//   OtherWrite/0,1 the same files written with plain file I/O, as another
//                  program would: seen through the folder's watcher
// For the changes, from the save or write until 300 ms after the table
// showed it: reads counts the files the library's reader read, files the
// different record files of the library that anything in the process opened
// for reading (the kernel's inotify, IN_CLOSE_NOWRITE, which folds a read
// following the same into one, so only names are told; the runs-already-
// saved index and the document's own look at a file it replaces count
// here), named in the label.
// Each is one iteration: --benchmark_repetitions=3 (as scripts/bench.sh
// gives) reports each of 3 and their mean.
// VT_BENCH_SCREENSHOT=file.png: the screen, taken with ImageMagick's import
// after the first View > Library, to see that the rows are drawn.
// Run under Xvfb: tests/gui/with-xvfb.sh "-screen 0 1280x1024x24" library_window_bench --benchmark_repetitions=3
#include <benchmark/benchmark.h>

#include "bench/window/EventPump.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <wx/app.h>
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
#include "bench/SeasonRuns.h"
#include "data/RecordFile.h"
#include "view/LibraryFrame.h"
#include "view/Utf8.h"

wxIMPLEMENT_APP_NO_MAIN(CVT4410App);

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kFiles = 1000;
constexpr int kRunsPerFile = 100;
constexpr int kRuns = kFiles * kRunsPerFile;
constexpr double kShowBoundMs = 200;
constexpr double kChangeBoundMs = 500;

CVT4410App& App() { return wxGetApp(); }
vt::LibraryFrame* Window() { return App().Library().Window(); }

using vt::bench::Pump;

void Settle(std::chrono::milliseconds time) { Pump([] { return false; }, time); }

double MsSince(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

struct Library {
    vt::test::TempDir dir;
    std::string root, older;  // the library folder, and its subfolder
    // File f's path, spelt as the library spells it.
    std::string File(int f) const
    {
        return vt::test::TempDir::Utf8(
            (std::filesystem::u8path(f % 2 ? older : root) / ("run-" + std::to_string(f) + ".VTD")).lexically_normal());
    }
};

Library& TheLibrary()
{
    static Library library;
    return library;
}

vt::RecordList FileRuns(int f)
{
    std::vector<vt::TimingRecord> runs;
    for (int r = f * kRunsPerFile; r < (f + 1) * kRunsPerFile; ++r)
        runs.push_back(vt::SeasonRun(r));
    vt::RecordList list;
    list.Assign(std::move(runs));
    return list;
}

bool MakeLibrary()
{
    Library& library = TheLibrary();
    library.root = vt::test::TempDir::Utf8((library.dir.Path() / "Library").lexically_normal());
    library.older = vt::test::TempDir::Utf8((library.dir.Path() / "Library" / "older").lexically_normal());
    std::filesystem::create_directories(std::filesystem::u8path(library.older));
    std::string message;
    for (int f = 0; f < kFiles; ++f) {
        if (!vt::SaveRecordFile(library.File(f), FileRuns(f), message)) {
            std::fprintf(stderr, "library_window_bench: %s\n", message.c_str());
            return false;
        }
    }
    return true;
}

// The record files of the library opened for reading and closed again, by
// name, as the kernel tells of them (a read that follows the same one is
// folded into it: how many times is not known here).
class ReadCounter {
public:
    ReadCounter() : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
    ~ReadCounter()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    ReadCounter(const ReadCounter&) = delete;
    ReadCounter& operator=(const ReadCounter&) = delete;

    bool Watch(const std::string& folder) { return m_fd >= 0 && inotify_add_watch(m_fd, folder.c_str(), IN_CLOSE_NOWRITE) >= 0; }
    // The files read since the last call.
    std::set<std::string> Take()
    {
        std::set<std::string> reads;
        alignas(inotify_event) char buffer[16384];
        for (;;) {
            const ssize_t got = read(m_fd, buffer, sizeof buffer);
            if (got <= 0)
                break;
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0 && (event->mask & IN_ISDIR) == 0)
                    reads.insert(event->name);
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        return reads;
    }

private:
    int m_fd;
};

ReadCounter& Reads()
{
    static ReadCounter counter;
    return counter;
}

long Rows() { return Window() != nullptr ? Window()->Table()->GetItemCount() : 0; }

// The window of the table's rows: the list's tallest child (the other is its
// row of headings).
wxWindow* RowsWindow(wxListCtrl& table)
{
    wxWindow* rows = &table;
    int tallest = -1;
    for (wxWindow* child : table.GetChildren()) {
        if (child->GetSize().y > tallest) {
            tallest = child->GetSize().y;
            rows = child;
        }
    }
    return rows;
}

void TakeScreenshot(const char* path)
{
    char program[] = "import";
    char window[] = "-window";
    char root[] = "root";
    std::string file = path;
    char* argv[] = {program, window, root, file.data(), nullptr};
    pid_t pid = -1;
    if (posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0) {
        std::fprintf(stderr, "library_window_bench: no import to take the screenshot with\n");
        return;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    std::fprintf(stderr, "library_window_bench: the screen is in %s (%d rows)\n", path, int(Rows()));
}

// Argument 0: no Library window yet; 1: the window made before and hidden.
void BM_ShowLibrary(benchmark::State& state)
{
    const bool made = state.range(0) != 0;
    static bool screenshot = true;
    for (auto _ : state) {
        if (made) {
            App().Library().ShowWindow(App().MainFrame());
            Settle(200ms);
            Window()->Hide();
        } else {
            App().Library().CloseWindow();
        }
        Settle(200ms);
        bool painted = false;
        const auto start = Clock::now();
        wxCommandEvent command(wxEVT_MENU, XRCID("ID_VIEW_LIBRARY"));
        command.SetEventObject(App().MainFrame());
        App().MainFrame()->ProcessWindowEvent(command);
        if (Window() == nullptr) {
            state.SkipWithError("View > Library made no window");
            return;
        }
        wxWindow* rows = RowsWindow(*Window()->Table());
        auto onPaint = [&](wxPaintEvent& event) {
            painted = painted || Window()->Table()->GetItemCount() > 0;
            event.Skip();
        };
        rows->Bind(wxEVT_PAINT, onPaint);
        const bool shown = Pump([&] { return painted; }, 10s);
        const double ms = MsSince(start);
        rows->Unbind(wxEVT_PAINT, onPaint);
        if (!shown || Rows() != kRuns) {
            state.SkipWithError(("the rows were not drawn: " + std::to_string(Rows()) + " rows").c_str());
            return;
        }
        state.SetIterationTime(ms / 1000.0);
        state.counters["ms"] = ms;
        state.counters["ofBound"] = ms / kShowBoundMs;
        if (screenshot && !made) {
            screenshot = false;
            if (const char* path = std::getenv("VT_BENCH_SCREENSHOT"))
                TakeScreenshot(path);
        }
    }
}
BENCHMARK(BM_ShowLibrary)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// The change of one repetition: its file, its runs, how many rows it adds.
struct Change {
    std::string path;
    vt::RecordList runs;
    long added = 0;
};

// Argument 0: file f of the library with one new run after its own; 1: a
// new file of 100 new runs. Each call another file and other runs.
Change NextChange(bool newFile)
{
    static int serial = 0;
    ++serial;
    Change change;
    if (newFile) {
        const int first = kRuns + 1000 + serial * kRunsPerFile;
        std::vector<vt::TimingRecord> runs;
        for (int r = first; r < first + kRunsPerFile; ++r)
            runs.push_back(vt::SeasonRun(r));
        change.runs.Assign(std::move(runs));
        change.path = vt::test::TempDir::Utf8(
            (std::filesystem::u8path(TheLibrary().root) / ("new-" + std::to_string(serial) + ".VTD")).lexically_normal());
        change.added = kRunsPerFile;
    } else {
        const int f = 100 + 37 * serial;  // both folders, by turns
        change.runs = FileRuns(f);
        change.runs.AppendRecord() = vt::SeasonRun(kRuns + serial);
        change.path = TheLibrary().File(f);
        change.added = 1;
    }
    return change;
}

void ShowInDocument(const vt::RecordList& runs)
{
    CVT4410Doc& doc = *App().Document();
    doc.Modify(false);
    doc.OnNewDocument();
    for (const vt::TimingRecord& run : runs.Records()) {
        doc.AppendRecord(run.header);
        for (const vt::LapEntry& entry : run.entries)
            doc.AppendEntry(entry);
    }
    doc.UpdateAllViews();
}

// The bytes of a record file holding `runs`, as the program writes them.
std::string FileBytes(const vt::RecordList& runs)
{
    static vt::test::TempDir scratch;
    const std::string path = scratch / "bytes.VTD";
    std::string message;
    if (!vt::SaveRecordFile(path, runs, message))
        std::fprintf(stderr, "library_window_bench: %s\n", message.c_str());
    std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A change made by `writer` (Prepare outside the time, Do inside), timed
// until the table counts its rows and is drawn.
template <class Writer>
void TimeChange(benchmark::State& state, Writer writer)
{
    const bool newFile = state.range(0) != 0;
    for (auto _ : state) {
        App().Library().ShowWindow(App().MainFrame());
        const Change change = NextChange(newFile);
        const auto prepared = writer.Prepare(change);
        Settle(300ms);
        const long before = Rows();
        Reads().Take();
        const std::size_t readBefore = App().Library().FilesRead();
        const auto start = Clock::now();
        writer.Do(change, prepared, state);
        const bool seen = Pump([&] { return Rows() == before + change.added; }, 10s);
        Window()->Table()->Update();
        const double ms = MsSince(start);
        Settle(300ms);
        const auto opened = Reads().Take();
        const std::size_t reads = App().Library().FilesRead() - readBefore;
        if (!seen || Rows() != before + change.added) {
            state.SkipWithError(("the table did not show the change: " + std::to_string(Rows()) + " rows, " +
                                 std::to_string(before + change.added) + " awaited").c_str());
            return;
        }
        std::string names;
        for (const std::string& opening : opened)
            names += (names.empty() ? "" : " ") + opening;
        state.SetIterationTime(ms / 1000.0);
        state.counters["ms"] = ms;
        state.counters["ofBound"] = ms / kChangeBoundMs;
        state.counters["reads"] = double(reads);
        state.counters["files"] = double(opened.size());
        state.SetLabel(names);
    }
}

struct ProgramSave {
    int Prepare(const Change& change) const
    {
        ShowInDocument(change.runs);
        return 0;
    }
    void Do(const Change& change, int, benchmark::State& state) const
    {
        const auto start = Clock::now();
        if (!App().Document()->OnSaveDocument(vt::FromUtf8(change.path)))
            state.SkipWithError("the save failed");
        state.counters["saveMs"] = MsSince(start);
    }
};

struct OtherWrite {
    std::string Prepare(const Change& change) const { return FileBytes(change.runs); }
    void Do(const Change& change, const std::string& bytes, benchmark::State& state) const
    {
        std::ofstream out(std::filesystem::u8path(change.path), std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        out.close();
        if (!out)
            state.SkipWithError("the write failed");
    }
};

void BM_ProgramSave(benchmark::State& state) { TimeChange(state, ProgramSave{}); }
void BM_OtherWrite(benchmark::State& state) { TimeChange(state, OtherWrite{}); }
BENCHMARK(BM_ProgramSave)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_OtherWrite)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    static vt::test::TempDir home;
    vt::test::UsePrivateHome(home);
    wxUnsetEnv("VT4410_DEVICE");

    benchmark::Initialize(&argc, argv);
    if (!MakeLibrary())
        return 1;
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
        std::fprintf(stderr, "library_window_bench: the program did not start (no display?)\n");
        return 1;
    }
    App().MainFrame()->Show();
    // The library folder as the settings had it at the start: the program
    // reads it once its window is up, as it reads the user's.
    App().Settings().SetLibraryFolders({TheLibrary().root});
    if (!Pump([] { return App().Library().Folders() == App().Settings().LibraryFolders() && App().Library().Read(); }, 120s) ||
        App().Library().Model().RunCount() != std::size_t(kRuns)) {
        std::fprintf(stderr, "library_window_bench: the library was not read: %zu runs\n", App().Library().Model().RunCount());
        return 1;
    }
    if (!Reads().Watch(TheLibrary().root) || !Reads().Watch(TheLibrary().older)) {
        std::fprintf(stderr, "library_window_bench: no inotify watch to count the files read\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    App().Document()->Modify(false);
    wxTheApp->OnExit();
    wxEntryCleanup();
    return 0;
}
