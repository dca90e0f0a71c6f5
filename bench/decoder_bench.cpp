// Decoding a download of 100,000 units from the simulated timer into a
// document, beside memcpy of the same bytes in the same run. The timer
// sends at most about 126 bytes a millisecond (25,200 units a second); the
// decoder has to be at least 1,000 times faster than that.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "TestSupport.h"
#include "device/DeviceReader.h"
#include "device/DownloadSession.h"
#include "device/DownloadStream.h"
#include "device/HidLink.h"
#include "device/RecordListDocument.h"
#include "device/SimulatedTimer.h"

namespace {

using namespace vt;

constexpr int kRecords = 2000;
constexpr int kEntriesPerRecord = 49;  // 2,000 × 50 = 100,000 units

const std::vector<std::uint8_t>& Stream()
{
    static const std::vector<std::uint8_t> stream = [] {
        RecordList list;
        for (int r = 0; r < kRecords; ++r) {
            list.AppendRecord().header = test::Header(r % 2 ? 0x09 : 0x00, 0x51, 0x03, 0x42);
            for (int e = 0; e < kEntriesPerRecord; ++e) {
                const unsigned lap = unsigned(e / 3 + 1);
                switch (e % 3) {
                case 0: list.AppendEntry(test::Time(EntryKind::LapTime, lap, 0, 1, unsigned(e), 45)); break;
                case 1: list.AppendEntry(test::Time(EntryKind::SplitTime, lap, 0, 9, unsigned(e), 12)); break;
                default: list.AppendEntry(test::Speed(EntryKind::LapSpeed, 2054u + unsigned(e))); break;
                }
            }
        }
        std::vector<std::string> warnings;
        return EncodeStream(list, warnings);
    }();
    return stream;
}

void SetUnits(benchmark::State& state)
{
    const auto units = std::int64_t(Stream().size() / kUnitSize);
    state.counters["units/s"] = benchmark::Counter(double(units), benchmark::Counter::kIsIterationInvariantRate);
    state.SetBytesProcessed(state.iterations() * std::int64_t(Stream().size()));
}

// The whole download: the timer's reports through the link, read and put in
// batches as the reader thread does (here on this thread, one request's
// bytes a batch, so that every run is the same), and the session's Process
// into a fresh document each time.
void BM_DecodeDownload(benchmark::State& state)
{
    SimulatedTimer sim;
    sim.SetStream(Stream());
    HidLink link(&sim);
    if (!link.Open()) {
        state.SkipWithError("the simulated timer did not open");
        return;
    }
    const Settings settings = test::FolderSettings("D");
    DownloadSession session(settings);
    bool opened = false, done = false;
    ReadState reads;
    auto read = [&](ReaderBatch& batch) {
        batch.Clear();
        if (done)
            return false;
        if (std::exchange(opened, false)) {
            batch.opened = true;
            batch.openPath = link.OpenPath();
        }
        std::uint8_t buffer[HidLink::kMaxReportCount];
        std::size_t n = 0;
        const bool ok = link.Read(buffer, sizeof buffer, n);
        AddRead(batch, buffer, n, ok ? sizeof buffer : n, reads);
        batch.ended = !ok;
        done = !ok || (n < sizeof buffer && sim.Remaining() == 0);
        return !batch.Empty();
    };
    for (auto _ : state) {
        state.PauseTiming();
        sim.Rewind();
        opened = true;
        reads = ReadState();
        done = false;
        session.ConnectToSource(read);
        auto document = std::make_unique<RecordListDocument>();
        state.ResumeTiming();
        for (;;) {
            const DownloadSession::Progress p = session.Process(*document);
            if (p.ended) {
                state.SkipWithError("the download failed");
                return;
            }
            if (!p.more && done)
                break;
        }
        if (document->RecordCount() != std::size_t(kRecords)) {
            state.SkipWithError("the download was not whole");
            return;
        }
        state.PauseTiming();
        document.reset();  // freeing the records is not decoding
        state.ResumeTiming();
    }
    SetUnits(state);
}
BENCHMARK(BM_DecodeDownload)->Unit(benchmark::kMicrosecond);

// Baseline: the same bytes copied once.
void BM_MemcpyBaseline(benchmark::State& state)
{
    const std::vector<std::uint8_t>& stream = Stream();
    std::vector<std::uint8_t> target(stream.size());
    for (auto _ : state) {
        std::memcpy(target.data(), stream.data(), stream.size());
        benchmark::ClobberMemory();
    }
    SetUnits(state);
}
BENCHMARK(BM_MemcpyBaseline)->Unit(benchmark::kMicrosecond);

}  // namespace
