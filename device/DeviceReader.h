// The timer read on a thread of its own. The thread opens the device, makes
// every input-report request and hands what arrived to the thread that owns
// the reader in batches; it never touches a document or a window, and the
// owner never waits for a request.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "device/HidBackend.h"
#include "device/HidLink.h"

namespace vt {

// What the reader saw since the owner last took its news, in order: the
// open, the stream bytes with the places where the timer answered empty,
// and the end.
struct ReaderBatch {
    bool opened = false;      // the timer was opened, before any byte
    std::string openPath;     // the device path it was opened on
    bool notFound = false;    // no timer could be opened: the reader has ended
    std::vector<std::uint8_t> bytes;
    // Offsets into `bytes` (ascending, each at most its size) where the
    // timer answered empty: a unit cut there cannot be completed.
    std::vector<std::size_t> pauses;
    bool ended = false;       // after `bytes`, the timer could not be read: the reader has ended
    std::string problem;      // why, in words for the user, when the system cannot make the requests or refuses the timer
    // The reads of the link whose answers this batch ends with, counted
    // from the open.
    std::uint64_t reads = 0;

    bool Empty() const { return !opened && !notFound && !ended && bytes.empty() && pauses.empty(); }
    void Clear();
};

// What the reads of one connection have told so far, carried from read to
// read across batches.
struct ReadState {
    bool lastEndedEmpty = true;  // the last read ended on an empty answer
    bool sincePause = true;      // bytes came since the last pause
};

// Adds one Read of the link to `batch`: its bytes, then a pause when the
// timer paused: a read that brought nothing right after one that ended on
// an empty answer (a read asks until the timer answers empty or `capacity`
// bytes came), with bytes since the last pause. A single empty answer
// between reports is no pause: the timer may be between two transfers. The
// reader thread and the decoder's comparison tests build batches alike.
void AddRead(ReaderBatch& batch, const std::uint8_t* bytes, std::size_t count, std::size_t capacity,
             ReadState& state);

class DeviceReader {
public:
    struct Options {
        // Between an empty answer and the next request.
        std::chrono::milliseconds idlePoll{1};
        // Bytes the owner may leave untaken before the thread waits for it.
        std::size_t maxHeld = std::size_t(1) << 20;
        // How long a new reader waits for the one before it to let its
        // device go before it opens the timer all the same.
        std::chrono::milliseconds previousWait{5000};
        HidLink::DiagnosticSink diagnosticSink = nullptr;
    };
    // Runs on the reader's thread whenever news waits and the owner was not
    // yet told of it. It must not stop the reader (Stop waits for a wake in
    // progress): it only tells the owner's thread.
    using Wake = std::function<void()>;

    // Starts the thread: it waits until `previous` (the reader of the
    // connection before, or null) has closed its device, opens the timer
    // through `backend` and reads it until it is stopped or cannot be read.
    DeviceReader(std::shared_ptr<HidBackend> backend, const DeviceReader* previous, Wake wake, const Options& options);
    // Stops the reader; the thread ends on its own.
    ~DeviceReader();
    DeviceReader(const DeviceReader&) = delete;
    DeviceReader& operator=(const DeviceReader&) = delete;

    // Tells the thread to stop and returns at once, even while a request is
    // in flight: the thread closes the device when the request returns.
    // Nothing it reads from now on is handed over, and `wake` is not called
    // once this has returned.
    void Stop();
    // Moves the news into `batch` (cleared first); false when there was none.
    // Either way `batch.reads` counts the reads made so far.
    bool Take(ReaderBatch& batch);
    // Whether the thread has closed its device (or never opened one) and is
    // done with it.
    bool Released() const;
    // The reads of the link made so far, their answers handed over or waiting
    // to be taken. A read counted later began after this call.
    std::uint64_t Reads() const;

    struct Shared;

private:
    std::shared_ptr<Shared> m_shared;
};

}  // namespace vt
