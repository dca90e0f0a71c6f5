// The CSV export of all records (File > Export > CSV...): the text report's
// table as numbers a spreadsheet can compute with, one line for each row
// and each statistics line, under a line naming the columns.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "data/RecordList.h"

namespace vt {

inline constexpr char kCsvHeading[] = "Record,Date,Lap,Lap Time,Split Time,Speed\r\n";

// Appends one field, quoted (with its quotes doubled) only when it holds a
// comma, a quote or a line end.
void AppendCsvField(std::string& out, std::string_view field);

// A time entry in seconds with two decimals ("70.12"); digits of 10 to 15
// count at face value, as the time's text shows them.
char* WriteSeconds(char* out, const LapEntry& e);

// Appends the file's bytes (UTF-8, CR LF), its heading line included.
void AppendCsvReport(std::string& out, const RecordList& records);

// Writes the file to a stream in pieces; false when a write fails.
bool WriteCsvReport(std::FILE* file, const RecordList& records);

// Writes the file to `path`, replacing it only by a complete one; on
// failure `message` names the file and the reason.
bool ExportCsv(const std::string& path, const RecordList& records, std::string& message);

}  // namespace vt
