// A whole download without a window: decoder passes until the timer has
// nothing more to send, into a plain document (vtd download).
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

#include "device/DownloadDecoder.h"
#include "device/HidLink.h"
#include "device/RecordListDocument.h"

namespace vt {

// When a download is over. The stream has no end marker, so the end is a
// silence: the timer may answer empty for a while before it starts sending,
// and answers empty once it has sent everything.
struct DownloadRules {
    std::chrono::milliseconds firstByteWait{10000};  // silence before the first byte
    std::chrono::milliseconds idleWait{2000};        // silence after the last byte
    std::chrono::milliseconds pollPeriod{1};         // between empty answers, as the window's timer
    // For a timer that knows when it has sent everything (the simulated
    // one): asked at every empty answer, true ends the download, and no
    // silence does, however slow the timer.
    std::function<bool()> finished;
    // Asked between passes: true stops the download (an interrupt).
    std::function<bool()> stop;
};

struct DownloadProgress {
    std::size_t records = 0;
    std::size_t entries = 0;
};

enum class DownloadOutcome {
    Finished,     // the timer fell silent, or said it was done
    ReadFailed,   // the timer could not be read (pulled out); the link is closed
    Corrupted,    // "Data corrupted"; the link is closed
    BufferFull,   // "Buffer full"; the link is closed
    Interrupted,  // the stop rule asked to end it
};

struct DownloadResult {
    DownloadOutcome outcome = DownloadOutcome::Finished;
    // Stream bytes that never made a whole unit: the timer fell silent, or
    // the download stopped, inside a unit.
    std::size_t droppedBytes = 0;
};

// Runs passes over an open link until the rules end the download or a pass
// fails. Everything decoded stays in `document`, whatever the outcome.
// `progress` is called after every pass that decoded units.
DownloadResult RunDownload(HidLink& link, DownloadDecoder& decoder, RecordListDocument& document,
                           const DownloadRules& rules,
                           const std::function<void(const DownloadProgress&)>& progress = {});

}  // namespace vt
