#include "data/CsvReport.h"

#include "data/FileSystem.h"
#include "data/RecordRows.h"
#include "data/TextReport.h"

namespace vt {

namespace {

// A value cell as a number: seconds for a time, the speed as the report
// prints it, and nothing where the report shows the speed as unknown.
void AppendNumber(std::string& out, const LapEntry& e)
{
    char text[kMaxTextSize];
    if (!IsSpeed(Kind(e))) {
        out.append(text, WriteSeconds(text, e));
        return;
    }
    char* const end = WriteSpeedText(text, e);
    if (text[0] != '-')
        out.append(text, end);
}

void AppendCell(std::string& out, const RowCell& cell)
{
    switch (cell.shows) {
    case RowCell::Shows::Value:
        AppendNumber(out, cell.entry);
        break;
    case RowCell::Shows::LapNumber:
        AppendDecimal(out, LapNumber(cell.entry));
        break;
    default:
        break;
    }
}

void AppendRow(std::string& out, const std::string& prefix, const RowCells& row)
{
    out += prefix;
    AppendCell(out, CellOf(row, RowColumn::Number));
    for (RowColumn column : {RowColumn::LapTime, RowColumn::SplitTime, RowColumn::Speed}) {
        out += ',';
        AppendCell(out, CellOf(row, column));
    }
    out += "\r\n";
}

// A statistic's label goes in the lap column, its value in the lap time's
// column or the speed's.
void AppendStatistic(std::string& out, const std::string& prefix, const LapEntry& e)
{
    out += prefix;
    AppendCsvField(out, StatisticLabel(Kind(e)));
    out += IsSpeed(Kind(e)) ? ",,," : ",";
    AppendNumber(out, e);
    out += IsSpeed(Kind(e)) ? "\r\n" : ",,\r\n";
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
    const unsigned hundredths =
        (((e.bytes[0] >> 4) * 60u + DigitPair(e.bytes[1])) * 60u + DigitPair(e.bytes[2])) * 100u + DigitPair(e.bytes[3]);
    out = WriteDecimal(out, hundredths / 100);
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
