/*
 * Turns the way a download ended into words: a short phrase for a message box, and a full sentence
 * for the console that reuses that phrase where there is one.
 */
#include "device/DownloadOutcome.h"

#include "device/HidLink.h"

namespace vt {

const char* OutcomeWindowText(DownloadOutcome outcome)
{
    switch (outcome) {
    case DownloadOutcome::Corrupted:
        return "Data corrupted";
    case DownloadOutcome::BufferFull:
        return "Buffer full";
    case DownloadOutcome::Finished:
    case DownloadOutcome::NotFound:
    case DownloadOutcome::ReadFailed:
    case DownloadOutcome::Interrupted:
        // No default label, so a compiler can warn when a new outcome is not handled here.
        break;
    }
    return nullptr;
}

std::string OutcomeConsoleText(DownloadOutcome outcome, const std::string& problem, const std::string& kept)
{
    // The window's words lead where it has some, so that both name a
    // failure alike.
    switch (outcome) {
    case DownloadOutcome::Finished:
        break;
    case DownloadOutcome::NotFound: {
        // A reason from the system replaces the whole sentence, and kept goes unused.
        if (!problem.empty())
            return problem;
        const std::string advice = TimerAccessAdvice();
        return "No timer found (USB vendor 258A, product 0003): it is not plugged in, or this user may not open it" +
               (advice.empty() ? std::string(".") : " (" + advice + ").");
    }
    case DownloadOutcome::ReadFailed:
        // The problem must be a whole sentence: "The timer did not answer for 8 seconds." is
        // followed by " The 2 records...".
        return (problem.empty() ? std::string("The timer could not be read (was it pulled out?).") : problem) +
               " The " + kept;
    case DownloadOutcome::Corrupted:
        // Needs a non-null window text for this outcome, as a null pointer cannot be joined to a
        // string.
        return OutcomeWindowText(outcome) + std::string(": the timer sent a damaged unit. The ") + kept;
    case DownloadOutcome::BufferFull:
        return OutcomeWindowText(outcome) + std::string(": out of memory. The ") + kept;
    case DownloadOutcome::Interrupted:
        return "Interrupted: the " + kept;
    }
    return {};
}

}  // namespace vt
