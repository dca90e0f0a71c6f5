// The event loop the window benchmarks run while they wait.
#pragma once

#include <chrono>

#include <wx/evtloop.h>
#include <wx/timer.h>

namespace vt::bench {

// Runs an event loop as the program's own runs, drawing before idle work,
// until `done` holds; `done` is asked every millisecond, from a timer, so
// that the loop sleeps as the program's does when nothing is to be done (a
// loop kept busy at idle time would take the processor from the timer's
// reader). False when `timeout` passed first.
template <class Done>
bool Pump(Done done, std::chrono::milliseconds timeout = std::chrono::seconds(120))
{
    if (done())
        return true;
    wxEventLoop loop;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    bool held = false;
    wxTimer check;
    check.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        held = done();
        if (held || std::chrono::steady_clock::now() > deadline)
            loop.Exit();
    });
    check.Start(1);
    loop.Run();
    check.Stop();
    return held;
}

}  // namespace vt::bench
