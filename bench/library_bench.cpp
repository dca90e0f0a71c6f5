// The library's model at 100,000 runs over 1,000 files: building it against
// copying the same runs, sorting by each column, a key typed in the search
// box, one file read again, its memory per run, and the saved marks'
// candidates of a download.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "bench/SeasonRuns.h"
#include "data/LibraryModel.h"

namespace {

using namespace vt;

constexpr int kFiles = 1000;
constexpr int kRunsPerFile = 100;
constexpr int kRuns = kFiles * kRunsPerFile;

struct Library {
    std::vector<std::string> paths;
    std::vector<RecordList> files;
};

// Half the files in a subfolder, as in the saved-runs benchmark.
const Library& Files()
{
    static const Library library = [] {
        Library l;
        for (int f = 0; f < kFiles; ++f) {
            std::vector<TimingRecord> runs;
            for (int r = f * kRunsPerFile; r < (f + 1) * kRunsPerFile; ++r)
                runs.push_back(SeasonRun(r));
            l.files.emplace_back().Assign(std::move(runs));
            l.paths.push_back(std::string("/home/coach/Documents/Velotrak/") + (f % 2 ? "older/" : "") + "run-" +
                              std::to_string(f) + ".VTD");
        }
        return l;
    }();
    return library;
}

LibraryModel Built()
{
    const Library& library = Files();
    LibraryModel model;
    for (int f = 0; f < kFiles; ++f)
        model.SetFile(library.paths[std::size_t(f)], library.files[std::size_t(f)]);
    return model;
}

// Every file given to the model, then its first rows asked for (which sorts
// them); memory per run beside it.
void BM_BuildLibrary(benchmark::State& state)
{
    std::size_t bytes = 0;
    for (auto _ : state) {
        LibraryModel model = Built();
        benchmark::DoNotOptimize(model.RowCount());
        bytes = model.MemoryUsed();
    }
    state.counters["runs"] = double(kRuns);
    state.counters["bytes/run"] = double(bytes) / double(kRuns);
}

// The same runs copied, file by file, into fresh lists.
void BM_CopyRunsBaseline(benchmark::State& state)
{
    const Library& library = Files();
    for (auto _ : state) {
        std::vector<RecordList> copies;
        copies.reserve(library.files.size());
        for (const RecordList& file : library.files)
            copies.push_back(file);
        benchmark::DoNotOptimize(copies.data());
    }
}

// A click on a column's heading, one way then the other: the sort and the
// first row shown.
void BM_SortBy(benchmark::State& state)
{
    LibraryModel model = Built();
    const auto column = LibraryColumn(state.range(0));
    bool ascending = true;
    for (auto _ : state) {
        model.SortBy(column, ascending);
        benchmark::DoNotOptimize(model.CellText(0, column));
        ascending = !ascending;
    }
    state.SetLabel(kLibraryColumnHeadings[state.range(0)]);
}

// A key typed in the search box: "M" to "MC", which narrows the rows shown.
void BM_FilterNarrow(benchmark::State& state)
{
    LibraryModel model = Built();
    for (auto _ : state) {
        state.PauseTiming();
        model.SetFilter("M");
        benchmark::DoNotOptimize(model.RowCount());
        state.ResumeTiming();
        model.SetFilter("MC");
        benchmark::DoNotOptimize(model.CountText());
    }
    state.counters["rows"] = double(model.RowCount());
}

// A key deleted: "MC" back to "M", which looks at every run again.
void BM_FilterWiden(benchmark::State& state)
{
    LibraryModel model = Built();
    for (auto _ : state) {
        state.PauseTiming();
        model.SetFilter("MC");
        benchmark::DoNotOptimize(model.RowCount());
        state.ResumeTiming();
        model.SetFilter("M");
        benchmark::DoNotOptimize(model.CountText());
    }
    state.counters["rows"] = double(model.RowCount());
}

// One file saved again (its runs replaced by themselves) until its rows are
// in the table's order again.
void BM_SetOneFile(benchmark::State& state)
{
    const Library& library = Files();
    LibraryModel model = Built();
    model.SetFilter("MCH");
    benchmark::DoNotOptimize(model.RowCount());
    for (auto _ : state) {
        model.SetFile(library.paths[kFiles / 2], library.files[kFiles / 2]);
        benchmark::DoNotOptimize(model.RowCount());
    }
}

// The saved marks' question for a download of 100 runs, on the window's
// thread: the places where each may lie, half of them held by the library,
// a quarter of those by a second file too (so that the files holding runs
// again are walked once for the whole download).
void BM_CandidatesOfADownload(benchmark::State& state)
{
    LibraryModel model = Built();
    RecordList copies, download;
    for (int r = 0; r < 2000; ++r)
        copies.AppendRecord() = SeasonRun(r * 50);
    model.SetFile("/home/coach/Desktop/copies.VTD", copies);
    // Runs 0, 8000, 16000, ... are among the copies; the others not.
    for (int r = 0; r < 50; ++r)
        download.AppendRecord() = SeasonRun(r * 2000 + (r % 4 == 0 ? 0 : 1));
    for (int r = 0; r < 50; ++r)
        download.AppendRecord() = SeasonRun(kRuns + r);
    std::size_t places = 0;
    for (auto _ : state) {
        const RunCandidates candidates = model.CandidatesOf(download);
        places = 0;
        for (const std::vector<RunPlace>& run : candidates.places)
            places += run.size();
        benchmark::DoNotOptimize(places);
    }
    state.counters["places"] = double(places);
}

BENCHMARK(BM_BuildLibrary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyRunsBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortBy)->DenseRange(0, int(kLibraryColumnCount) - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterNarrow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterWiden)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetOneFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CandidatesOfADownload)->Unit(benchmark::kMicrosecond);

}  // namespace
