#include "data/TextReport.h"

#include <cerrno>

#include "data/FileSystem.h"

namespace vt {

namespace {

constexpr const char* kColumnHeading = "    Lap#  \t Lap Time \t Split Time \t Speed\r\n";
constexpr std::size_t kField = 8;
constexpr std::size_t kFlushAt = 1 << 16;

void AppendRightAligned(std::string& out, const std::string& cell)
{
    if (cell.size() < kField)
        out.append(kField - cell.size(), ' ');
    out += cell;
}

// The row being collected while a record's entries are walked.
struct PendingRow {
    std::string number, lapTime, split, speed;

    void Write(std::string& out) const
    {
        AppendRightAligned(out, number);
        out += " \t ";
        out += lapTime;
        out += "\t ";
        out += split;
        out += " \t ";
        AppendRightAligned(out, speed);
        out += "\r\n";
    }
    void Clear()
    {
        number.clear();
        lapTime.clear();
        split.clear();
        speed.clear();
    }
};

void AppendStatistic(std::string& out, const char* label, const std::string& value, bool aligned)
{
    out += label;
    if (aligned)
        AppendRightAligned(out, value);
    else
        out += value;
    out += "\r\n";
}

// Appends one record's lines.
void AppendRecord(std::string& out, const TimingRecord& record, std::size_t number)
{
    AppendDateText(out, record.header);
    out += "\r\n";
    out += RecordName(record.header, number, 3);
    out += "\r\n";
    out += kColumnHeading;

    PendingRow row;
    std::string lastLap;
    std::string text;
    for (const LapEntry& e : record.entries) {
        text.clear();
        switch (Kind(e)) {
        case EntryKind::LapTime:
            if (!row.number.empty()) {
                row.Write(out);
                row.lapTime.clear();
                row.speed.clear();
            }
            lastLap.clear();
            AppendDecimal(lastLap, LapNumber(e));
            row.lapTime.clear();
            AppendTimeText(row.lapTime, e);
            row.number = lastLap;
            break;
        case EntryKind::SplitTime:
            lastLap.clear();
            AppendDecimal(lastLap, LapNumber(e));
            if (!row.number.empty() && row.number != lastLap) {
                row.Write(out);
                row.lapTime.clear();
                row.speed.clear();
                row.number = lastLap;
            }
            row.split.clear();
            AppendTimeText(row.split, e);
            break;
        case EntryKind::LapSpeed:
            if (row.split.empty())
                row.split.assign(10, ' ');
            row.speed.clear();
            AppendSpeedText(row.speed, e);
            row.Write(out);
            row.Clear();
            break;
        case EntryKind::StopTime:
        case EntryKind::AverageTime:
        case EntryKind::FastestTime:
        case EntryKind::AverageSpeed:
        case EntryKind::FastestSpeed:
            if (!row.number.empty()) {
                row.Write(out);
                row.Clear();
            }
            switch (Kind(e)) {
            case EntryKind::StopTime:
                AppendTimeText(text, e);
                AppendStatistic(out, "Stop time     \t ", text, false);
                break;
            case EntryKind::AverageTime:
                AppendTimeText(text, e);
                AppendStatistic(out, "Average time  \t ", text, false);
                break;
            case EntryKind::FastestTime:
                AppendTimeText(text, e);
                AppendStatistic(out, "Fastest time  \t ", text, true);
                break;
            case EntryKind::AverageSpeed:
                AppendSpeedText(text, e);
                AppendStatistic(out, "Average speed \t ", text, true);
                break;
            default:
                AppendSpeedText(text, e);
                AppendStatistic(out, "Fastest speed \t ", text, true);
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
    if (!row.number.empty())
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
