// What a connection to the timer shows, beside what the document says of
// its own changes (its update hints): the download's controller tells each
// part of the window that shows the connection through this one interface.
// Each part takes the news it shows and lets the rest pass.
#pragma once

#include <string>

namespace vt {

// What the timer's link is now.
enum class TimerLink {
    Disconnected,
    Reading,  // open, and the timer is sending or may still
    Idle,     // open, and the timer paused since the link opened
};

class DownloadScreen {
public:
    virtual ~DownloadScreen() = default;

    // The download's news is decoded in slices. Between these the document's
    // hints only collect what changed; the controls catch up at the end.
    virtual void SliceBegins() {}
    virtual void SliceEnds() {}
    // Time to draw the lap chart anew, if its record changed since it was
    // last drawn: while runs stream in, the controller says when.
    virtual void ChartDue() {}
    // The link changed. `problem` says why the timer could not be read at
    // all, while disconnected; empty otherwise.
    virtual void LinkChanged(TimerLink /*link*/, const std::string& /*problem*/) {}
    // The download ended on a failure, the timer let go: `text` says which.
    virtual void DownloadFailed(const std::string& /*text*/) {}
    // The runs of this connection counted ("5 runs: 3 already saved, 2 new");
    // empty while there are none.
    virtual void CountChanged(const std::string& /*count*/) {}
};

}  // namespace vt
