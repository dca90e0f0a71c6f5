#include "data/CsvReport.h"

#include <cstring>

#include "data/FileSystem.h"
#include "data/RecordRows.h"
#include "data/TextReport.h"

namespace vt {

namespace {

// Each line is written into a buffer and appended whole: appending cell by
// cell costs the export more than writing the cells.
// A record's name ("MCH-" and up to 20 digits) and its dates (up to 10
// characters each) never need quotes, so they stay well within this.
constexpr std::size_t kMaxNameAndDates = 64;
// What leads each of a record's lines, its athlete and event included: in
// the line's buffer when it fits, which it does unless the labels are long.
constexpr std::size_t kMaxPrefix = 256;
// The numbers of a line: a run's lap count and five values at most.
constexpr std::size_t kMaxCells = 6 * kMaxTextSize + 8;

char* Copy(char* out, std::string_view text)
{
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

RunLabel LabelOf(const RunLabelLookup& labels, const TimingRecord& record)
{
    return labels ? labels(record) : RunLabel();
}

// "MCH-001,15/3/24,2024-03-15,Anna K.,400 m," for every line of a record;
// false when its name and dates could not fit (they always do).
bool RecordPrefix(std::string& prefix, const RecordHeader& header, std::size_t number, const RunLabel& label)
{
    AppendCsvField(prefix, ListedRecordName(header, number));
    prefix += ',';
    AppendCsvField(prefix, DateText(header));
    prefix += ',';
    prefix += IsoDateText(header);
    prefix += ',';
    if (prefix.size() > kMaxNameAndDates)
        return false;
    AppendCsvField(prefix, label.athlete);
    prefix += ',';
    AppendCsvField(prefix, label.event);
    prefix += ',';
    return true;
}

char* WriteCell(char* out, const RowCell& cell)
{
    switch (cell.shows) {
    case RowCell::Shows::Value:
        return WriteNumber(out, cell.entry);
    case RowCell::Shows::LapNumber:
        return WriteDecimal(out, LapNumber(cell.entry));
    default:
        return out;
    }
}

void AppendRow(std::string& out, std::string_view prefix, const RowCells& row)
{
    char line[kMaxPrefix + kMaxCells];
    char* p = line;
    if (prefix.size() <= kMaxPrefix)
        p = Copy(p, prefix);
    else
        out += prefix;
    p = WriteCell(p, CellOf(row, RowColumn::Number));
    for (RowColumn column : {RowColumn::LapTime, RowColumn::SplitTime, RowColumn::Speed}) {
        *p++ = ',';
        p = WriteCell(p, CellOf(row, column));
    }
    out.append(line, Copy(p, "\r\n"));
}

// The rows of one record, each led by its name, its two dates and its
// label; the statistics go to the runs file.
void AppendRecord(std::string& out, const TimingRecord& record, std::size_t number, const RunLabel& label)
{
    if (record.entries.empty())
        return;
    std::string prefix;
    if (!RecordPrefix(prefix, record.header, number, label))
        return;
    RecordRows rows(RowConsumer::TextReport);
    for (const LapEntry& e : record.entries) {
        const RowStep step = rows.Add(e);
        if (step.ended)
            AppendRow(out, prefix, rows.EndedRow());
        if (step.completes)
            AppendRow(out, prefix, rows.Row());
    }
    if (rows.Finish())
        AppendRow(out, prefix, rows.Row());
}

// One line for a run: its laps counted, then each statistic the run holds
// (the last of its kind, as the window shows it), empty where it has none.
void AppendRun(std::string& out, const TimingRecord& record, std::size_t number, const RunLabel& label)
{
    RunsCsvStatistics last = {};
    unsigned laps = 0;
    for (const LapEntry& e : record.entries) {
        laps += Kind(e) == EntryKind::LapTime ? 1 : 0;
        for (std::size_t c = 0; c < std::size(kRunsCsvStatistics); ++c) {
            if (Kind(e) == kRunsCsvStatistics[c])
                last[c] = &e;
        }
    }
    if (AppendRunsCsvCells(out, record.header, number, laps, last, label))
        out += "\r\n";
}

// Each record's lines with the label `labels` finds for it.
AppendRecordText Labelled(void (*append)(std::string&, const TimingRecord&, std::size_t, const RunLabel&),
                          const RunLabelLookup& labels)
{
    return [append, &labels](std::string& out, const TimingRecord& record, std::size_t number) {
        append(out, record, number, LabelOf(labels, record));
    };
}

}  // namespace

void AppendCsvField(std::string& out, std::string_view field)
{
    if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
        out += field;
        return;
    }
    out += '"';
    for (char c : field) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

char* WriteNumber(char* out, const LapEntry& e)
{
    if (!IsSpeed(Kind(e)))
        return WriteSeconds(out, e);
    char* const end = WriteSpeedText(out, e);
    return out[0] == '-' ? out : end;
}

char* WriteSeconds(char* out, const LapEntry& e)
{
    const std::uint64_t hundredths = TimeHundredths(e);
    out = WriteDecimal(out, unsigned(hundredths / 100));
    *out++ = '.';
    *out++ = char('0' + hundredths % 100 / 10);
    *out++ = char('0' + hundredths % 10);
    return out;
}

void AppendCsvReport(std::string& out, const RecordList& records, const RunLabelLookup& labels)
{
    out += kCsvHeading;
    for (std::size_t i = 0; i < records.Count(); ++i)
        AppendRecord(out, records.At(i), i + 1, LabelOf(labels, records.At(i)));
}

bool WriteCsvReport(std::FILE* file, const RecordList& records, const RunLabelLookup& labels)
{
    return WriteRecordsInPieces(file, records, kCsvHeading, Labelled(AppendRecord, labels));
}

bool ExportCsv(const std::string& path, const RecordList& records, const RunLabelLookup& labels,
               std::string& message)
{
    return WriteFileWhole(
        path, [&](std::FILE* file) { return WriteCsvReport(file, records, labels); }, message);
}

bool AppendRunsCsvCells(std::string& out, const RecordHeader& header, std::size_t number, std::size_t laps,
                        const RunsCsvStatistics& statistics, const RunLabel& label)
{
    std::string prefix;
    if (!RecordPrefix(prefix, header, number, label))
        return false;
    char line[kMaxCells];
    char* p = WriteDecimal(line, unsigned(laps));
    for (const LapEntry* e : statistics) {
        *p++ = ',';
        if (e != nullptr)
            p = WriteNumber(p, *e);
    }
    *p++ = ',';
    out += prefix;
    out.append(line, p);
    AppendCsvField(out, label.note);
    return true;
}

void AppendRunsCsv(std::string& out, const RecordList& records, const RunLabelLookup& labels)
{
    out += kRunsCsvHeading;
    for (std::size_t i = 0; i < records.Count(); ++i)
        AppendRun(out, records.At(i), i + 1, LabelOf(labels, records.At(i)));
}

bool WriteRunsCsv(std::FILE* file, const RecordList& records, const RunLabelLookup& labels)
{
    return WriteRecordsInPieces(file, records, kRunsCsvHeading, Labelled(AppendRun, labels));
}

bool ExportRunsCsv(const std::string& path, const RecordList& records, const RunLabelLookup& labels,
                   std::string& message)
{
    return WriteFileWhole(
        path, [&](std::FILE* file) { return WriteRunsCsv(file, records, labels); }, message);
}

}  // namespace vt
