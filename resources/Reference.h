// The exit statuses and the environment, in one place: `vtd --help` prints
// these, and a test holds the README and the manual pages to the same words.
#pragma once

namespace vt::res {

// Constant tables of key and text pairs, holding the wording for two programs' exit statuses and
// for the environment variables. Nothing here computes or checks a status or a value: the rows are
// plain literals, so a change in behaviour needs its row changed by hand. The arrays have no
// closing null row, so a reader must take their length from the array type, as a range-based for
// does.
struct ReferenceRow {
    // Text, not a number, so that one row can cover several statuses ("129, 130, 143") and the
    // same type can hold variable names.
    const char* key;
    // Adjacent literals join with nothing between them, so a sentence split over lines keeps its
    // space before the closing quote.
    const char* text;
};

// The signal statuses are 128 plus the signal's number, in the order the text names them: SIGHUP 1
// gives 129, SIGINT 2 gives 130, SIGTERM 15 gives 143.
inline constexpr ReferenceRow kVtdExitStatus[] = {
    {"0", "Success."},
    {"1", "A file cannot be read, is not a record file or is damaged; an output cannot be written, or holds runs "
          "that no other record file holds and --force is not given (it is then left as it was); no timer is found, "
          "the timer cannot be read, stops answering or sends damaged data (the runs received before are saved); "
          "the labels' database cannot be opened, or a label's change cannot be kept (a text too long, a read-only "
          "folder, a full disk: the label is then as it was); a labels file to import has a fault (nothing of it is "
          "imported). One line on standard error names the file or the reason."},
    {"2", "A usage error, named in one line before the usage; also a record number the file does not hold."},
    {"129, 130, 143", "A download stopped by SIGHUP, SIGINT (Ctrl+C) or SIGTERM; the runs received so far are saved."},
};

// 255 and -1 are the same result: POSIX systems keep the low eight bits of an exit status, and -1
// & 0xFF is 255.
inline constexpr ReferenceRow kWindowExitStatus[] = {
    {"0", "The program ended (the tray icon's Exit; File > Exit or the close button where there is no notification "
          "area), or it handed its start over to the copy already running."},
    {"255", "It could not start: another copy holds the lock but does not answer, or the lock's folder is not safe; "
            "a message box or standard error says why. Windows reports it as -1."},
};

// The pause counts per run and the latency per request, so they add up separately: at a pace of
// 500, ten runs take 5 seconds in pauses alone.
inline constexpr ReferenceRow kEnvironment[] = {
    {"VT4410_DEVICE", "Read by VT4410 alone (vtd takes --device): sim:FILE reads a simulated timer that sends FILE, a "
                      "stream as vtd stream writes it, in place of the USB timer. Unset or empty: the USB timer."},
    {"VT4410_SIM_PACE_MS", "The simulated timer's pause after each run: a whole number of milliseconds from 0 (unset "
                           "or empty: no pause) to 60000."},
    {"VT4410_SIM_LATENCY_MS", "How long each of the simulated timer's input-report requests takes: a whole number of "
                              "milliseconds from 0 (unset or empty: at once) to 1000. The real timer takes about 1."},
};

// Said once below the environment's table.
inline constexpr const char* kEnvironmentRefused =
    "Any other value is refused and named on standard error: vtd (with --device sim:FILE) then ends with status 1, "
    "and VT4410 reads no timer.";

}  // namespace vt::res
