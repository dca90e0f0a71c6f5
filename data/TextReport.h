// The tab-separated text report of all records (File > Export > Text).
#pragma once

#include <cstdio>
#include <string>

#include "data/RecordList.h"

namespace vt {

// Appends the report's bytes (UTF-8, CR LF) for these records.
void AppendTextReport(std::string& out, const RecordList& records);

// Writes the report to a stream in pieces; false when a write fails.
bool WriteTextReport(std::FILE* file, const RecordList& records);

// Writes the report to `path`, replacing it only by a complete report.
// On failure `message` names the file and the reason, and an existing file
// is left as it was.
bool ExportText(const std::string& path, const RecordList& records, std::string& message);

// The report name proposed for a document path: the path without the
// extension of its last element, plus ".TXT".
std::string ProposedReportName(const std::string& documentPath);

}  // namespace vt
