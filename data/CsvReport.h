// The CSV exports of all records, for spreadsheets: one kind of thing per
// file, so that a column sums to what its heading says. The laps file
// (File > Export > CSV..., `vtd csv`) has a line for each row of the text
// report; the runs file (File > Export > Runs CSV..., `vtd csv --runs`) a
// line for each run with its statistics. Times in seconds, RFC 4180, UTF-8,
// CR LF. Each line carries its run's athlete and event, so that a
// spreadsheet can filter and total by them; the runs file also the note,
// last, where a long text of several lines hides no number.
#pragma once

#include <array>
#include <cstdio>
#include <iterator>
#include <string>
#include <string_view>

#include "data/LabelTable.h"
#include "data/RecordList.h"
#include "data/RunLabel.h"

namespace vt {

inline constexpr char kCsvHeading[] = "Record,Date,Day,Athlete,Event,Lap,Lap Time,Split Time,Speed\r\n";
inline constexpr char kRunsCsvHeading[] =
    "Record,Date,Day,Athlete,Event,Laps,Stop Time,Average Time,Fastest Time,Average Speed,Fastest Speed,Note\r\n";

// Appends one field, quoted (with its quotes doubled) only when it holds a
// comma, a quote or a line end.
void AppendCsvField(std::string& out, std::string_view field);

// A time entry in seconds with two decimals ("70.12"); digits of 10 to 15
// count at face value, as the time's text shows them.
char* WriteSeconds(char* out, const LapEntry& e);

// A value as a spreadsheet takes it: a time in seconds, a speed with two
// decimals, nothing for a speed the timer did not know.
char* WriteNumber(char* out, const LapEntry& e);

// The laps file's bytes, its heading line included, each run's label as
// `labels` finds it (empty cells where it finds none).
void AppendCsvReport(std::string& out, const RecordList& records, const RunLabelLookup& labels = {});
bool WriteCsvReport(std::FILE* file, const RecordList& records, const RunLabelLookup& labels);
// Replaces `path` only by a complete file; on failure `message` names the
// file and the reason.
bool ExportCsv(const std::string& path, const RecordList& records, const RunLabelLookup& labels,
               std::string& message);

// The statistics of the runs file's columns, in their order; each column
// holds the last entry of its kind in the run.
inline constexpr EntryKind kRunsCsvStatistics[] = {EntryKind::StopTime, EntryKind::AverageTime,
                                                   EntryKind::FastestTime, EntryKind::AverageSpeed,
                                                   EntryKind::FastestSpeed};
using RunsCsvStatistics = std::array<const LapEntry*, std::size(kRunsCsvStatistics)>;

// One run's cells of the runs file, without the line's end: its name (as
// number `number`), its dates, its athlete and event, its lap count, its
// statistics (null where it has none) and its note. Every writer of runs
// files writes its lines with this, so that their cells are the same (one
// that adds a column adds it after these); false, writing nothing, when the
// name and dates cannot fit a line (they always do).
bool AppendRunsCsvCells(std::string& out, const RecordHeader& header, std::size_t number, std::size_t laps,
                        const RunsCsvStatistics& statistics, const RunLabel& label = {});

// The runs file, likewise.
void AppendRunsCsv(std::string& out, const RecordList& records, const RunLabelLookup& labels = {});
bool WriteRunsCsv(std::FILE* file, const RecordList& records, const RunLabelLookup& labels);
bool ExportRunsCsv(const std::string& path, const RecordList& records, const RunLabelLookup& labels,
                   std::string& message);

}  // namespace vt
