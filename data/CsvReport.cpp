#include "data/CsvReport.h"

#include <cstring>

#include "data/FileSystem.h"
#include "data/RecordRows.h"
#include "data/TextReport.h"

namespace vt {

namespace {

// Each line is written into a buffer and appended whole: appending cell by
// cell costs the export more than writing the cells.
// A record's name ("MCH-" and up to 20 digits) and date (up to 10
// characters) never need quotes, so its prefix stays well within this.
constexpr std::size_t kMaxPrefix = 64;
constexpr std::size_t kMaxLine = kMaxPrefix + 4 * kMaxTextSize + 8;

// A value cell as a number: seconds for a time, the speed as the report
// prints it, and nothing where the report shows the speed as unknown.
char* WriteNumber(char* out, const LapEntry& e)
{
    if (!IsSpeed(Kind(e)))
        return WriteSeconds(out, e);
    char* const end = WriteSpeedText(out, e);
    return out[0] == '-' ? out : end;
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

char* Copy(char* out, std::string_view text)
{
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

void AppendRow(std::string& out, std::string_view prefix, const RowCells& row)
{
    char line[kMaxLine];
    char* p = WriteCell(Copy(line, prefix), CellOf(row, RowColumn::Number));
    for (RowColumn column : {RowColumn::LapTime, RowColumn::SplitTime, RowColumn::Speed}) {
        *p++ = ',';
        p = WriteCell(p, CellOf(row, column));
    }
    out.append(line, Copy(p, "\r\n"));
}

// A statistic's label goes in the lap column, its value in the lap time's
// column or the speed's. Labels need no quotes.
void AppendStatistic(std::string& out, std::string_view prefix, const LapEntry& e)
{
    const bool speed = IsSpeed(Kind(e));
    char line[kMaxLine];
    char* p = Copy(Copy(line, prefix), StatisticLabel(Kind(e)));
    p = WriteNumber(Copy(p, speed ? ",,," : ","), e);
    out.append(line, Copy(p, speed ? "\r\n" : ",,\r\n"));
}

// The report's rows of one record, each led by its name and date.
void AppendRecord(std::string& out, const TimingRecord& record, std::size_t number)
{
    if (record.entries.empty())
        return;
    std::string prefix;
    AppendCsvField(prefix, RecordName(record.header, number, 3));
    prefix += ',';
    AppendCsvField(prefix, DateText(record.header));
    prefix += ',';
    if (prefix.size() > kMaxPrefix)
        return;  // cannot happen; the lines' buffers rely on it

    RecordRows rows(RowConsumer::TextReport);
    for (const LapEntry& e : record.entries) {
        const RowStep step = rows.Add(e);
        if (step.ended)
            AppendRow(out, prefix, rows.EndedRow());
        if (step.action == RowStep::Action::Statistic)
            AppendStatistic(out, prefix, e);
        if (step.completes)
            AppendRow(out, prefix, rows.Row());
    }
    if (rows.Finish())
        AppendRow(out, prefix, rows.Row());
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

char* WriteSeconds(char* out, const LapEntry& e)
{
    const std::uint64_t hundredths = TimeHundredths(e);
    out = WriteDecimal(out, unsigned(hundredths / 100));
    *out++ = '.';
    *out++ = char('0' + hundredths % 100 / 10);
    *out++ = char('0' + hundredths % 10);
    return out;
}

void AppendCsvReport(std::string& out, const RecordList& records)
{
    out += kCsvHeading;
    for (std::size_t i = 0; i < records.Count(); ++i)
        AppendRecord(out, records.At(i), i + 1);
}

bool WriteCsvReport(std::FILE* file, const RecordList& records)
{
    return WriteRecordsInPieces(file, records, kCsvHeading, AppendRecord);
}

bool ExportCsv(const std::string& path, const RecordList& records, std::string& message)
{
    return WriteFileWhole(
        path, [&records](std::FILE* file) { return WriteCsvReport(file, records); }, message);
}

}  // namespace vt
