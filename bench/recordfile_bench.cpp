// Loading, saving, reporting and exporting a large document, each beside a baseline of
// plain stdio moving the same number of bytes in the same run.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "data/CsvReport.h"
#include "data/LabelTable.h"
#include "data/RecordFile.h"
#include "data/TextReport.h"

// Every allocation of the program passes through these, so a benchmark can
// count the bytes a load takes: what it holds at most and what it keeps.
namespace {

// Counting is switched on only for a measured step: asking the allocator
// for block sizes would add to the timings.
struct Allocations {
    bool counting = false;
    std::size_t live = 0;
    std::size_t peak = 0;
} g_allocations;

// Blocks are counted at the size the allocator hands out, which it reports
// itself; their layout and the allocator's work stay as in the program.
std::size_t BlockSize(void* p) noexcept
{
#ifdef _WIN32
    return _msize(p);
#else
    return malloc_usable_size(p);
#endif
}

void* Allocate(std::size_t n) noexcept
{
    void* p = std::malloc(n == 0 ? 1 : n);
    if (p == nullptr || !g_allocations.counting)
        return p;
    g_allocations.live += BlockSize(p);
    if (g_allocations.live > g_allocations.peak)
        g_allocations.peak = g_allocations.live;
    return p;
}

void Release(void* p) noexcept
{
    if (p == nullptr)
        return;
    if (g_allocations.counting)
        g_allocations.live -= BlockSize(p);
    std::free(p);
}

void* AllocateOrThrow(std::size_t n)
{
    if (void* p = Allocate(n))
        return p;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t n) { return AllocateOrThrow(n); }
void* operator new[](std::size_t n) { return AllocateOrThrow(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return Allocate(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return Allocate(n); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Release(p); }

namespace {

using namespace vt;

// Bytes allocated during a step: at most at once, and still held at its end.
// Blocks freed in it must have been allocated in it.
class AllocationWindow {
public:
    AllocationWindow() { g_allocations = {true, 0, 0}; }
    ~AllocationWindow() { g_allocations.counting = false; }
    std::size_t Peak() const { return g_allocations.peak; }
    std::size_t Kept() const { return g_allocations.live; }
};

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

// The files a load is measured on: the document above, and two made of
// records without entries, where the per-record cost of memory shows most.
enum class FileKind { Document, HeadersOnly, EmptyRecords };

RecordList RecordsWithoutEntries(int count, bool withHeaders)
{
    RecordList d;
    for (int r = 0; r < count; ++r) {
        TimingRecord& record = d.AppendRecord();
        if (withHeaders)
            record.header = test::Header(r % 2 ? 0x09 : 0x00, 0x51, 0x03, 0x42, std::uint8_t(r));
    }
    return d;
}

struct SavedFile {
    std::string path;
    std::size_t bytes;
};

SavedFile Save(const char* name, const RecordList& records)
{
    std::string message;
    if (!SaveRecordFile(PathOf(name), records, message))
        std::abort();
    return {PathOf(name), RecordFileBytes(records).size()};
}

// 100,000 runs that are only their headers; 1,000,000 all-zero records.
const SavedFile& File(FileKind kind)
{
    static const SavedFile doc = Save("doc.VTD", Document());
    static const SavedFile headers = Save("headers.VTD", RecordsWithoutEntries(kRecords, true));
    static const SavedFile empty = Save("empty.VTD", RecordsWithoutEntries(10 * kRecords, false));
    switch (kind) {
    case FileKind::HeadersOnly: return headers;
    case FileKind::EmptyRecords: return empty;
    default: return doc;
    }
}

void EnsureSaved() { File(FileKind::Document); }

void BM_Load(benchmark::State& state, FileKind kind)
{
    const SavedFile& file = File(kind);
    // One load counted apart from the timed ones.
    std::size_t peak = 0, kept = 0;
    {
        RecordList doc;
        std::string message;
        const AllocationWindow window;
        if (!LoadRecordFile(file.path, doc, message))
            state.SkipWithError(message.c_str());
        peak = window.Peak();
        kept = window.Kept();
    }
    RecordList doc;
    for (auto _ : state) {
        // Freeing the previous load is not part of loading.
        state.PauseTiming();
        doc.Clear();
        state.ResumeTiming();
        std::string message;
        if (!LoadRecordFile(file.path, doc, message))
            state.SkipWithError(message.c_str());
        benchmark::DoNotOptimize(doc.Count());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(file.bytes));
    // Bytes allocated by a load per byte of the file: at most at once, and
    // still held by the loaded document.
    state.counters["mem/file"] = double(peak) / double(file.bytes);
    state.counters["kept/file"] = double(kept) / double(file.bytes);
}

void BM_FreadBaseline(benchmark::State& state, FileKind kind)
{
    const SavedFile& file = File(kind);
    std::vector<char> buffer(file.bytes);
    for (auto _ : state) {
        std::FILE* f = std::fopen(file.path.c_str(), "rb");
        benchmark::DoNotOptimize(std::fread(buffer.data(), 1, buffer.size(), f));
        std::fclose(f);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(file.bytes));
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

// The exports of every record, each written to a file as the window and
// vtd write it.
struct ExportKind {
    const char* file;
    void (*append)(std::string& out, const RecordList& records);
    bool (*write)(const std::string& path, const RecordList& records, std::string& message);
    mutable std::size_t bytes = 0;

    std::size_t Bytes() const
    {
        if (bytes == 0) {
            std::string text;
            append(text, Document());
            bytes = text.size();
        }
        return bytes;
    }
};
// A label for each of the document's runs (which share their identities
// but for the kind), found by each run's key as the exports find them.
const LabelTable& Labels()
{
    static const LabelTable table = [] {
        LabelTable t;
        for (std::size_t r = 0; r < 2; ++r) {
            const RunKey key = RunKey::Of(Document().At(r));
            t.Add(key.fingerprint, key.identity, "Anna K.", "Tempo 6 x 1 km", "", 0);
        }
        t.Finish();
        return t;
    }();
    return table;
}

const ExportKind kTextReport{"report.txt", AppendTextReport, ExportText};
const ExportKind kCsvExport{
    "laps.csv", [](std::string& out, const RecordList& records) { AppendCsvReport(out, records); },
    [](const std::string& path, const RecordList& records, std::string& message) {
        return ExportCsv(path, records, {}, message);
    }};
const ExportKind kLabelledCsvExport{
    "laps-labelled.csv",
    [](std::string& out, const RecordList& records) { AppendCsvReport(out, records, LabelsIn(Labels())); },
    [](const std::string& path, const RecordList& records, std::string& message) {
        return ExportCsv(path, records, LabelsIn(Labels()), message);
    }};

void Export(benchmark::State& state, const ExportKind& kind)
{
    for (auto _ : state) {
        std::string message;
        if (!kind.write(PathOf(kind.file), Document(), message))
            state.SkipWithError(message.c_str());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kind.Bytes()));
}

void BM_Report(benchmark::State& state) { Export(state, kTextReport); }
void BM_ReportFwriteBaseline(benchmark::State& state) { WriteBaseline(state, kTextReport.Bytes(), false); }
void BM_ReportFwriteSyncBaseline(benchmark::State& state) { WriteBaseline(state, kTextReport.Bytes(), true); }
void BM_Csv(benchmark::State& state) { Export(state, kCsvExport); }
void BM_CsvFwriteBaseline(benchmark::State& state) { WriteBaseline(state, kCsvExport.Bytes(), false); }
void BM_CsvFwriteSyncBaseline(benchmark::State& state) { WriteBaseline(state, kCsvExport.Bytes(), true); }
// Every run labelled: the lookup of each run's label beside the CSV without.
void BM_CsvLabelled(benchmark::State& state) { Export(state, kLabelledCsvExport); }

BENCHMARK_CAPTURE(BM_Load, document, FileKind::Document)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FreadBaseline, document, FileKind::Document)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Load, headers_only, FileKind::HeadersOnly)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FreadBaseline, headers_only, FileKind::HeadersOnly)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Load, empty_records, FileKind::EmptyRecords)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FreadBaseline, empty_records, FileKind::EmptyRecords)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreadFreshBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FwriteBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FwriteSyncBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Report)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReportFwriteBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReportFwriteSyncBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Csv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CsvFwriteBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CsvFwriteSyncBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CsvLabelled)->Unit(benchmark::kMillisecond);

}  // namespace
