// vtd: the program's record files from the command line, for scripts and
// for machines without a display.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "cli/Arguments.h"
#include "cli/StandardStreams.h"
#include "data/ChartSvg.h"
#include "data/CsvReport.h"
#include "data/FileSystem.h"
#include "data/LabelStore.h"
#include "data/LibraryModel.h"
#include "data/LibraryReader.h"
#include "data/RecordFile.h"
#include "data/ReplaceGuard.h"
#include "data/SavedRuns.h"
#include "data/StoredRecordFolder.h"
#include "data/TextReport.h"
#include "device/DeviceFactory.h"
#include "device/Download.h"
#include "device/DownloadOutcome.h"
#include "device/DownloadStream.h"
#include "resources/Reference.h"
#include "resources/Version.h"

namespace {

// Runs one command on the program's record files and turns the outcome into an exit status: 0 for
// done, 1 for a failure, 2 for a usage error, 128 plus the signal's number for an interrupted
// download. main hands UTF-8 arguments to Run, which passes download, library, label and labels to
// parsers of their own and checks the others against kShapes. LoadInput and WriteOutput give "-"
// its meaning, and diagnostics go to stderr so that standard output carries results alone. Before
// download or new replaces a file, ReplaceRefusal looks for runs that would be lost, unless
// --force is given. The signal handler and a running download share g_stopSignal.
constexpr const char* kUsage =
    "usage: vtd report IN.VTD OUT.txt\n"
    "       vtd csv IN.VTD OUT.csv [--runs]\n"
    "       vtd stream IN.VTD OUT.bin\n"
    "       vtd chart IN.VTD INDEX OUT.svg [--compare [OTHER.VTD:]INDEX2]\n"
    "       vtd download OUT.VTD [--device sim:STREAM.bin] [--new-only]\n"
    "                    [--folder FOLDER]... [--force]\n"
    "       vtd new IN.VTD [FOLDER] OUT.VTD [--folder FOLDER]... [--force]\n"
    "       vtd library [--folder FOLDER]... [--match WORDS] [--csv]\n"
    "       vtd label IN.VTD INDEX [--athlete A] [--event E] [--note N]\n"
    "       vtd labels export FILE.csv | vtd labels import FILE.csv\n"
    "       vtd help | --help | --version\n";

// The fixed part of the help, its lines broken by hand. PrintHelp appends the exit statuses and
// the environment variables, hence the empty line at the end. Figures quoted here, such as the 2
// and 10 seconds of silence, are plain text: a change of behaviour has to be repeated here by
// hand.
constexpr const char* kHelp =
    "vtd - record files of the VT4410 lap and split timer\n"
    "\n"
    "  vtd report IN.VTD OUT.txt\n"
    "      Write the tab-separated text report of IN's records to OUT,\n"
    "      byte for byte as File > Export > Text does.\n"
    "  vtd csv IN.VTD OUT.csv [--runs]\n"
    "      Write IN's laps to OUT as CSV for spreadsheets, byte for byte as\n"
    "      File > Export > CSV does: the columns Record, Date, Day (the date\n"
    "      as 2024-03-15), Athlete, Event, Lap, Lap Time, Split Time and\n"
    "      Speed, a line for each row of the report, times in seconds and\n"
    "      speeds with two decimals. With --runs, as File > Export > Runs CSV\n"
    "      does, a line for each record: Record, Date, Day, Athlete, Event,\n"
    "      Laps, Stop Time, Average Time, Fastest Time, Average Speed, Fastest\n"
    "      Speed and Note, empty where the record has no such entry. The\n"
    "      labels are those of the labels' database (see vtd label); where\n"
    "      there is none yet the cells are empty, and where it cannot be\n"
    "      read a warning says why and the cells are empty.\n"
    "  vtd stream IN.VTD OUT.bin\n"
    "      Write the byte stream a timer holding IN's records would send.\n"
    "      Items a timer cannot send are left out with a warning.\n"
    "  vtd chart IN.VTD INDEX OUT.svg [--compare [OTHER.VTD:]INDEX2]\n"
    "      Draw the lap times of IN's record number INDEX (1 for the first,\n"
    "      as lists number them) as an SVG chart: a bar per lap, the average\n"
    "      lap time, the fastest and slowest laps and the split times.\n"
    "      With --compare the record is compared with record INDEX2 of IN,\n"
    "      or of OTHER.VTD: its laps are drawn beside the record's, lap by\n"
    "      lap, with its average and splits, and the difference over the\n"
    "      laps both have is written above the chart.\n"
    "  vtd download OUT.VTD [--device sim:STREAM.bin] [--new-only]\n"
    "               [--folder FOLDER]... [--force]\n"
    "      Take every run the plugged-in timer sends and save them to OUT.\n"
    "      The timer has no end marker: the download ends when it has sent\n"
    "      nothing for 2 seconds after its last byte, or for 10 seconds if\n"
    "      it sent nothing at all. With --device sim:FILE the simulated timer\n"
    "      sends FILE (a stream as `vtd stream` writes it) and the download\n"
    "      ends as soon as all of it has arrived, however slowly it is\n"
    "      paced. Progress goes to stderr. Whatever arrived is saved, also\n"
    "      when the download fails or is interrupted (Ctrl+C, SIGTERM,\n"
    "      SIGHUP: exit status 130, 143, 129).\n"
    "      A timer plugged in that this user may not open is named, with the\n"
    "      reason, in place of \"no timer found\".\n"
    "      Then says how many of the runs received are saved already\n"
    "      (\"12 runs: 9 already saved, 3 new\"): held by a record file other\n"
    "      than OUT under the FOLDERs given, or else under the library\n"
    "      folders of the window (its Library Folders setting: Velotrak in\n"
    "      the Documents folder, and every folder the window has saved a\n"
    "      record file in), as `vtd new` finds them. A folder that does not\n"
    "      exist holds none.\n"
    "      With --new-only OUT holds only the new runs, in their order, and\n"
    "      is written also when none is.\n"
    "      An OUT that holds runs the download lacks and no other record file\n"
    "      under the folders holds is left as it was, and the runs received\n"
    "      are kept in a copy in the temporary folder (exit status 1);\n"
    "      --force replaces it all the same.\n"
    "  vtd new IN.VTD [FOLDER] OUT.VTD [--folder FOLDER]... [--force]\n"
    "      Write to OUT the runs of IN, in their order, that no record file\n"
    "      under the FOLDERs (their subfolders included) but OUT holds\n"
    "      already: the same header and entries as the timer sent them.\n"
    "      Without a FOLDER, the window's library folders, as `vtd download`\n"
    "      reads them. Says how many are new on stderr; OUT is written also\n"
    "      when none is. Files in the folders that are not record files are\n"
    "      skipped and counted. An OUT that holds runs that neither the new\n"
    "      runs, IN nor another record file under the folders holds is left\n"
    "      as it was (exit status 1), unless --force is given.\n"
    "  vtd library [--folder FOLDER]... [--match WORDS] [--csv]\n"
    "      Print every run of the library, each once, newest first, as the\n"
    "      window's View > Library shows it: a line for each run, its Date,\n"
    "      Run, Laps, Stop Time, Fastest Time, Average Speed and File\n"
    "      separated by tabs. The library is the record files under the\n"
    "      window's library folders (its Library Folders setting, else\n"
    "      Velotrak in the Documents folder), or under each FOLDER given,\n"
    "      subfolders included. With --match only the runs of which every\n"
    "      word of WORDS is part of some column, in any case. With --csv the\n"
    "      runs CSV of Export... instead, the file's full path last. How many\n"
    "      runs there are, and the files skipped (damaged, unreadable, not\n"
    "      record files), go to stderr.\n"
    "  vtd label IN.VTD INDEX [--athlete A] [--event E] [--note N]\n"
    "      Set the label of IN's record number INDEX (1 for the first): who\n"
    "      ran it, what it was and a note. Each option given sets its field,\n"
    "      an empty value clears it, and the others stay as they are; texts\n"
    "      are trimmed, an athlete or an event one line of at most 200\n"
    "      characters, a note at most 10,000. Says on stderr what was set\n"
    "      and cleared. Without an option, print the label. The label\n"
    "      belongs to the run, not to IN: the same run in another file, or\n"
    "      in a new download, has it too. Labels are kept in this user's\n"
    "      database, $XDG_DATA_HOME/Velotrak/library.sqlite3\n"
    "      (~/.local/share/Velotrak/ when that is unset; on Windows\n"
    "      %LOCALAPPDATA%\\Velotrak\\), which the window may use at the same\n"
    "      time. A change that cannot be kept (a text too long, a read-only\n"
    "      folder, a full disk) says why and leaves the label as it was.\n"
    "  vtd labels export FILE.csv, vtd labels import FILE.csv\n"
    "      Write every label to FILE as CSV, to keep or to take to another\n"
    "      machine: a line for each run, its identity (the run's bytes in\n"
    "      hex), Athlete, Event, Note and Changed At, a label cleared\n"
    "      included, so that its clearing travels too. Or merge such a file\n"
    "      into the database: of a run's label here and in FILE the later\n"
    "      change is kept. Says how many labels were exported, or imported\n"
    "      and kept because the one here is as new or newer (\"2 labels\n"
    "      imported, 1 kept newer\"). A FILE with a fault anywhere is refused\n"
    "      whole, naming the line, and nothing of it is imported.\n"
    "  vtd help, vtd --help, vtd COMMAND --help\n"
    "      Print this help. vtd --version prints the version.\n"
    "\n"
    "A file named - is standard input where IN.VTD is read (report, csv,\n"
    "chart, new, label) and standard output for every output, so that\n"
    "`vtd report IN.VTD - | less` shows the report.\n"
    "\n";

// `text` in lines of at most 78 columns, each after `indent` blanks.
std::string Wrapped(const std::string& text, std::size_t indent)
{
    // The indent counts towards the width: with an indent of 6 a line holds up to 72 characters of
    // text.
    constexpr std::size_t kWidth = 78;
    std::string out, line;
    std::size_t at = 0;
    while (at < text.size()) {
        // The last word has no blank after it, so find returns npos and min turns that into the
        // end of the text. Stepping to end + 1 below then passes the size and ends the loop.
        const std::size_t end = std::min(text.find(' ', at), text.size());
        const std::string word = text.substr(at, end - at);
        // The 1 is the blank that would join the word to the line. With an indent of 6 and 65
        // characters so far, a word of 6 still fits (6 + 65 + 1 + 6 = 78) and one of 7 starts a
        // new line. An empty line takes a word of whatever length, so a word too long for the
        // width stands unbroken on a line of its own.
        if (!line.empty() && indent + line.size() + 1 + word.size() > kWidth) {
            out += std::string(indent, ' ') + line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        at = end + 1;
    }
    // The loop writes a line only when the next word overflows it, so the last one is still
    // pending here. An empty text leaves nothing pending and gives no line at all.
    if (!line.empty())
        out += std::string(indent, ' ') + line + "\n";
    return out;
}

// The title, then for each row its key after 2 blanks and its text wrapped after 6. The array is
// taken by reference so that its length N is deduced, and a row added to a reference table shows
// up in the help without a change here.
template <std::size_t N>
std::string Table(const char* title, const vt::res::ReferenceRow (&rows)[N])
{
    std::string out = std::string(title) + "\n";
    for (const vt::res::ReferenceRow& row : rows)
        out += "  " + std::string(row.key) + "\n" + Wrapped(row.text, 6);
    return out;
}

// The exit statuses and the environment come from the tables in vt::res rather than from kHelp.
// The closing text on refused values is wrapped at 2 blanks, level with the keys, since it belongs
// to no single row.
void PrintHelp()
{
    std::fputs(kHelp, stdout);
    const std::string reference = Table("Exit status:", vt::res::kVtdExitStatus) + "\n" +
                                  Table("Environment:", vt::res::kEnvironment) + Wrapped(vt::res::kEnvironmentRefused, 2);
    std::fputs(reference.c_str(), stdout);
}

// A usage error: what is wrong, in one line, then how vtd is used.
int Usage(const std::string& problem)
{
    // The whole usage text follows the problem on stderr, so a script that captures standard
    // output gets none of it. The 2 tells a wrong command line apart from the 1 that Fail returns
    // for work that went wrong.
    std::fprintf(stderr, "vtd: %s\n", problem.c_str());
    std::fputs(kUsage, stderr);
    return 2;
}

// Every message reads "vtd: " and a lower-case start, also the texts the
// window shares ("Cannot open ..."); names such as "USB" keep theirs.
std::string LowerStart(std::string message)
{
    // Only a capital followed by a small letter is lowered: "Cannot open" becomes "cannot open",
    // while "USB" keeps its capitals because its second letter is one too. The casts matter since
    // a byte of a UTF-8 text can be negative as a char, which the cctype functions do not accept.
    if (message.size() > 1 && std::isupper(static_cast<unsigned char>(message[0])) &&
        std::islower(static_cast<unsigned char>(message[1])))
        message[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(message[0])));
    return message;
}

// Returns the status as well as printing the message, so that a command can end with `return
// Fail(message);`. The message brings its own full stop.
int Fail(const std::string& message)
{
    std::fprintf(stderr, "vtd: %s\n", LowerStart(message).c_str());
    return 1;
}

// Prints and lets the command go on: a warning does not change the exit status.
void Warn(const std::string& message) { std::fprintf(stderr, "vtd: warning: %s\n", LowerStart(message).c_str()); }

// "1 record", "2 records".
std::string Counted(std::size_t n, const std::string& one, const std::string& many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}
// For nouns that take a plain s. The noun may be several words, as only its end changes: 3 and
// "new record" give "3 new records". Others, such as entry and entries, need the form with both
// words.
std::string Counted(std::size_t n, const std::string& noun) { return Counted(n, noun, noun + "s"); }

// "-" stands for standard input and standard output.
constexpr const char* kStandard = "-";

// On failure `message` holds a whole sentence, ready for Fail. Standard input is switched to
// binary before its first byte is read, because a record file's bytes must arrive unchanged.
bool LoadInput(const std::string& in, vt::RecordList& records, std::string& message)
{
    if (in != kStandard)
        return vt::LoadRecordFile(in, records, message);
    UseBinaryStandardStreams();
    return vt::LoadRecordStream(stdin, "standard input", records, message);
}

// A file is replaced only by a complete one; standard output takes the
// bytes as they come.
bool WriteOutput(const std::string& out, const std::function<bool(std::FILE*)>& write, std::string& message)
{
    if (out != kStandard)
        return vt::WriteFileWhole(out, write, message);
    UseBinaryStandardStreams();
    // Output to stdout is buffered, so a full disk or a closed pipe may show only when the buffer
    // is flushed. Without the fflush such a command would report success; errno is read at once,
    // before another call can change it.
    if (!write(stdout) || std::fflush(stdout) != 0) {
        message = "Cannot write to standard output: " + vt::ErrnoText(errno) + ".";
        return false;
    }
    return true;
}

using WriteRecords = bool (*)(std::FILE* file, const vt::RecordList& records);

// Loads all of IN before OUT is touched, so an input that cannot be read leaves an existing OUT as
// it was. The writer comes in as a function pointer, which keeps this path independent of the
// report's format.
int Report(const std::string& in, const std::string& out, WriteRecords write)
{
    vt::RecordList records;
    std::string message;
    if (!LoadInput(in, records, message))
        return Fail(message);
    if (!WriteOutput(out, [&](std::FILE* file) { return write(file, records); }, message))
        return Fail(message);
    return 0;
}

// The user's labels' database, opened as the window opens it (a damaged
// one set aside and said so); none, with `error` empty, where there is none
// yet and `make` does not ask for one.
std::unique_ptr<vt::LabelStore> OpenLabels(bool make, std::string& error)
{
    error.clear();
    const std::string path = vt::LabelDatabasePath();
    // Returning null with `error` still empty is how callers learn that there is no database yet,
    // which is no failure. Callers therefore have to test `error` as well as the pointer. With
    // `make` set this check is skipped and Open is asked in any case.
    if (!make && (path.empty() || !vt::FileExists(path)))
        return nullptr;
    vt::LabelStore::Opened opened = vt::LabelStore::Open(path);
    if (!opened.store) {
        error = opened.error;
        return nullptr;
    }
    // A store that can only be read says so when a change is refused.
    if (!opened.notice.empty() && !opened.store->ReadOnly())
        Warn(opened.notice);
    // The caller owns the store, and it is closed when the caller's unique_ptr goes out of scope.
    return std::move(opened.store);
}

// Every label, for an export: none where the database is not there yet;
// where it cannot be read, a warning and none, since the export is whole
// without them.
vt::LabelTable ReadLabels()
{
    vt::LabelTable table;
    std::string error;
    const std::unique_ptr<vt::LabelStore> store = OpenLabels(false, error);
    // Null covers two cases, told apart by `error`: empty means no database yet and stays silent,
    // anything else is warned about. ReadAll is reached only with a store in hand.
    if (store == nullptr || !store->ReadAll(table, error)) {
        if (!error.empty())
            Warn(error + " The runs are written without their labels.");
        // Starts again from an empty table, so that a read that failed halfway cannot leave some
        // runs labelled and others not.
        table = vt::LabelTable();
    }
    return table;
}

int Csv(const std::string& in, const std::string& out, bool runs)
{
    vt::RecordList records;
    std::string message;
    if (!LoadInput(in, records, message))
        return Fail(message);
    // Read after IN has loaded, so a bad IN fails before the labels' database is opened.
    // ReadLabels returns no failure: at worst the label cells stay empty and the export goes
    // ahead.
    const vt::LabelTable table = ReadLabels();
    const vt::RunLabelLookup labels = vt::LabelsIn(table);
    const auto write = [&](std::FILE* file) {
        return runs ? vt::WriteRunsCsv(file, records, labels) : vt::WriteCsvReport(file, records, labels);
    };
    return WriteOutput(out, write, message) ? 0 : Fail(message);
}

int Stream(const std::string& in, const std::string& out)
{
    vt::RecordList records;
    std::string message;
    if (!LoadInput(in, records, message))
        return Fail(message);
    std::vector<std::string> warnings;
    // The stream is encoded in full before the output is opened. What cannot be encoded comes back
    // as warnings, which are printed while the rest is still written with exit status 0.
    const std::vector<std::uint8_t> bytes = vt::EncodeStream(records, warnings);
    for (const std::string& w : warnings)
        std::fprintf(stderr, "vtd: warning: %s\n", w.c_str());

    // An empty vector may have a null data pointer, so nothing is handed to fwrite then. That
    // counts as success: no bytes to send still makes an output, an empty one.
    const auto write = [&bytes](std::FILE* file) {
        return bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    };
    return WriteOutput(out, write, message) ? 0 : Fail(message);
}

constexpr double kChartWidth = 800, kChartHeight = 450;

// A record number as users see it: decimal digits, from 1.
bool ParseRecordNumber(const std::string& text, std::size_t& number)
{
    // The checks keep std::stoul from throwing: only digits, and at most 9 of them, so the largest
    // value, 999999999, fits an unsigned long of 32 bits too. "007" is accepted as 7, while "0",
    // "-1" and "1a" are refused.
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    number = std::stoul(text);
    return number >= 1;
}

// Record `indexText` of `in`, loaded into `records`; `status` is 0, or the
// exit status after saying what went wrong.
const vt::TimingRecord* ChosenRecord(const std::string& in, const std::string& indexText, vt::RecordList& records,
                                     std::size_t& number, int& status)
{
    status = 0;
    // The number is checked before the file is opened, so a mistyped index is reported without a
    // load. A malformed or too large number is a usage error (2), a file that cannot be loaded a
    // failure (1).
    if (!ParseRecordNumber(indexText, number)) {
        status = Usage("bad record number \"" + indexText + "\": give 1 for the first record");
        return nullptr;
    }
    std::string message;
    if (!LoadInput(in, records, message)) {
        status = Fail(message);
        return nullptr;
    }
    // The count itself is a valid number because users count from 1: with 3 records, 3 passes and
    // 4 is refused. An empty file refuses every number, so the subtraction below starts from at
    // least 1 and stays in range.
    if (number > records.Count()) {
        const std::string name = in == kStandard ? std::string("standard input") : "\"" + in + "\"";
        status = Usage("no record " + std::to_string(number) + ": " + name + " holds " +
                       Counted(records.Count(), "record"));
        return nullptr;
    }
    // The pointer leads into `records`, which the caller owns. It holds only as long as that list
    // lives and is not loaded again.
    return &records.At(number - 1);
}

// --compare INDEX, or --compare FILE:INDEX for a record of another file: the
// index is what follows the last colon, so that Windows paths keep theirs.
int Chart(const std::string& in, const std::string& indexText, const std::string& out, const std::string* compare)
{
    // Two lists, because `record` points into the first one: loading the compared file into the
    // same list could pull that record away. Both live until the chart has been drawn.
    vt::RecordList records, others;
    std::size_t number = 0, comparedNumber = 0;
    int status = 0;
    const vt::TimingRecord* record = ChosenRecord(in, indexText, records, number, status);
    if (record == nullptr)
        return status;
    const vt::TimingRecord* compared = nullptr;
    if (compare != nullptr) {
        // Splitting at the last colon turns C:\b.VTD:2 into the file C:\b.VTD and the index 2.
        // Without a colon the whole value is the index of a record of IN.
        const auto colon = compare->find_last_of(':');
        if (colon == std::string::npos) {
            compared = ChosenRecord(in, *compare, others, comparedNumber, status);
        } else {
            compared = ChosenRecord(compare->substr(0, colon), compare->substr(colon + 1), others, comparedNumber,
                                    status);
        }
        if (compared == nullptr)
            return status;
    }
    // Without --compare `compared` is null and its number 0, and the chart shows the one record.
    // The drawing is finished in memory before the output is opened.
    const std::string svg = vt::RecordChartSvg(*record, number, kChartWidth, kChartHeight, compared, comparedNumber);

    std::string message;
    const auto write = [&svg](std::FILE* file) { return std::fwrite(svg.data(), 1, svg.size(), file) == svg.size(); };
    return WriteOutput(out, write, message) ? 0 : Fail(message);
}

// The runs of `runs`, in their order, that no record file under `folders`
// holds but `out`: the file about to be written saves nothing yet. Says on
// stderr which files of the folders could not be looked at.
vt::RecordList NewRuns(const vt::RecordList& runs, const std::vector<std::string>& folders, const std::string& out)
{
    // The index is built anew for each call, so it reflects the files as they are now and not as
    // an earlier call found them. A run that sits in `out` and nowhere else still counts as new;
    // for standard output no file name is passed on.
    vt::SavedRunIndex index;
    const vt::SavedRunIndex::Counts counts = index.Refresh(folders);
    const std::string skipped = vt::SkippedText(counts);
    if (!skipped.empty())
        std::fprintf(stderr, "vtd: %s\n", skipped.c_str());
    return vt::RunsHeldOnlyBy(out == kStandard ? std::string() : out, runs, index.FilesHolding(runs));
}

// Why `out` may not be replaced by `contents`, or nothing: it holds runs
// they lack that no record file under `folders` holds but `out` itself, and
// that `alsoHeld` (runs the command read from another file) does not hold.
std::string ReplaceRefusal(const std::string& out, const vt::RecordList& contents,
                           const std::vector<std::string>& folders, const vt::RecordList& alsoHeld)
{
    vt::RecordList replaced;
    std::string message;
    if (out == kStandard || !vt::FileExists(out) || !vt::LoadRecordFile(out, replaced, message))
        return {};
    // With OUT holding runs A, B and C, new contents B and `alsoHeld` C, only A is dropped. When
    // nothing is dropped the answer is known here, and the folders need not be read.
    const vt::RecordList dropped = vt::RunsDroppedBy(replaced, contents, alsoHeld);
    if (dropped.Empty())
        return {};
    try {
        vt::SavedRunIndex index;
        index.Refresh(folders);
        // Only the dropped runs are looked up. Those that a second record file holds are no loss,
        // so a refusal counts just the ones that would vanish with `out`.
        const vt::RecordList lost = vt::RunsHeldOnlyBy(out, dropped, index.FilesHolding(dropped));
        if (lost.Empty())
            return {};
        return vt::OnlyHolderText("\"" + out + "\"", lost.Count()) + ": it is left as it was (--force replaces it).";
    } catch (const std::bad_alloc&) {
        // Without the folders' contents there is no telling whether the dropped runs exist
        // elsewhere, so running out of memory refuses the replacement instead of allowing it.
        // Caught here, it also lets Download go on to keep a rescue copy.
        return "\"" + out + "\" holds runs the new contents lack, and the record folder could not be read (out of "
               "memory) to find them elsewhere: it is left as it was (--force replaces it).";
    }
}

// Keeps what arrived when the output cannot take it: a copy in the
// system's temporary folder, named so that downloads do not overwrite one
// another. Returns the copy's path, or an empty string.
std::string SaveRescueCopy(const vt::RecordList& records)
{
    std::error_code ec;
    // The overload with an error code reports a missing temporary folder without throwing. The
    // caller is already handling one failure and needs an answer it can put into its message.
    const auto folder = std::filesystem::temp_directory_path(ec);
    if (ec)
        return {};
    const auto stamp = std::chrono::system_clock::now().time_since_epoch().count();
    // u8string returns a std::string in C++17 and a std::u8string in C++20. Copying through the
    // iterators below works with both and keeps the path in UTF-8.
    const auto u8 = (folder / ("vtd-rescue-" + std::to_string(stamp) + ".VTD")).u8string();
    const std::string path(u8.begin(), u8.end());
    std::string message;
    return vt::SaveRecordFile(path, records, message) ? path : std::string();
}

// The signal that asked a download to stop, 0 while none did.
volatile std::sig_atomic_t g_stopSignal = 0;

// Storing a flag is all a handler may portably do, and volatile sig_atomic_t is the type meant for
// it. The real work is done outside: the download polls the flag through rules.stop, and Download
// later adds its value to 128 for the exit status.
extern "C" void OnStopSignal(int signal) { g_stopSignal = signal; }

// An interrupt, a kill request or a closed terminal ends the reading; what
// arrived is still saved.
void StopOnSignals()
{
    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);
#ifdef SIGHUP
    // SIGHUP is not defined on every system, Windows among them, hence the check around it.
    std::signal(SIGHUP, OnStopSignal);
#endif
}

// What the options of `vtd download` ask for; the defaults stand for an option not given.
// DownloadCommand fills it and makes sure that a device, if there is one, starts with "sim:".
struct DownloadOptions {
    // Null when no --device was given. Otherwise it points into the argument strings and is not a
    // copy, so those must outlive the download; they do, as the caller of Run holds them until it
    // returns.
    const char* device = nullptr;
    bool newOnly = false;    // save only the runs the folder does not hold
    bool force = false;      // replace OUT even when it holds runs nothing else does
    std::vector<std::string> folders;  // none: the window's library folders
};

int Download(const std::string& out, const DownloadOptions& options)
{
    // The output is claimed before the timer is read: a download may not be
    // repeatable, so nothing is received that could not be kept.
    vt::AtomicFileWriter writer;
    std::string reason;
    const bool toStandard = out == kStandard;
    // Open comes before the device is even looked for, so an output that cannot be written is
    // reported while the runs are still in the timer. The old file stays in place until Commit;
    // standard output needs no claim.
    if (!toStandard && !writer.Open(out, reason))
        return Fail("Cannot save \"" + out + "\": " + reason + ".");

    vt::DeviceSetup setup;
    std::string message;
    if (!vt::MakeDeviceSetup(options.device, setup, message))
        return Fail(message);
    vt::DownloadRules rules;
    // Only the simulator knows how much it has left, so only with it can the download end at the
    // last byte. For a real timer `finished` stays unset and silence has to decide.
    if (vt::SimulatedTimer* sim = setup.simulator)
        rules.finished = [sim] { return sim->Remaining() == 0; };
    // The reading loop asks this, so a signal ends the reading in an orderly way and the code
    // below still saves what arrived. The handlers are installed only now: before this point
    // nothing has been received, and an interrupt may simply end the program.
    rules.stop = [] { return g_stopSignal != 0; };
    StopOnSignals();

    using Clock = std::chrono::steady_clock;
    Clock::time_point lastLine{};
    std::size_t lastRecords = 0;
    auto progress = [&](const vt::DownloadProgress& p) {
        const Clock::time_point now = Clock::now();
        // A change in the number of records is shown at once; while only entries arrive, a line
        // appears at most every 200 ms. At 50 ms after the last line, one more entry is held back
        // but one more record is printed.
        if (p.records == lastRecords && now - lastLine < std::chrono::milliseconds(200))
            return;
        std::fprintf(stderr, "vtd: %s, %s so far\n", Counted(p.records, "record").c_str(),
                     Counted(p.entries, "entry", "entries").c_str());
        lastLine = now;
        lastRecords = p.records;
    };

    // Runs are named without a folder: vtd saves where it is told.
    const vt::Settings noFolder;
    vt::DownloadSession session(noFolder);
    session.SetBackend(setup.backend);
    vt::RecordListDocument document;
    const vt::DownloadResult result = vt::RunDownload(session, document, rules, progress);
    // Without a timer there is nothing to keep. Returning before Commit means that an existing OUT
    // is not replaced by an empty file.
    if (result.outcome == vt::DownloadOutcome::NotFound)
        return Fail(vt::OutcomeConsoleText(result.outcome, result.problem, {}));
    if (result.droppedBytes > 0)
        std::fprintf(stderr, "vtd: the stream ended inside a unit: its last %zu bytes were dropped\n",
                     result.droppedBytes);

    // Every run is saved before the folder is looked at, so that nothing
    // that arrived hangs on it; only new runs need it first.
    const vt::RecordList& received = document.records;
    const std::vector<std::string> folders = options.folders.empty() ? vt::StoredLibraryFolders() : options.folders;
    vt::RecordList fresh;
    bool folderRead = true;
    if (options.newOnly) {
        // Here the folders must be read before saving, because the answer decides what is saved.
        // Running out of memory falls back to every run received: a run saved twice does less harm
        // than a new one lost.
        try {
            fresh = NewRuns(received, folders, out);
        } catch (const std::bad_alloc&) {
            // The folders' runs do not fit in memory: every run is kept.
            folderRead = false;
            // `kept` will refer to `fresh` in this mode, so the fallback has to fill it.
            // folderRead stays false, which suppresses the count of saved and new runs below, as
            // it would be invented.
            fresh = received;
            std::fprintf(stderr, "vtd: the record folder could not be read (out of memory): every run received is kept\n");
        }
    }
    // From here on the file, the rescue copy and the messages all deal with `kept`, so their
    // counts agree with what was written. `received` is needed again only for the count of runs
    // already saved.
    const vt::RecordList& kept = options.newOnly ? fresh : received;
    std::size_t entries = 0;
    for (const vt::TimingRecord& r : kept.Records())
        entries += r.entries.size();
    const char* which = options.newOnly ? "new " : "";
    if (!toStandard && !options.force) {
        // The runs came from the timer and not from a file, so there is no other holder to name
        // and `alsoHeld` is empty. Standard output replaces nothing, and --force skips the
        // question.
        const std::string refusal = ReplaceRefusal(out, kept, folders, vt::RecordList());
        if (!refusal.empty()) {
            // The claim on OUT is given up first, which leaves the old file as it is. The runs
            // then go to the temporary folder, and only when that fails too does the message call
            // them lost.
            writer.Discard();
            const std::string rescue = SaveRescueCopy(kept);
            return Fail(refusal + (rescue.empty() ? std::string(" The ") + which + "records received are lost."
                                                  : std::string(" The ") + which + "records received are kept in \"" +
                                                        rescue + "\"."));
        }
    }
    // Commit runs only after the records were written in full, so a write that breaks off does not
    // replace the old file.
    const bool written = toStandard ? WriteOutput(out, [&kept](std::FILE* file) { return vt::WriteRecordFile(file, kept); }, reason)
                                    : vt::WriteRecordFile(writer.Stream(), kept) && writer.Commit(reason);
    if (!written) {
        // When WriteRecordFile itself fails, Commit is not reached and `reason` is still empty, so
        // errno has to explain. It is read before Discard, whose own file operations could
        // overwrite it.
        if (reason.empty())
            reason = vt::ErrnoText(errno);
        writer.Discard();
        const std::string rescue = SaveRescueCopy(kept);
        // Standard output's message is whole already, its full stop included.
        const std::string failed = toStandard ? reason : "Cannot save \"" + out + "\": " + reason + ".";
        return Fail(failed +
                    (rescue.empty() ? std::string(" The ") + which + "records received are lost."
                                    : std::string(" The ") + which + "records received are kept in \"" + rescue +
                                          "\"."));
    }
    // Without --new-only the lookup can wait until the runs are on disk. The file just saved does
    // not spoil the count, as NewRuns leaves `out` out of account. Running out of memory here
    // costs only the count, not the exit status.
    if (!options.newOnly && folderRead) {
        try {
            fresh = NewRuns(received, folders, out);
        } catch (const std::bad_alloc&) {
            folderRead = false;
            std::fprintf(stderr, "vtd: the record folder could not be read (out of memory)\n");
        }
    }
    if (folderRead) {
        // The second number is what remains after the new runs: 12 received and 3 fresh give 9
        // already saved.
        const std::string count = vt::DownloadCountText(received.Count(), received.Count() - fresh.Count());
        std::fprintf(stderr, "vtd: %s\n", count.c_str());
    }

    const std::string place = toStandard ? std::string("written to standard output") : "saved in \"" + out + "\"";
    // Used for a download that ended early. With 3 new runs of 40 entries it reads: 3 new records
    // (40 entries) received before it are saved in "OUT.VTD".
    const std::string saved = Counted(kept.Count(), which + std::string("record")) + " (" +
                              Counted(entries, "entry", "entries") + ") received before it " +
                              (kept.Count() == 1 ? "is " : "are ") + place + ".";
    if (result.outcome == vt::DownloadOutcome::Finished) {
        std::fprintf(stderr, "vtd: %s, %s %s\n", Counted(kept.Count(), which + std::string("record")).c_str(),
                     Counted(entries, "entry", "entries").c_str(), place.c_str());
        return 0;
    }
    // Fail is called in every case for its message, and its 1 is the status unless a signal ended
    // the reading. Ctrl+C is signal 2 and gives 130, SIGTERM is 15 and gives 143.
    const int failed = Fail(vt::OutcomeConsoleText(result.outcome, result.problem, saved));
    // As the shell reports a program the signal ended.
    return result.outcome == vt::DownloadOutcome::Interrupted ? 128 + g_stopSignal : failed;
}

int New(const std::string& in, const std::vector<std::string>& given, const std::string& out, bool force)
{
    vt::RecordList runs;
    std::string message;
    if (!LoadInput(in, runs, message))
        return Fail(message);
    const std::vector<std::string> folders = given.empty() ? vt::StoredLibraryFolders() : given;
    // Running out of memory in here is not caught, unlike in Download: it ends the command in main
    // before OUT is touched, and IN still has the runs.
    const vt::RecordList fresh = NewRuns(runs, folders, out);
    if (!force) {
        // IN holds its runs still, unless it is the file replaced.
        const bool inIsOut = in != kStandard && vt::SameFileAs(out)(in);
        // Runs missing from the result are no loss while IN still holds them. That does not count
        // when IN is the very file being replaced, or standard input, which keeps nothing once
        // read; an empty list is passed then.
        const std::string refusal = ReplaceRefusal(out, fresh, folders, inIsOut || in == kStandard ? vt::RecordList() : runs);
        if (!refusal.empty())
            return Fail(refusal);
    }
    // IN was read completely above, so naming the same file as IN and OUT works: the write does
    // not depend on the old contents.
    const bool saved = out == kStandard
                           ? WriteOutput(out, [&fresh](std::FILE* file) { return vt::WriteRecordFile(file, fresh); }, message)
                           : vt::SaveRecordFile(out, fresh, message);
    if (!saved)
        return Fail(message);
    std::fprintf(stderr, "vtd: %zu of %s %s new\n", fresh.Count(), Counted(runs.Count(), "run").c_str(),
                 fresh.Count() == 1 ? "is" : "are");
    return 0;
}

// download OUT.VTD [--device DEVICE] [--new-only] [--folder FOLDER]..., in
// any order.
int DownloadCommand(const std::vector<std::string>& args)
{
    std::string out;
    DownloadOptions options;
    // Flags of their own instead of a test for an empty `out`, so that an empty argument still
    // takes the place of OUT and a second operand is turned away.
    bool haveOut = false, haveDevice = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--device" || arg == "--folder") {
            // Folders add up, as the window's library folders do.
            if (arg == "--device" && haveDevice)
                return Usage(arg + " given twice");
            // An option where the value should be is a value forgotten; a
            // folder named so can be given as ./-NAME.
            if (i + 1 >= args.size() || args[i + 1].empty() || args[i + 1][0] == '-')
                return Usage(arg + " needs a value");
            if (arg == "--device") {
                haveDevice = true;
                // Stepping i consumes the value, so the loop does not look at it again as an
                // operand. The bounds check above has made sure that it exists.
                options.device = args[++i].c_str();
            } else {
                options.folders.push_back(args[++i]);
            }
        } else if (arg == "--new-only" || arg == "--force") {
            bool& flag = arg == "--new-only" ? options.newOnly : options.force;
            if (flag)
                return Usage(arg + " given twice");
            flag = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return Usage("unknown option '" + arg + "'");
        } else if (!haveOut) {
            out = arg;
            haveOut = true;
        } else {
            return Usage("unexpected argument '" + arg + "'");
        }
    }
    if (!haveOut)
        return Usage("download needs OUT.VTD");
    // The device is looked at only when one was given, since the pointer is null otherwise and
    // strncmp may not be handed that. The 4 is the length of "sim:".
    if (haveDevice && std::strncmp(options.device, "sim:", 4) != 0)
        return Usage(std::string("unknown device \"") + options.device + "\": only sim:STREAM.bin can be given");
    return Download(out, options);
}

// The commands with a fixed number of operands (or one fewer, where the
// last but one may be left out), and what they need.
struct Shape {
    const char* name;
    // The largest number of operands taken. Run refuses one more as unexpected and, after the
    // loop, fewer as missing.
    std::size_t operands;
    const char* needs;
    // Lowers the minimum by one: `new` takes 3 operands with a folder in the middle, or 2 without.
    bool optionalFolder = false;
};
constexpr Shape kShapes[] = {
    {"report", 2, "IN.VTD and OUT.txt"},  {"csv", 2, "IN.VTD and OUT.csv"},
    {"stream", 2, "IN.VTD and OUT.bin"},  {"chart", 3, "IN.VTD, INDEX and OUT.svg"},
    {"new", 3, "IN.VTD and OUT.VTD", true},
};

bool IsHelp(const std::string& arg) { return arg == "--help" || arg == "-h"; }

// "-" alone is standard input or output, and "-1" a record number the
// command will turn away; anything else with a dash is an option.
bool IsOption(const std::string& arg)
{
    return arg.size() > 1 && arg[0] == '-' && !std::isdigit(static_cast<unsigned char>(arg[1]));
}

// library [--folder FOLDER]... [--match WORDS] [--csv]
int LibraryCommand(const std::vector<std::string>& args)
{
    std::vector<std::string> folders;
    std::optional<std::string> match;
    bool csv = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--folder" || args[i] == "--match") {
            // Only a folder may not be empty or start with a dash. The words of --match are free
            // text, so "--match -5" searches for -5, and an empty value is the same as no filter.
            if (i + 1 >= args.size() || (args[i] == "--folder" && (args[i + 1].empty() || args[i + 1][0] == '-')))
                return Usage(args[i] + " needs a value");
            if (args[i] == "--folder") {
                folders.push_back(args[++i]);
            } else {
                if (match)
                    return Usage("--match given twice");
                match = args[++i];
            }
        } else if (args[i] == "--csv") {
            if (csv)
                return Usage("--csv given twice");
            csv = true;
        } else if (IsOption(args[i])) {
            return Usage("unknown option '" + args[i] + "'");
        } else {
            return Usage("unexpected argument '" + args[i] + "'");
        }
    }
    if (folders.empty())
        folders = vt::StoredLibraryFolders();

    vt::LibraryModel library;
    vt::LibraryFileReader reader;
    std::vector<std::string> skipped;
    for (const std::string& path : vt::LibraryFiles(folders).files) {
        // A file that cannot be used is noted with its reason and the others are still read, so
        // one damaged file does not hide the library. A file reported as gone is neither shown nor
        // counted as skipped.
        const vt::LibraryFileNews file = reader.Read(path);
        if (!file.skipped.empty())
            skipped.push_back(path + ": " + file.skipped);
        else if (!file.gone)
            library.SetFile(path, file.runs);
    }
    // The filter is set before the rows are made, so it holds for the text and the CSV alike.
    library.SetFilter(match.value_or(std::string()));
    const std::string rows = csv ? library.RowsCsv() : library.RowsText();
    std::string message;
    if (!WriteOutput(kStandard, [&rows](std::FILE* out) { return std::fwrite(rows.data(), 1, rows.size(), out) == rows.size(); },
                     message))
        return Fail(message);
    // The count and the skipped files follow the rows, on stderr, so that they do not mix with
    // rows piped elsewhere. Skipped files leave the exit status at 0.
    std::fprintf(stderr, "vtd: %s\n", library.CountText().c_str());
    if (!skipped.empty()) {
        std::fprintf(stderr, "vtd: %s:\n", vt::LibrarySkippedText(skipped.size()).c_str());
        for (const std::string& line : skipped)
            std::fprintf(stderr, "  %s\n", line.c_str());
    }
    return 0;
}

// "athlete", "athlete and event", "athlete, event and note".
std::string FieldList(const std::vector<vt::LabelField>& fields)
{
    std::string list;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // The separator goes in front of each name but the first. With three fields, i = 1 gets a
        // comma and i = 2, where i + 1 equals the size, gets "and"; with two fields the only
        // separator is "and".
        if (i > 0)
            list += i + 1 == fields.size() ? " and " : ", ";
        list += vt::LabelFieldName(fields[i]);
    }
    return list;
}

// The label as a person reads it, a field a line; a note's further lines
// are indented under its first.
int PrintLabel(const std::string& run, const vt::RunLabel& label)
{
    std::string text = "Run: " + run + "\n";
    for (const auto& [name, value] :
         {std::pair{"Athlete", &label.athlete}, std::pair{"Event", &label.event}, std::pair{"Note", &label.note}}) {
        // The blank after the colon is added only when a value follows, so an empty field prints
        // as "Event:" with nothing trailing. A note of two lines, a and b, prints as "Note: a" and
        // then b after 2 blanks.
        text += std::string(name) + ":";
        if (!value->empty())
            text += " ";
        for (char c : *value)
            text += c == '\n' ? std::string("\n  ") : std::string(1, c);
        text += "\n";
    }
    std::string message;
    const auto write = [&text](std::FILE* out) { return std::fwrite(text.data(), 1, text.size(), out) == text.size(); };
    return WriteOutput(kStandard, write, message) ? 0 : Fail(message);
}

// label IN.VTD INDEX [--athlete A] [--event E] [--note N], in any order.
int LabelCommand(const std::vector<std::string>& args)
{
    std::vector<std::string> operands;
    // Each field is an optional with three meanings: unset leaves the stored text alone, empty
    // clears it, and text replaces it. Testing the optional, not the text, also catches a second
    // --note after an empty one.
    vt::LabelChange change;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        std::optional<std::string>* field = arg == "--athlete" ? &change.athlete
                                            : arg == "--event" ? &change.event
                                            : arg == "--note"  ? &change.note
                                                               : nullptr;
        if (field != nullptr) {
            if (*field)
                return Usage(arg + " given twice");
            // Any text is a value, one that starts with a dash too ("-5 s").
            if (i + 1 >= args.size())
                return Usage(arg + " needs a value");
            *field = args[++i];
        } else if (IsOption(arg)) {
            return Usage("unknown option '" + arg + "'");
        } else if (operands.size() == 2) {
            return Usage("unexpected argument '" + arg + "'");
        } else {
            operands.push_back(arg);
        }
    }
    if (operands.size() < 2)
        return Usage("label needs IN.VTD and INDEX");

    vt::RecordList records;
    std::size_t number = 0;
    int status = 0;
    const vt::TimingRecord* run = ChosenRecord(operands[0], operands[1], records, number, status);
    if (run == nullptr)
        return status;
    // The key is made from the run itself, not from the file name or the number, which is why the
    // label follows the run into other files. The name below serves messages only.
    const vt::RunKey key = vt::RunKey::Of(*run);
    const std::string name = vt::ListedRecordName(run->header, number) + " " + vt::DateText(run->header);
    std::string error;

    if (!change.athlete && !change.event && !change.note) {
        const std::unique_ptr<vt::LabelStore> store = OpenLabels(false, error);
        std::optional<vt::StoredLabel> found;
        // A null store with no error means that no database exists yet. Find is skipped then and
        // an empty label is printed, the same as for a run that has none.
        if (!error.empty() || (store != nullptr && !store->Find(key, found, error)))
            return Fail(error);
        return PrintLabel(name, found ? found->label : vt::RunLabel());
    }

    // Each text is checked before the database is opened: one refused
    // changes nothing, also of the fields given with it.
    std::vector<vt::LabelField> set, cleared;
    for (const auto& [field, text] : {std::pair{vt::LabelField::Athlete, &change.athlete},
                                      std::pair{vt::LabelField::Event, &change.event},
                                      std::pair{vt::LabelField::Note, &change.note}}) {
        if (!*text)
            continue;
        // Whether a field counts as set or cleared is decided by the cleaned text, and before it
        // is moved away. A note of blanks alone therefore clears the note; with an event of "400
        // m" beside it, the final message says event set, note cleared.
        std::string clean;
        if (!vt::CleanLabelText(field, **text, clean, error))
            return Fail(error + " The label of " + name + " is as it was.");
        (clean.empty() ? cleared : set).push_back(field);
        **text = std::move(clean);
    }
    const std::unique_ptr<vt::LabelStore> store = OpenLabels(true, error);
    // All fields go to the store in one call, so the command makes one change of the label and not
    // one for each option.
    if (store == nullptr || !store->Change(key, change, error))
        return Fail(error);
    std::string done;
    if (!set.empty())
        done = FieldList(set) + " set";
    if (!cleared.empty())
        done += (done.empty() ? "" : ", ") + FieldList(cleared) + " cleared";
    std::fprintf(stderr, "vtd: %s: %s\n", name.c_str(), done.c_str());
    return 0;
}

// labels export FILE.csv, labels import FILE.csv
int LabelsCommand(const std::vector<std::string>& args)
{
    if (args.size() < 2)
        return Usage("labels needs export or import, and FILE.csv");
    const std::string& action = args[1];
    // The action is checked before the file operand, so a mistyped action is named as such even
    // when FILE.csv is missing too.
    if (action != "export" && action != "import")
        return Usage((IsOption(action) ? "unknown option '" : "unknown labels command '") + action + "'");
    std::vector<std::string> operands;
    for (std::size_t i = 2; i < args.size(); ++i) {
        if (IsOption(args[i]))
            return Usage("unknown option '" + args[i] + "'");
        if (!operands.empty())
            return Usage("unexpected argument '" + args[i] + "'");
        operands.push_back(args[i]);
    }
    if (operands.empty())
        return Usage("labels " + action + " needs FILE.csv");
    const std::string& file = operands[0];
    std::string error;

    if (action == "export") {
        // No database yet holds no label: the file says so with its heading
        // alone, and no database is made for it.
        const std::unique_ptr<vt::LabelStore> store = OpenLabels(false, error);
        // Without a database CsvText is not called, and this heading is all that is written, with
        // a count of 0.
        std::string text = vt::kLabelCsvHeading;
        std::size_t count = 0;
        if (!error.empty() || (store != nullptr && !store->CsvText(text, count, error)))
            return Fail(error);
        const auto write = [&text](std::FILE* out) { return std::fwrite(text.data(), 1, text.size(), out) == text.size(); };
        if (!WriteOutput(file, write, error))
            return Fail(error);
        std::fprintf(stderr, "vtd: %s exported\n", Counted(count, "label").c_str());
        return 0;
    }
    const std::unique_ptr<vt::LabelStore> store = OpenLabels(true, error);
    vt::LabelStore::ImportCounts counts;
    if (store == nullptr || !store->ImportCsv(file, counts, error))
        return Fail(error);
    // Labels new here and labels replaced by a later change both count as imported: 1 added, 1
    // changed and 1 kept print as "2 labels imported, 1 kept newer".
    std::fprintf(stderr, "vtd: %s imported, %zu kept newer\n", Counted(counts.added + counts.changed, "label").c_str(),
                 counts.kept);
    return 0;
}

// Help is looked for among all the arguments before a command's own parser sees them, so `vtd
// chart --help` prints the help instead of complaining about missing operands. The four commands
// with parsers of their own leave next; the rest share the loop below.
int Run(const std::vector<std::string>& args)
{
    if (args.empty())
        return Usage("a command is needed");
    const std::string& command = args[0];
    if (IsHelp(command) || command == "help") {
        PrintHelp();
        return 0;
    }
    if (command == "--version") {
        std::fputs("vtd " VT_VERSION_TEXT "\n", stdout);
        return 0;
    }
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (IsHelp(args[i])) {
            PrintHelp();
            return 0;
        }
    }
    if (command == "download")
        return DownloadCommand(args);
    if (command == "library")
        return LibraryCommand(args);
    if (command == "label")
        return LabelCommand(args);
    if (command == "labels")
        return LabelsCommand(args);
    const Shape* shape = nullptr;
    for (const Shape& s : kShapes) {
        if (command == s.name)
            shape = &s;
    }
    if (shape == nullptr)
        return Usage((IsOption(command) ? "unknown option '" : "unknown command '") + command + "'");

    std::vector<std::string> operands, folders;
    const std::string* compare = nullptr;
    bool force = false, runs = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        // An option is recognised only together with its command, so `vtd csv --force` falls
        // through to the unknown option message.
        if ((command == "new" && args[i] == "--force") || (command == "csv" && args[i] == "--runs")) {
            bool& flag = command == "new" ? force : runs;
            if (flag)
                return Usage(args[i] + " given twice");
            flag = true;
        } else if (command == "chart" && args[i] == "--compare") {
            if (compare != nullptr)
                return Usage("--compare given twice");
            if (i + 1 >= args.size())
                return Usage("--compare needs a value");
            // Points at the argument instead of copying it; `args` outlives the call to Chart.
            // Null means that no comparison was asked for, which Chart relies on.
            compare = &args[++i];
        } else if (command == "new" && args[i] == "--folder") {
            if (i + 1 >= args.size() || args[i + 1].empty() || args[i + 1][0] == '-')
                return Usage("--folder needs a value");
            folders.push_back(args[++i]);
        } else if (IsOption(args[i])) {
            return Usage("unknown option '" + args[i] + "'");
        } else if (operands.size() == shape->operands) {
            return Usage("unexpected argument '" + args[i] + "'");
        } else {
            operands.push_back(args[i]);
        }
    }
    // For `new` the minimum is 3 - 1 = 2, for `chart` it stays 3. The commands below index
    // `operands` without a check of their own because of this test.
    if (operands.size() < shape->operands - (shape->optionalFolder ? 1 : 0))
        return Usage(command + " needs " + shape->needs);

    if (command == "report")
        return Report(operands[0], operands[1], vt::WriteTextReport);
    if (command == "csv")
        return Csv(operands[0], operands[1], runs);
    if (command == "stream")
        return Stream(operands[0], operands[1]);
    if (command == "chart")
        return Chart(operands[0], operands[1], operands[2], compare);
    // The folder between IN and OUT is one more --folder.
    if (operands.size() == 3)
        folders.insert(folders.begin(), operands[1]);
    // OUT is the last operand with or without a folder, hence back(). An empty folder list makes
    // New use the window's library folders.
    return New(operands[0], folders, operands.back(), force);
}

}  // namespace

// Reading the arguments stands inside the try as well, so that running out of memory there is
// reported in the same way. Only bad_alloc is caught; the status is then the 1 of any other
// failure.
int main(int argc, char** argv)
{
    // Whatever runs out of memory ends as a failure of its own, not as an
    // abort: the download saves what arrived before anything that could.
    try {
        return Run(Utf8Arguments(argc, argv));
    } catch (const std::bad_alloc&) {
        return Fail("Out of memory.");
    }
}
