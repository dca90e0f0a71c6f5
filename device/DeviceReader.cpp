#include "device/DeviceReader.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

namespace vt {

void ReaderBatch::Clear()
{
    opened = false;
    openPath.clear();
    notFound = false;
    bytes.clear();  // the blocks stay for the next batch
    pauses.clear();
    ended = false;
    problem.clear();
    reads = 0;
}

void AddRead(ReaderBatch& batch, const std::uint8_t* bytes, std::size_t count, std::size_t capacity,
             ReadState& state)
{
    if (count > 0) {
        batch.bytes.insert(batch.bytes.end(), bytes, bytes + count);
        state.sincePause = true;
    }
    // A timer that keeps answering empty makes one pause, not one a request.
    if (count == 0 && state.lastEndedEmpty && state.sincePause) {
        batch.pauses.push_back(batch.bytes.size());
        state.sincePause = false;
    }
    state.lastEndedEmpty = count < capacity;
}

struct DeviceReader::Shared {
    std::mutex mutex;
    std::condition_variable changed;  // stop asked, news taken, device released
    bool stop = false;
    bool released = false;
    bool told = false;  // the owner was woken and has not taken the news since
    std::uint64_t reads = 0;
    ReaderBatch pending;

    // Apart from `mutex`, so that a wake in progress never holds the thread's
    // state; Stop takes it to know that no wake runs after it returns.
    std::mutex wakeMutex;
    Wake wake;

    void CallWake()
    {
        std::lock_guard<std::mutex> lock(wakeMutex);
        if (wake)
            wake();
    }

    // Whether the owner must be woken for what was just added (under `mutex`).
    bool NeedsWake()
    {
        if (told || pending.Empty())
            return false;
        told = true;
        return true;
    }
};

namespace {

using Shared = DeviceReader::Shared;

// Requests reports until the reader is stopped or the timer cannot be read.
void ReadUntilStopped(Shared& s, HidLink& link, const DeviceReader::Options& options)
{
    // One report's worth a request: the bytes are handed over as they come.
    std::uint8_t buffer[HidLink::kMaxReportCount];
    ReadState state;
    for (;;) {
        std::size_t n = 0;
        const bool ok = link.Read(buffer, sizeof buffer, n);
        bool wake;
        {
            std::lock_guard<std::mutex> lock(s.mutex);
            if (s.stop)
                return;  // read after the disconnect: nobody may see it
            AddRead(s.pending, buffer, n, ok ? sizeof buffer : n, state);
            s.pending.reads = ++s.reads;
            if (!ok) {
                s.pending.ended = true;
                s.pending.problem = link.Problem();
            }
            wake = s.NeedsWake();
        }
        if (wake)
            s.CallWake();
        if (!ok)
            return;

        std::unique_lock<std::mutex> lock(s.mutex);
        if (n < sizeof buffer)
            s.changed.wait_for(lock, options.idlePoll, [&] { return s.stop; });
        // An owner that falls behind holds the timer back rather than memory.
        s.changed.wait(lock, [&] { return s.stop || s.pending.bytes.size() < options.maxHeld; });
        if (s.stop)
            return;
    }
}

void Run(std::shared_ptr<Shared> s, std::shared_ptr<HidBackend> backend, std::shared_ptr<Shared> previous,
         DeviceReader::Options options)
{
    if (previous) {
        // The timer is opened for writing and shared for reading only: on
        // Windows a second open fails while the first handle lives. A stop
        // meanwhile ends the wait too, looked at now and then.
        const auto until = std::chrono::steady_clock::now() + options.previousWait;
        for (;;) {
            {
                std::lock_guard<std::mutex> lock(s->mutex);
                if (s->stop)
                    break;
            }
            std::unique_lock<std::mutex> lock(previous->mutex);
            if (previous->changed.wait_for(lock, std::chrono::milliseconds(20), [&] { return previous->released; }) ||
                std::chrono::steady_clock::now() >= until)
                break;
        }
    }
    previous.reset();
    {
        HidLink link(backend.get());
        link.SetDiagnosticSink(options.diagnosticSink);
        bool stopped;
        {
            std::lock_guard<std::mutex> lock(s->mutex);
            stopped = s->stop;
        }
        const bool opened = !stopped && link.Open();
        bool wake;
        {
            std::lock_guard<std::mutex> lock(s->mutex);
            if (opened) {
                s->pending.opened = true;
                s->pending.openPath = link.OpenPath();
            } else {
                s->pending.notFound = true;
                s->pending.problem = link.Problem();
            }
            wake = s->NeedsWake();
        }
        if (wake)
            s->CallWake();
        if (opened)
            ReadUntilStopped(*s, link, options);
    }  // the device is closed here, by the thread that used it
    backend.reset();
    {
        std::lock_guard<std::mutex> lock(s->mutex);
        s->released = true;
    }
    s->changed.notify_all();
}

}  // namespace

DeviceReader::DeviceReader(std::shared_ptr<HidBackend> backend, const DeviceReader* previous, Wake wake,
                           const Options& options)
    : m_shared(std::make_shared<Shared>())
{
    m_shared->wake = std::move(wake);
    try {
        // Detached: a request that never returns must not keep the program
        // from ending.
        std::thread(Run, m_shared, std::move(backend), previous != nullptr ? previous->m_shared : nullptr, options)
            .detach();
    } catch (...) {
        // No thread: as if no timer were there.
        {
            std::lock_guard<std::mutex> lock(m_shared->mutex);
            m_shared->pending.notFound = true;
            m_shared->released = true;
            m_shared->told = true;
        }
        m_shared->CallWake();
    }
}

DeviceReader::~DeviceReader() { Stop(); }

void DeviceReader::Stop()
{
    {
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        m_shared->stop = true;
        m_shared->pending.Clear();
    }
    m_shared->changed.notify_all();
    std::lock_guard<std::mutex> lock(m_shared->wakeMutex);
    m_shared->wake = nullptr;
}

bool DeviceReader::Take(ReaderBatch& batch)
{
    batch.Clear();
    {
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        m_shared->told = false;
        // Also with no news: every read so far is then accounted for.
        batch.reads = m_shared->reads;
        if (m_shared->stop || m_shared->pending.Empty())
            return false;
        std::swap(batch, m_shared->pending);
    }
    m_shared->changed.notify_all();  // room for more
    return true;
}

std::uint64_t DeviceReader::Reads() const
{
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    return m_shared->reads;
}

bool DeviceReader::Released() const
{
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    return m_shared->released;
}

}  // namespace vt
