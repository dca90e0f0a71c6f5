// The index of runs already saved, on a record folder of 1,000 files holding
// 100,000 runs in all, each beside a baseline measured in the same run; and
// the window's way of the same answer, from the library's model.
#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "data/LibraryModel.h"
#include "data/LibraryReader.h"
#include "data/RecordFile.h"
#include "data/SavedRuns.h"

namespace {

using namespace vt;

constexpr int kFiles = 1000;
constexpr int kRunsPerFile = 100;
constexpr int kRuns = kFiles * kRunsPerFile;
constexpr int kEntries = 20;

// Run r as a timer would send it: every run differs from every other, as the
// runs of a real folder do (a folder of equal runs would make every lookup
// confirm against every file).
TimingRecord Run(int r)
{
    TimingRecord run;
    run.header = test::Header(r % 2 ? 0x09 : 0x00, 0x51, std::uint8_t(r >> 16), std::uint8_t(r >> 8), std::uint8_t(r));
    RecordList one;
    one.AppendRecord() = run;
    for (int e = 0; e < kEntries; ++e) {
        const unsigned lap = unsigned(e / 3 + 1);
        switch (e % 3) {
        case 0: one.AppendEntry(test::Time(EntryKind::LapTime, lap, 0, 1, unsigned(e), 45)); break;
        case 1: one.AppendEntry(test::Time(EntryKind::SplitTime, lap, 0, 9, unsigned(e), 12)); break;
        default: one.AppendEntry(test::Speed(EntryKind::LapSpeed, 2054u + unsigned(e))); break;
        }
    }
    return one.At(0);
}

// Half the files in a subfolder, as a coach who tidies up might keep them.
const std::filesystem::path& RecordFolder()
{
    static const std::filesystem::path dir = [] {
        const auto p = std::filesystem::temp_directory_path() / "vt4410-bench" / "records";
        std::filesystem::remove_all(p);
        std::filesystem::create_directories(p / "older");
        for (int f = 0; f < kFiles; ++f) {
            RecordList part;
            for (int r = f * kRunsPerFile; r < (f + 1) * kRunsPerFile; ++r)
                part.AppendRecord() = Run(r);
            const auto name = (f % 2 ? p / "older" : p) / ("run-" + std::to_string(f) + ".VTD");
            std::string message;
            if (!SaveRecordFile(name.string(), part, message))
                std::abort();
        }
        return p;
    }();
    return dir;
}

// Every file read afresh.
void BM_IndexFolder(benchmark::State& state)
{
    const std::string folder = RecordFolder().string();
    for (auto _ : state) {
        SavedRunIndex index;
        benchmark::DoNotOptimize(index.Refresh(folder));
    }
    state.counters["runs"] = double(kRuns);
}

// The window's index of the same folder: the library's first reading (the
// folder listed, each file read and summarised, every run taken into the
// model, then sorted), all on this one thread, as `vtd library` makes it.
void BM_ReadLibraryFolder(benchmark::State& state)
{
    const std::string folder = RecordFolder().string();
    for (auto _ : state) {
        LibraryModel model;
        LibraryFileReader reader;
        for (const std::string& path : LibraryFiles({folder}).files) {
            const LibraryFileNews file = reader.Read(path);
            model.SetFile(file.path, file.runs);
        }
        benchmark::DoNotOptimize(model.RowCount());
    }
    state.counters["runs"] = double(kRuns);
}

// The same first reading as the program makes it: the library's reader
// lists the folder and reads the files on its threads while this one, as
// the window's thread does, takes each batch handed over into the model;
// until its rows are sorted.
void BM_LibraryReaderReadsFolder(benchmark::State& state)
{
    const std::string folder = RecordFolder().string();
    for (auto _ : state) {
        std::mutex mutex;
        std::condition_variable woken;
        bool wake = false;
        LibraryModel model;
        LibraryReader reader([&] {
            std::lock_guard<std::mutex> lock(mutex);
            wake = true;
            woken.notify_one();
        });
        reader.ReadFolders({folder});
        for (bool finished = false; !finished;) {
            {
                std::unique_lock<std::mutex> lock(mutex);
                woken.wait(lock, [&] { return wake; });
                wake = false;
            }
            LibraryNews news;
            while (reader.Take(news)) {
                for (const LibraryFileNews& file : news.files)
                    model.SetFile(file.path, file.runs);
                finished = finished || news.finished;
            }
        }
        benchmark::DoNotOptimize(model.RowCount());
    }
    state.counters["runs"] = double(kRuns);
}

// Reads the files with fread into fresh memory, one after the other.
void ReadFiles(const std::vector<std::filesystem::path>& files)
{
    for (const auto& path : files) {
        std::FILE* file = std::fopen(path.string().c_str(), "rb");
        std::vector<std::uint8_t> bytes(std::filesystem::file_size(path));
        benchmark::DoNotOptimize(std::fread(bytes.data(), 1, bytes.size(), file));
        std::fclose(file);
    }
}

// The same bytes read with fread into fresh memory, file by file.
void BM_ReadFolderBaseline(benchmark::State& state)
{
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(RecordFolder()))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    for (auto _ : state)
        ReadFiles(files);
}

// The folder again, every file unchanged.
void BM_IndexAgain(benchmark::State& state)
{
    const std::string folder = RecordFolder().string();
    SavedRunIndex index;
    index.Refresh(folder);
    for (auto _ : state)
        benchmark::DoNotOptimize(index.Refresh(folder));
}

// Listing the folder: names, sizes and modification times.
void BM_ListFolderBaseline(benchmark::State& state)
{
    for (auto _ : state) {
        std::size_t n = 0;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(RecordFolder())) {
            if (entry.is_regular_file()) {
                n += entry.file_size();
                benchmark::DoNotOptimize(entry.last_write_time());
            }
        }
        benchmark::DoNotOptimize(n);
    }
}

// A download of 100 runs: the 50 saved at the last download (the last file
// but one and the last), then 50 the folder does not hold.
RecordList Download()
{
    RecordList download;
    for (int r = kRuns - 50; r < kRuns; ++r)
        download.AppendRecord() = Run(r);
    for (int r = kRuns; r < kRuns + 50; ++r)
        download.AppendRecord() = Run(r);
    return download;
}

// Looking up a run in memory: its fingerprint and the indexed runs that
// share it. Memory of the index per run is reported beside it.
void BM_LookUpRun(benchmark::State& state)
{
    SavedRunIndex index;
    index.Refresh(RecordFolder().string());
    const RecordList download = Download();
    std::size_t found = 0;
    for (auto _ : state) {
        for (const TimingRecord& run : download.Records())
            found += index.Candidates(RunFingerprint(run));
    }
    benchmark::DoNotOptimize(found);
    state.counters["perRun"] = benchmark::Counter(double(download.Count()),
                                                  benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["bytes/run"] = double(index.MemoryUsed()) / double(index.RunCount());
}

// The whole answer for the download: the lookups, then the candidates
// confirmed byte by byte against the two files that hold them.
void BM_FilesHolding(benchmark::State& state)
{
    SavedRunIndex index;
    index.Refresh(RecordFolder().string());
    const RecordList download = Download();
    for (auto _ : state)
        benchmark::DoNotOptimize(index.FilesHolding(download));
    state.counters["perRun"] = benchmark::Counter(double(download.Count()),
                                                  benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The window's answer for the same download: the library model's candidates
// (the model read from the folder as the library reads it), then confirmed
// against the files as FilesHolding confirms its own.
void BM_ConfirmLibraryCandidates(benchmark::State& state)
{
    LibraryModel model;
    for (const std::string& path : LibraryFiles({RecordFolder().string()}).files) {
        const LibraryFileNews file = ReadLibraryFile(path);
        model.SetFile(file.path, file.runs);
    }
    const RecordList download = Download();
    for (auto _ : state)
        benchmark::DoNotOptimize(ConfirmCandidates(download, model.CandidatesOf(download)));
    state.counters["perRun"] = benchmark::Counter(double(download.Count()),
                                                  benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Reading those two files with fread: what confirming them costs at least.
void BM_ReadTwoFilesBaseline(benchmark::State& state)
{
    const std::vector<std::filesystem::path> files = {RecordFolder() / "older" / ("run-" + std::to_string(kFiles - 1) + ".VTD"),
                                                      RecordFolder() / ("run-" + std::to_string(kFiles - 2) + ".VTD")};
    for (auto _ : state)
        ReadFiles(files);
}

// The same bytes read with fread into fresh memory by as many threads as
// the library's reader reads with (its own and its helpers), each taking the
// next file: the yardstick for BM_LibraryReaderReadsFolder.
void BM_ReadFolderOnThreadsBaseline(benchmark::State& state)
{
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(RecordFolder()))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    const std::size_t threads = 1 + std::min<std::size_t>(3, std::thread::hardware_concurrency() / 2);
    for (auto _ : state) {
        std::atomic<std::size_t> next{0};
        std::vector<std::thread> readers;
        for (std::size_t t = 0; t < threads; ++t) {
            readers.emplace_back([&] {
                for (std::size_t i = next++; i < files.size(); i = next++)
                    ReadFiles({files[i]});
            });
        }
        for (std::thread& reader : readers)
            reader.join();
    }
    state.counters["threads"] = double(threads);
}

BENCHMARK(BM_IndexFolder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadLibraryFolder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibraryReaderReadsFolder)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadFolderBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFolderOnThreadsBaseline)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_IndexAgain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListFolderBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LookUpRun)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FilesHolding)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ConfirmLibraryCandidates)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadTwoFilesBaseline)->Unit(benchmark::kMicrosecond);

}  // namespace
