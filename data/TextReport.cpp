#include "data/TextReport.h"

#include <cerrno>
#include <cstring>

#include "data/FileSystem.h"

namespace vt {

namespace {

constexpr const char kColumnHeading[] = "    Lap#  \t Lap Time \t Split Time \t Speed\r\n";
constexpr std::size_t kField = 8;
constexpr std::size_t kFlushAt = 1 << 20;

// One cell of the pending row; every text form fits kMaxTextSize.
struct Cell {
    char text[kMaxTextSize];
    std::size_t size = 0;

    bool Empty() const { return size == 0; }
    void Clear() { size = 0; }
    void Set(char* (*write)(char*, const LapEntry&), const LapEntry& e) { size = std::size_t(write(text, e) - text); }
    void SetNumber(unsigned n) { size = std::size_t(WriteDecimal(text, n) - text); }
    void SetBlanks(std::size_t n)
    {
        std::memset(text, ' ', n);
        size = n;
    }
    bool operator==(const Cell& other) const { return size == other.size && std::memcmp(text, other.text, size) == 0; }
};

void AppendRightAligned(std::string& out, const char* text, std::size_t size)
{
    if (size < kField)
        out.append(kField - size, ' ');
    out.append(text, size);
}

void Append(std::string& out, const Cell& cell) { out.append(cell.text, cell.size); }

// The row being collected while a record's entries are walked.
struct PendingRow {
    Cell number, lapTime, split, speed;

    void Write(std::string& out) const
    {
        AppendRightAligned(out, number.text, number.size);
        out += " \t ";
        Append(out, lapTime);
        out += "\t ";
        Append(out, split);
        out += " \t ";
        AppendRightAligned(out, speed.text, speed.size);
        out += "\r\n";
    }
    void Clear()
    {
        number.Clear();
        lapTime.Clear();
        split.Clear();
        speed.Clear();
    }
};

void AppendStatistic(std::string& out, const char* label, char* (*write)(char*, const LapEntry&),
                     const LapEntry& e, bool aligned)
{
    char text[kMaxTextSize];
    const std::size_t size = std::size_t(write(text, e) - text);
    out += label;
    if (aligned)
        AppendRightAligned(out, text, size);
    else
        out.append(text, size);
    out += "\r\n";
}

// Appends one record's lines.
void AppendRecord(std::string& out, const TimingRecord& record, std::size_t number)
{
    AppendDateText(out, record.header);
    out += "\r\n";
    out += RecordName(record.header, number, 3);
    out += "\r\n";
    out.append(kColumnHeading, sizeof kColumnHeading - 1);

    PendingRow row;
    Cell lastLap;
    for (const LapEntry& e : record.entries) {
        switch (Kind(e)) {
        case EntryKind::LapTime:
            if (!row.number.Empty()) {
                row.Write(out);
                row.lapTime.Clear();
                row.speed.Clear();
            }
            lastLap.SetNumber(LapNumber(e));
            row.lapTime.Set(WriteTimeText, e);
            row.number = lastLap;
            break;
        case EntryKind::SplitTime:
            lastLap.SetNumber(LapNumber(e));
            if (!row.number.Empty() && !(row.number == lastLap)) {
                row.Write(out);
                row.lapTime.Clear();
                row.speed.Clear();
                row.number = lastLap;
            }
            row.split.Set(WriteTimeText, e);
            break;
        case EntryKind::LapSpeed:
            if (row.split.Empty())
                row.split.SetBlanks(10);
            row.speed.Set(WriteSpeedText, e);
            row.Write(out);
            row.Clear();
            break;
        case EntryKind::StopTime:
        case EntryKind::AverageTime:
        case EntryKind::FastestTime:
        case EntryKind::AverageSpeed:
        case EntryKind::FastestSpeed:
            if (!row.number.Empty()) {
                row.Write(out);
                row.Clear();
            }
            switch (Kind(e)) {
            case EntryKind::StopTime:
                AppendStatistic(out, "Stop time     \t ", WriteTimeText, e, false);
                break;
            case EntryKind::AverageTime:
                AppendStatistic(out, "Average time  \t ", WriteTimeText, e, false);
                break;
            case EntryKind::FastestTime:
                AppendStatistic(out, "Fastest time  \t ", WriteTimeText, e, true);
                break;
            case EntryKind::AverageSpeed:
                AppendStatistic(out, "Average speed \t ", WriteSpeedText, e, true);
                break;
            default:
                AppendStatistic(out, "Fastest speed \t ", WriteSpeedText, e, true);
                break;
            }
            break;
        default:
            break;  // header kinds and invalid codes have no line
        }
    }
    // A row still pending at the end of the record belongs to it: write it
    // here, as a statistics entry would, so it neither drifts into the next
    // record nor is lost after the last one.
    if (!row.number.Empty())
        row.Write(out);
    out += "\r\n";
}

}  // namespace

void AppendTextReport(std::string& out, const RecordList& records)
{
    for (std::size_t i = 0; i < records.Count(); ++i)
        AppendRecord(out, records.At(i), i + 1);
}

bool WriteTextReport(std::FILE* file, const RecordList& records)
{
    std::string chunk;
    chunk.reserve(kFlushAt * 2);
    for (std::size_t i = 0; i < records.Count(); ++i) {
        AppendRecord(chunk, records.At(i), i + 1);
        if (chunk.size() >= kFlushAt) {
            if (std::fwrite(chunk.data(), 1, chunk.size(), file) != chunk.size())
                return false;
            chunk.clear();
        }
    }
    return chunk.empty() || std::fwrite(chunk.data(), 1, chunk.size(), file) == chunk.size();
}

bool ExportText(const std::string& path, const RecordList& records, std::string& message)
{
    AtomicFileWriter writer;
    std::string reason;
    if (!writer.Open(path, reason)) {
        message = "Cannot open \"" + path + "\" for writing: " + reason + ".";
        return false;
    }
    if (!WriteTextReport(writer.Stream(), records)) {
        message = "Cannot write \"" + path + "\": " + ErrnoText(errno) + ".";
        return false;
    }
    if (!writer.Commit(reason)) {
        message = "Cannot write \"" + path + "\": " + reason + ".";
        return false;
    }
    return true;
}

std::string ProposedReportName(const std::string& documentPath)
{
    const auto dot = documentPath.find_last_of('.');
    const auto sep = documentPath.find_last_of("\\/");
    if (dot != std::string::npos && (sep == std::string::npos || dot > sep))
        return documentPath.substr(0, dot) + ".TXT";
    return documentPath + ".TXT";
}

}  // namespace vt
