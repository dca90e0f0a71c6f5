// A whole download without a window: the session's reader reads the timer
// until it has nothing more to send, into a plain document (vtd download).
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

#include "device/DownloadOutcome.h"
#include "device/DownloadSession.h"
#include "device/RecordListDocument.h"

namespace vt {

// When a download is over. The stream has no end marker, so the end is a
// silence: the timer may answer empty for a while before it starts sending,
// and answers empty once it has sent everything.
struct DownloadRules {
    std::chrono::milliseconds firstByteWait{10000};  // silence before the first byte
    std::chrono::milliseconds idleWait{2000};        // silence after the last byte
    // A request unanswered this long ends the download as a failure. Longer
    // than Linux's own time-out (5 s), which ends it first with the bytes
    // read before the request.
    std::chrono::milliseconds unansweredWait{8000};
    // For a timer that knows when it has sent everything (the simulated
    // one): asked while nothing waits to be decoded; once it holds, the
    // download ends as soon as everything sent until then is decoded, and
    // no silence ends it, however slow the timer.
    std::function<bool()> finished;
    // Asked at least every few milliseconds: true stops the download (an
    // interrupt).
    std::function<bool()> stop;
};

struct DownloadProgress {
    std::size_t records = 0;
    std::size_t entries = 0;
};

struct DownloadResult {
    DownloadOutcome outcome = DownloadOutcome::Finished;
    // Stream bytes that never made a whole unit: the timer fell silent, or
    // the download stopped, inside a unit.
    std::size_t droppedBytes = 0;
    // Why the timer could not be read, for the user, when the system cannot
    // make the requests at all, refused a timer it lists, or a request went
    // unanswered for as long as a silence that ends the download.
    std::string problem;
};

// Connects `session` and decodes what its reader hands over until the rules
// end the download or it fails; the link is closed afterwards. Everything
// decoded stays in `document`, whatever the outcome. `progress` is called
// after every step that decoded units.
DownloadResult RunDownload(DownloadSession& session, RecordListDocument& document, const DownloadRules& rules,
                           const std::function<void(const DownloadProgress&)>& progress = {});

}  // namespace vt
