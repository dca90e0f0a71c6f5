// The labels' database with a label on each of the library benchmarks'
// 100,000 runs: a label changed and synced against writing and syncing the
// same bytes to a file, every label read at the start against reading the
// database's file, the store's opening (its check of the file included)
// beside it, and the memory each label costs beyond its texts.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/SeasonRuns.h"
#include "data/LabelStore.h"

namespace {

using namespace vt;

constexpr int kRuns = 100000;

const char* const kAthletes[] = {"Anna K.", "Ben O.", "Cleo M.", "Dan R.", "Eva S.", "Finn T.",
                                 "Greta L.", "Hugo P.", "Ida W.", "Jonas B.", "Kira N.", "Lev D."};
const char* const kEvents[] = {"400 m", "800 m", "1500 m", "Tempo 6 \xC3\x97 1 km", "Intervals 10 \xC3\x97 200 m",
                               "Time trial", "Warm-up", "5 km"};

// A coach's labels: an athlete and an event on every run, a note on one in
// four.
RunLabel LabelOf(int r)
{
    return {kAthletes[r % 12], kEvents[r / 12 % 8],
            r % 4 == 0 ? "Windy on the back straight, second lap eased off; shoes: spikes" : ""};
}

std::vector<RunKey> Keys()
{
    std::vector<RunKey> keys;
    keys.reserve(kRuns);
    for (int r = 0; r < kRuns; ++r)
        keys.push_back(RunKey::Of(SeasonRun(r)));
    return keys;
}

// The database, made once for the whole run by one import.
const std::string& DatabasePath()
{
    static const std::string path = [] {
        const auto folder = std::filesystem::temp_directory_path() / "vt4410-bench" / "labels";
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        const std::string p = (folder / "library.sqlite3").string();
        auto opened = LabelStore::Open(p);
        if (!opened.store)
            std::abort();
        std::vector<LabelLine> lines;
        const std::vector<RunKey> keys = Keys();
        for (int r = 0; r < kRuns; ++r)
            lines.push_back({keys[std::size_t(r)].identity, LabelOf(r), 1798021230125 + r});
        LabelStore::ImportCounts counts;
        std::string error;
        if (!opened.store->Import(lines, counts, error) || counts.added != std::size_t(kRuns)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            std::abort();
        }
        return p;
    }();
    return path;
}

std::unique_ptr<LabelStore> OpenStore()
{
    auto opened = LabelStore::Open(DatabasePath());
    if (!opened.store)
        std::abort();
    return std::move(opened.store);
}

// The athlete typed for one run after another, each change on disk before
// the next; each text new, in every repetition, so that each is written.
void BM_ChangeLabel(benchmark::State& state)
{
    static std::size_t typed = 0;
    auto store = OpenStore();
    const std::vector<RunKey> keys = Keys();
    for (auto _ : state) {
        const std::size_t n = typed++;
        std::string error;
        const std::string athlete = std::string(kAthletes[n % 12]) + " " + std::to_string(n);
        if (!store->Change(keys[n % keys.size()], {athlete, std::nullopt, std::nullopt}, error))
            state.SkipWithError(error.c_str());
    }
}

// The same bytes (the run's identity and label) written to a file of their
// own and synced: what any change that is on disk when it returns costs.
void BM_WriteAndSyncBaseline(benchmark::State& state)
{
    const std::vector<RunKey> keys = Keys();
    const auto path = std::filesystem::path(DatabasePath()).parent_path() / "baseline.bin";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::size_t i = 0;
    for (auto _ : state) {
        const std::size_t r = i++ % keys.size();
        const RunLabel label = LabelOf(int(r));
        std::string bytes(keys[r].identity.begin(), keys[r].identity.end());
        bytes += label.athlete + label.event + label.note;
        if (::pwrite(fd, bytes.data(), bytes.size(), 0) != ssize_t(bytes.size()) || ::fdatasync(fd) != 0)
            state.SkipWithError("cannot write the baseline's file");
    }
    ::close(fd);
}

// Every label, as the window reads them at its start (off its thread), and
// what a label costs in memory beyond its identity's and texts' bytes.
void BM_ReadAllLabels(benchmark::State& state)
{
    auto store = OpenStore();
    LabelTable table;
    for (auto _ : state) {
        std::string error;
        if (!store->ReadAll(table, error))
            state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(table.Size());
    }
    state.counters["labels"] = double(table.Size());
    state.counters["bytes/label"] = double(table.MemoryUsed() - table.TextBytes()) / double(table.Size());
    state.counters["textBytes/label"] = double(table.TextBytes()) / double(table.Size());
}

// Opening the store at the start: the file's whole check and the schema's,
// before any reading.
void BM_OpenStore(benchmark::State& state)
{
    DatabasePath();
    for (auto _ : state)
        benchmark::DoNotOptimize(OpenStore());
}

// The database's file read with fread into fresh memory: what reading its
// labels costs at least.
void BM_ReadFileBaseline(benchmark::State& state)
{
    const std::string& path = DatabasePath();
    for (auto _ : state) {
        std::FILE* file = std::fopen(path.c_str(), "rb");
        std::vector<char> bytes(std::filesystem::file_size(path));
        benchmark::DoNotOptimize(std::fread(bytes.data(), 1, bytes.size(), file));
        std::fclose(file);
    }
    state.counters["fileMB"] = double(std::filesystem::file_size(path)) / 1e6;
}

BENCHMARK(BM_ChangeLabel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteAndSyncBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAllLabels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenStore)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFileBaseline)->Unit(benchmark::kMillisecond);

}  // namespace
