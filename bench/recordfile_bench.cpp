// Loading, saving and reporting a large document, each beside a baseline of
// plain stdio moving the same number of bytes in the same run.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "data/RecordFile.h"
#include "data/TextReport.h"

namespace {

using namespace vt;

constexpr int kRecords = 100000;
constexpr int kEntries = 20;

// 100,000 runs of 20 entries: laps with splits and speeds, then statistics.
const RecordList& Document()
{
    static const RecordList doc = [] {
        RecordList d;
        for (int r = 0; r < kRecords; ++r) {
            d.AppendRecord().header = test::Header(r % 2 ? 0x09 : 0x00, 0x51, 0x03, 0x42);
            for (int e = 0; e < kEntries; ++e) {
                const unsigned lap = unsigned(e / 3 + 1);
                switch (e % 3) {
                case 0: d.AppendEntry(test::Time(EntryKind::LapTime, lap, 0, 1, unsigned(e), 45)); break;
                case 1: d.AppendEntry(test::Time(EntryKind::SplitTime, lap, 0, 9, unsigned(e), 12)); break;
                default: d.AppendEntry(test::Speed(EntryKind::LapSpeed, 2054u + unsigned(e))); break;
                }
            }
        }
        return d;
    }();
    return doc;
}

const std::filesystem::path& Folder()
{
    static const std::filesystem::path dir = [] {
        auto p = std::filesystem::temp_directory_path() / "vt4410-bench";
        std::filesystem::create_directories(p);
        return p;
    }();
    return dir;
}

std::string PathOf(const char* name) { return (Folder() / name).string(); }

std::size_t FileBytes()
{
    static const std::size_t n = RecordFileBytes(Document()).size();
    return n;
}

void EnsureSaved()
{
    static const bool saved = [] {
        std::string message;
        return SaveRecordFile(PathOf("doc.VTD"), Document(), message);
    }();
    if (!saved)
        std::abort();
}

void BM_Load(benchmark::State& state)
{
    EnsureSaved();
    RecordList doc;
    for (auto _ : state) {
        // Freeing the previous load is not part of loading.
        state.PauseTiming();
        doc.Clear();
        state.ResumeTiming();
        std::string message;
        if (!LoadRecordFile(PathOf("doc.VTD"), doc, message))
            state.SkipWithError(message.c_str());
        benchmark::DoNotOptimize(doc.Count());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(FileBytes()));
}

void BM_FreadBaseline(benchmark::State& state)
{
    EnsureSaved();
    std::vector<char> buffer(FileBytes());
    for (auto _ : state) {
        std::FILE* f = std::fopen(PathOf("doc.VTD").c_str(), "rb");
        benchmark::DoNotOptimize(std::fread(buffer.data(), 1, buffer.size(), f));
        std::fclose(f);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(FileBytes()));
}

// The same, into memory freshly allocated for every read, as a loader must.
void BM_FreadFreshBaseline(benchmark::State& state)
{
    EnsureSaved();
    for (auto _ : state) {
        std::vector<char> buffer(FileBytes());
        std::FILE* f = std::fopen(PathOf("doc.VTD").c_str(), "rb");
        benchmark::DoNotOptimize(std::fread(buffer.data(), 1, buffer.size(), f));
        std::fclose(f);
        state.PauseTiming();
        buffer = {};
        state.ResumeTiming();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(FileBytes()));
}

void BM_Save(benchmark::State& state)
{
    for (auto _ : state) {
        std::string message;
        if (!SaveRecordFile(PathOf("save.VTD"), Document(), message))
            state.SkipWithError(message.c_str());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(FileBytes()));
}

void WriteBaseline(benchmark::State& state, std::size_t bytes, bool sync)
{
    const std::vector<char> buffer(bytes, 'x');
    for (auto _ : state) {
        std::FILE* f = std::fopen(PathOf("plain.bin").c_str(), "wb");
        std::fwrite(buffer.data(), 1, buffer.size(), f);
        std::fflush(f);
        if (sync)
            fsync(fileno(f));
        std::fclose(f);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes));
}

// Saving syncs the temporary file before it replaces the target, so it is
// compared with both a plain write and a synced one.
void BM_FwriteBaseline(benchmark::State& state) { WriteBaseline(state, FileBytes(), false); }
void BM_FwriteSyncBaseline(benchmark::State& state) { WriteBaseline(state, FileBytes(), true); }

std::size_t ReportBytes()
{
    static const std::size_t n = [] {
        std::string text;
        AppendTextReport(text, Document());
        return text.size();
    }();
    return n;
}

void BM_Report(benchmark::State& state)
{
    for (auto _ : state) {
        std::string message;
        if (!ExportText(PathOf("report.txt"), Document(), message))
            state.SkipWithError(message.c_str());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(ReportBytes()));
}

void BM_ReportFwriteBaseline(benchmark::State& state) { WriteBaseline(state, ReportBytes(), false); }
void BM_ReportFwriteSyncBaseline(benchmark::State& state) { WriteBaseline(state, ReportBytes(), true); }

BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreadBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreadFreshBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FwriteBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FwriteSyncBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Report)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReportFwriteBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReportFwriteSyncBaseline)->Unit(benchmark::kMillisecond);

}  // namespace
