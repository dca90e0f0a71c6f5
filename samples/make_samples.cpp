// Writes the sample record files and the timer stream under samples/ from
// made-up but realistic training sessions.
//   make_samples OUTDIR
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "data/FileSystem.h"
#include "data/RecordFile.h"
#include "device/DownloadStream.h"

namespace {

using vt::EntryKind;
using vt::LapEntry;
using vt::RecordHeader;
using vt::RecordList;

// Packs two decimal digits with the tens in the low four bits and the units in the high four, so
// 24 becomes 0x42. v must stay below 100.
std::uint8_t Pair(unsigned v) { return std::uint8_t((v / 10) | (v % 10) << 4); }

// Day and year are digit pairs, the month a plain number: 15/3/24 is stored as 0x51, 0x03, 0x42.
RecordHeader Header(EntryKind kind, unsigned day, unsigned month, unsigned year)
{
    return RecordHeader{{std::uint8_t(kind), Pair(day), std::uint8_t(month), Pair(year), 0, 0}};
}

// A time in hundredths of a second.
LapEntry Time(EntryKind kind, unsigned hundredths, unsigned lap = 0)
{
    // 7012 splits into 1 minute, 10 seconds and 12 hundredths, stored as 0x10, 0x01, 0x21. The
    // hours have only the high four bits of byte 0, beside the kind, and byte 4 holds the lap
    // unpacked, up to 255.
    const unsigned h = hundredths % 100, s = hundredths / 100 % 60, m = hundredths / 6000 % 60,
                   hours = hundredths / 360000;
    return LapEntry{{std::uint8_t(unsigned(kind) | hours << 4), Pair(m), Pair(s), Pair(h), std::uint8_t(lap), 0}};
}

// A speed in hundredths of km/h.
LapEntry Speed(EntryKind kind, unsigned value)
{
    // Seven digits, lowest first: 2054 sets d[0] to d[3] to 4, 5, 0, 2 and the rest to zero, so
    // bytes 2 and 3 become 0x02 and 0x45. An eighth digit would be lost.
    unsigned d[7];
    for (unsigned& digit : d) {
        digit = value % 10;
        value /= 10;
    }
    return LapEntry{{std::uint8_t(unsigned(kind) | d[6] << 4), std::uint8_t(d[5] | d[4] << 4),
                     std::uint8_t(d[3] | d[2] << 4), std::uint8_t(d[1] | d[0] << 4), 0, 0}};
}

// The 3.6 turns metres per second into km/h, one 100 undoes the hundredths of the time, and the
// other scales the result: 400 m in 7012 gives 2054. hundredths must not be zero.
unsigned KmhHundredths(unsigned metres, unsigned hundredths)
{
    return unsigned((metres * 3.6 * 100.0 * 100.0) / hundredths + 0.5);
}

struct Session {
    EntryKind kind;
    unsigned day, month, year;
    unsigned lapMetres;
    std::vector<unsigned> laps;  // lap times in hundredths
    bool splits, speeds;
};

// s.laps must not be empty, since the average divides by its size. The record comes first because
// AppendEntry takes no record to add to; each lap then gives its time, running split and speed in
// that order.
void AddSession(RecordList& records, const Session& s)
{
    records.AppendRecord().header = Header(s.kind, s.day, s.month, s.year);
    unsigned total = 0, fastest = ~0u;
    for (unsigned i = 0; i < s.laps.size(); ++i) {
        const unsigned lap = s.laps[i];
        total += lap;
        fastest = std::min(fastest, lap);
        records.AppendEntry(Time(EntryKind::LapTime, lap, i + 1));
        if (s.splits)
            records.AppendEntry(Time(EntryKind::SplitTime, total, i + 1));
        if (s.speeds)
            records.AppendEntry(Speed(EntryKind::LapSpeed, KmhHundredths(s.lapMetres, lap)));
    }
    // The timer computes its statistics itself; these are what it would send.
    const unsigned average = total / unsigned(s.laps.size());
    // The first track session adds up to 41222, or 6'52.22. Its average, 41222 / 6, is cut to
    // 6870, and the average speed is worked out from that cut value.
    records.AppendEntry(Time(EntryKind::StopTime, total));
    records.AppendEntry(Time(EntryKind::AverageTime, average));
    records.AppendEntry(Time(EntryKind::FastestTime, fastest));
    if (s.speeds) {
        records.AppendEntry(Speed(EntryKind::AverageSpeed, KmhHundredths(s.lapMetres, average)));
        records.AppendEntry(Speed(EntryKind::FastestSpeed, KmhHundredths(s.lapMetres, fastest)));
    }
}

bool Save(const std::string& path, const RecordList& records)
{
    std::string message;
    if (!vt::SaveRecordFile(path, records, message)) {
        std::fprintf(stderr, "make_samples: %s\n", message.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: make_samples OUTDIR\n", stderr);
        return 2;
    }
    const std::string dir = argv[1];

    // A track session: 400 m laps with splits and speeds.
    RecordList track;
    AddSession(track, {EntryKind::HeaderMCH, 15, 3, 24, 400,
                       {7012, 6893, 6954, 6871, 6790, 6702}, true, true});
    AddSession(track, {EntryKind::HeaderMSP, 15, 3, 24, 400,
                       {3105, 3088, 3120, 3047, 2996, 3010, 3034, 2989}, true, false});
    AddSession(track, {EntryKind::HeaderMCH, 16, 3, 24, 400,
                       {8120, 7985, 7890, 7902, 7811, 7798, 7765, 7702, 7688, 7650, 7633, 7501}, false, true});

    // Road intervals: 1 km repeats timed over an hour, so hours show.
    RecordList road;
    // These laps total 364725, or 1:00'47.25. Only the last split and the stop time pass the hour
    // at 360000, as the total before the last lap is 345075.
    AddSession(road, {EntryKind::HeaderMSP, 22, 3, 24, 1000,
                      {21050, 20880, 20790, 20912, 20655, 20512, 20498, 20301, 20265, 20190, 20077,
                       19988, 19902, 19870, 19795, 19702, 19688, 19650}, true, true});
    AddSession(road, {EntryKind::HeaderMCH, 5, 4, 24, 1000, {19850, 19702, 19640}, true, true});

    if (!Save(dir + "/Track-2024-03-15.VTD", track) || !Save(dir + "/Road-2024-03-22.VTD", road))
        return 1;

    // What a timer holding all five runs would send.
    RecordList all = track;
    for (const vt::TimingRecord& r : road.Records()) {
        all.AppendRecord().header = r.header;
        for (const LapEntry& e : r.entries)
            all.AppendEntry(e);
    }
    std::vector<std::string> warnings;
    const std::vector<std::uint8_t> stream = vt::EncodeStream(all, warnings);
    // A warning counts as a failure here, so timer.bin is not written from a stream the encoder
    // had something to say about.
    if (!warnings.empty()) {
        std::fprintf(stderr, "make_samples: %s\n", warnings.front().c_str());
        return 1;
    }
    vt::AtomicFileWriter writer;
    std::string reason;
    // The order matters: Commit is reached only once the file is open and fwrite has taken the
    // whole stream.
    if (!writer.Open(dir + "/timer.bin", reason) ||
        std::fwrite(stream.data(), 1, stream.size(), writer.Stream()) != stream.size() ||
        !writer.Commit(reason)) {
        std::fprintf(stderr, "make_samples: cannot write timer.bin: %s\n", reason.c_str());
        return 1;
    }
    return 0;
}
