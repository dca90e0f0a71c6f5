// The tab-separated text report of all records (File > Export > Text).
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "data/RecordList.h"

namespace vt {

// Appends the report's bytes (UTF-8, CR LF) for these records.
void AppendTextReport(std::string& out, const RecordList& records);

// Writes the report to a stream in pieces; false when a write fails.
bool WriteTextReport(std::FILE* file, const RecordList& records);

// Writes `lead`, then what `append` appends for each record (numbered from
// 1), to a stream in pieces of about a megabyte; false when a write fails.
using AppendRecordText = std::function<void(std::string& out, const TimingRecord& record, std::size_t number)>;
bool WriteRecordsInPieces(std::FILE* file, const RecordList& records, std::string_view lead,
                          const AppendRecordText& append);

// Writes the report to `path`, replacing it only by a complete report.
// On failure `message` names the file and the reason, and an existing file
// is left as it was.
bool ExportText(const std::string& path, const RecordList& records, std::string& message);

// The report name proposed for a document path: the path without the
// extension of its last element, plus `extension` (".TXT", ".csv").
std::string ProposedReportName(const std::string& documentPath, const char* extension);

}  // namespace vt
