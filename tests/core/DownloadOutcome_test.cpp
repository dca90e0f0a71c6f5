// The words each way a download ends has, as the user reads them: the box the
// window opens, and the sentence vtd prints (before its name is put in front
// and the first letter lowered).
#include <gtest/gtest.h>

#include <string>

#include "device/DownloadOutcome.h"

namespace vt {
namespace {

TEST(DownloadOutcome, EachOutcomeIsWordedForTheWindowAndForVtd)
{
    const std::string kept = "2 records (3 entries) received before it are saved in \"out.VTD\".";
    const std::string problem = "No access to the timer.";
#ifdef _WIN32
    const std::string notFound =
        "No timer found (USB vendor 258A, product 0003): it is not plugged in, or this user may not open it.";
#else
    const std::string notFound = "No timer found (USB vendor 258A, product 0003): it is not plugged in, or this user "
                                 "may not open it (install the udev rule 70-vt4410.rules).";
#endif
    const struct {
        const char* name;
        DownloadOutcome outcome;
        const char* box;  // null: the window opens none
        std::string console;
        std::string consoleWithProblem;  // the system said why it could not open or read the timer
    } cases[] = {
        {"finished", DownloadOutcome::Finished, nullptr, "", ""},
        {"not found", DownloadOutcome::NotFound, nullptr, notFound, problem},
        {"read failed", DownloadOutcome::ReadFailed, nullptr,
         "The timer could not be read (was it pulled out?). The " + kept, problem + " The " + kept},
        {"corrupted", DownloadOutcome::Corrupted, "Data corrupted",
         "Data corrupted: the timer sent a damaged unit. The " + kept,
         "Data corrupted: the timer sent a damaged unit. The " + kept},
        {"buffer full", DownloadOutcome::BufferFull, "Buffer full", "Buffer full: out of memory. The " + kept,
         "Buffer full: out of memory. The " + kept},
        {"interrupted", DownloadOutcome::Interrupted, nullptr, "Interrupted: the " + kept, "Interrupted: the " + kept},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(OutcomeWindowText(c.outcome), c.box);
        EXPECT_EQ(OutcomeConsoleText(c.outcome, "", kept), c.console);
        EXPECT_EQ(OutcomeConsoleText(c.outcome, problem, kept), c.consoleWithProblem);
    }
}

}  // namespace
}  // namespace vt
