// The runs of the library benchmarks: a season of sessions, the same in the
// model's benchmark and the Library window's, so that their figures are of
// one library.
#pragma once

#include <cstdint>

#include "TestSupport.h"
#include "data/RecordList.h"
#include "data/TimingRecord.h"

namespace vt {

inline std::uint8_t SeasonDigits(unsigned v) { return std::uint8_t(v / 10 | (v % 10) << 4); }

// Run r of a season of sessions: dates over two years, a few to twenty laps
// each with its split and speed, and the timer's statistics on all but one
// run in ten. MCH and MSP alternate, so that "M" matches every row and "MC"
// half of them. Runs below r = 10,080,000 differ from one another (the
// least common period of what is drawn from r): a run past the library's is
// new to it.
inline TimingRecord SeasonRun(int r)
{
    const auto u = unsigned(r);
    TimingRecord run;
    run.header = test::Header(r % 2 ? 0x09 : 0x00, SeasonDigits(1 + u % 28), std::uint8_t(1 + u / 28 % 12),
                              SeasonDigits(23 + u / 336 % 2), std::uint8_t(u));
    RecordList one;
    one.AppendRecord() = run;
    const unsigned laps = 3 + u % 18;
    for (unsigned lap = 1; lap <= laps; ++lap) {
        one.AppendEntry(test::Time(EntryKind::LapTime, lap, 0, 1, (u + lap) % 60, (u * 7 + lap) % 100));
        one.AppendEntry(test::Time(EntryKind::SplitTime, lap, 0, lap, u % 60, lap % 100));
        one.AppendEntry(test::Speed(EntryKind::LapSpeed, 2000 + (u * 13 + lap) % 3000));
    }
    if (r % 10 != 0) {
        one.AppendEntry(test::Time(EntryKind::StopTime, 0, 0, laps, u % 60, u % 100));
        one.AppendEntry(test::Time(EntryKind::AverageTime, 0, 0, 1, u % 60, (u / 3) % 100));
        one.AppendEntry(test::Time(EntryKind::FastestTime, 0, 0, 0, 50 + u % 10, (u / 7) % 100));
        one.AppendEntry(test::Speed(EntryKind::AverageSpeed, 2500 + u % 2000));
        one.AppendEntry(test::Speed(EntryKind::FastestSpeed, 3000 + u % 2500));
    }
    return one.At(0);
}

}  // namespace vt
