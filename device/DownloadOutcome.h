// How a download ends, and the words the window and vtd have for each way:
// whoever tells the user of an end takes them from here.
#pragma once

#include <string>

namespace vt {

enum class DownloadOutcome {
    Finished,     // the timer fell silent, or said it was done
    NotFound,     // no timer could be opened
    ReadFailed,   // the timer could not be read (pulled out), or stopped answering
    Corrupted,    // a damaged unit, or an entry with no record to belong to
    BufferFull,   // a record or entry could not be appended
    Interrupted,  // whoever ran the download stopped it
};

// The text of the box the window opens for an outcome once the status says
// the link is closed; null for the outcomes the status alone tells.
const char* OutcomeWindowText(DownloadOutcome outcome);

// What vtd says of a download that ended so, as a sentence it puts after its
// name. `problem` is the system's own reason the timer could not be opened or
// read, which stands for the usual words where there is one; `kept` tells
// what was received and where it went ("2 records (5 entries) received
// before it are saved in \"out.VTD\"."), and is not asked for NotFound, when
// nothing was. Empty for Finished: vtd counts the runs instead.
std::string OutcomeConsoleText(DownloadOutcome outcome, const std::string& problem, const std::string& kept);

}  // namespace vt
