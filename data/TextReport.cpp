#include "data/TextReport.h"

#include <cstring>

#include "data/FileSystem.h"
#include "data/RecordRows.h"

namespace vt {

namespace {

constexpr const char kColumnHeading[] = "    Lap#  \t Lap Time \t Split Time \t Speed\r\n";
constexpr std::size_t kField = 8;
constexpr std::size_t kFlushAt = 1 << 20;

// A record's lines are written into this buffer and appended in pieces of
// many lines: appending each line as soon as it is written reads bytes that
// are still on their way to memory, which costs more than writing them.
class LineBuffer {
public:
    static constexpr std::size_t kMaxLine = 4 * kMaxTextSize + 32;

    explicit LineBuffer(std::string& out) : m_out(out) {}
    LineBuffer(const LineBuffer&) = delete;
    LineBuffer& operator=(const LineBuffer&) = delete;

    // Room for one line of at most kMaxLine characters; End says where it ended.
    char* Line()
    {
        if (sizeof m_text - m_used < kMaxLine)
            Flush();
        return m_text + m_used;
    }
    void End(const char* end) { m_used = std::size_t(end - m_text); }
    void Flush()
    {
        m_out.append(m_text, m_used);
        m_used = 0;
    }

private:
    std::string& m_out;
    std::size_t m_used = 0;
    char m_text[4096];
};

char* Copy(char* out, const char* text, std::size_t size)
{
    std::memcpy(out, text, size);
    return out + size;
}

// Right-aligns what `end` ends in a field of kField characters starting at
// `out`, moving the text in place.
char* RightAlign(char* out, char* end)
{
    const std::size_t size = std::size_t(end - out);
    if (size >= kField)
        return end;
    const std::size_t pad = kField - size;
    for (std::size_t i = size; i-- > 0;)
        out[i + pad] = out[i];
    std::memset(out, ' ', pad);
    return out + kField;
}

char* WriteCell(char* out, const RowCells& row, RowColumn column) { return WriteCellText(out, CellOf(row, column)); }

// A speed with no split has ten blanks in the split column.
void WriteRow(LineBuffer& lines, const RowCells& row)
{
    char* const line = lines.Line();
    char* p = RightAlign(line, WriteCell(line, row, RowColumn::Number));
    p = Copy(p, " \t ", 3);
    p = WriteCell(p, row, RowColumn::LapTime);
    p = Copy(p, "\t ", 2);
    if (CellOf(row, RowColumn::SplitTime).Empty() && !CellOf(row, RowColumn::Speed).Empty()) {
        std::memset(p, ' ', 10);
        p += 10;
    } else {
        p = WriteCell(p, row, RowColumn::SplitTime);
    }
    p = Copy(p, " \t ", 3);
    p = RightAlign(p, WriteCell(p, row, RowColumn::Speed));
    lines.End(Copy(p, "\r\n", 2));
}

// Labels are padded to one width; the times' values follow them as they
// are, the rest right-aligned.
void WriteStatistic(LineBuffer& lines, const LapEntry& e)
{
    constexpr std::size_t kLabelWidth = 14;
    const EntryKind kind = Kind(e);
    const std::string_view label = StatisticLabel(kind);
    char* p = Copy(lines.Line(), label.data(), label.size());
    std::memset(p, ' ', kLabelWidth - label.size());
    p = Copy(p + (kLabelWidth - label.size()), "\t ", 2);
    char* const end = WriteCellText(p, {RowCell::Shows::Value, e});
    const bool aligned = kind != EntryKind::StopTime && kind != EntryKind::AverageTime;
    lines.End(Copy(aligned ? RightAlign(p, end) : end, "\r\n", 2));
}

// Appends one record's lines.
void AppendRecord(std::string& out, const TimingRecord& record, std::size_t number)
{
    AppendDateText(out, record.header);
    out += "\r\n";
    out += ListedRecordName(record.header, number);
    out += "\r\n";
    out.append(kColumnHeading, sizeof kColumnHeading - 1);

    LineBuffer lines(out);
    RecordRows rows(RowConsumer::TextReport);
    for (const LapEntry& e : record.entries) {
        const RowStep step = rows.Add(e);
        if (step.ended)
            WriteRow(lines, rows.EndedRow());
        if (step.action == RowStep::Action::Statistic)
            WriteStatistic(lines, e);
        if (step.completes)
            WriteRow(lines, rows.Row());
    }
    // A row still open at the end of the record belongs to it, so that it
    // neither drifts into the next record nor is lost after the last one.
    if (rows.Finish())
        WriteRow(lines, rows.Row());
    lines.End(Copy(lines.Line(), "\r\n", 2));
    lines.Flush();
}

}  // namespace

void AppendTextReport(std::string& out, const RecordList& records)
{
    for (std::size_t i = 0; i < records.Count(); ++i)
        AppendRecord(out, records.At(i), i + 1);
}

bool WriteRecordsInPieces(std::FILE* file, const RecordList& records, std::string_view lead,
                          const AppendRecordText& append)
{
    std::string chunk(lead);
    chunk.reserve(kFlushAt * 2);
    for (std::size_t i = 0; i < records.Count(); ++i) {
        append(chunk, records.At(i), i + 1);
        if (chunk.size() >= kFlushAt) {
            if (std::fwrite(chunk.data(), 1, chunk.size(), file) != chunk.size())
                return false;
            chunk.clear();
        }
    }
    return chunk.empty() || std::fwrite(chunk.data(), 1, chunk.size(), file) == chunk.size();
}

bool WriteTextReport(std::FILE* file, const RecordList& records)
{
    return WriteRecordsInPieces(file, records, {}, AppendRecord);
}

bool ExportText(const std::string& path, const RecordList& records, std::string& message)
{
    return WriteFileWhole(
        path, [&records](std::FILE* file) { return WriteTextReport(file, records); }, message);
}

std::string ProposedReportName(const std::string& documentPath, const char* extension)
{
    const auto dot = documentPath.find_last_of('.');
    const auto sep = documentPath.find_last_of("\\/");
    if (dot != std::string::npos && (sep == std::string::npos || dot > sep))
        return documentPath.substr(0, dot) + extension;
    return documentPath + extension;
}

}  // namespace vt
