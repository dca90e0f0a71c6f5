// One run of the timer and the text forms every renderer uses for it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "data/PackedVector.h"

namespace vt {

// Low nibble of byte 0 of every six-byte item. Values 10 to 15 can occur in
// items read from a file and must be carried through untouched.
enum class EntryKind : std::uint8_t {
    HeaderMCH = 0,
    LapTime = 1,
    SplitTime = 2,
    AverageTime = 3,
    FastestTime = 4,
    StopTime = 5,
    LapSpeed = 6,
    AverageSpeed = 7,
    FastestSpeed = 8,
    HeaderMSP = 9,
};

using ItemBytes = std::array<std::uint8_t, 6>;

struct RecordHeader {
    ItemBytes bytes{};
    friend bool operator==(const RecordHeader&, const RecordHeader&) = default;
};

struct LapEntry {
    ItemBytes bytes{};
    friend bool operator==(const LapEntry&, const LapEntry&) = default;
};

static_assert(sizeof(RecordHeader) == 6 && sizeof(LapEntry) == 6,
              "items are stored as their six raw bytes");

using LapEntries = PackedVector<LapEntry>;

struct TimingRecord {
    RecordHeader header;
    LapEntries entries;
    friend bool operator==(const TimingRecord&, const TimingRecord&) = default;
};

static_assert(sizeof(TimingRecord) <= 24, "a record costs the document little beyond its entries");

// Tens digit in the low nibble, units in the high one: 0x21 reads 12.
constexpr unsigned DigitPair(std::uint8_t b) { return (b & 0x0Fu) * 10u + (b >> 4); }

constexpr EntryKind Kind(const RecordHeader& h) { return EntryKind(h.bytes[0] & 0x0F); }
constexpr EntryKind Kind(const LapEntry& e) { return EntryKind(e.bytes[0] & 0x0F); }
constexpr unsigned LapNumber(const LapEntry& e) { return e.bytes[4]; }
std::uint32_t SpeedValue(const LapEntry& e);
// How many LapTime entries a record holds.
std::size_t LapCount(const TimingRecord& record);

// A time entry's value in hundredths; digit pairs count at face value, as
// its text shows them.
std::uint64_t TimeHundredths(const LapEntry& e);

// Texts are UTF-8 (in practice ASCII); the window converts at its edge.
std::string KindName(const RecordHeader& h);
std::string DateText(const RecordHeader& h);
// The header's date as ISO 8601 ("2024-04-05"), the two-digit year read as
// 20YY; empty when the digits name no day of the calendar.
std::string IsoDateText(const RecordHeader& h);
std::string TimeText(const LapEntry& e);
std::string SpeedText(const LapEntry& e);

// The same texts written into a caller's buffer of at least kMaxTextSize
// characters, returning the end of the text; the report and the printout
// produce millions of them.
inline constexpr std::size_t kMaxTextSize = 32;
char* WriteDateText(char* out, const RecordHeader& h);
char* WriteTimeText(char* out, const LapEntry& e);
char* WriteSpeedText(char* out, const LapEntry& e);
char* WriteDecimal(char* out, unsigned value);  // "%d"

void AppendDateText(std::string& out, const RecordHeader& h);
void AppendTimeText(std::string& out, const LapEntry& e);
void AppendSpeedText(std::string& out, const LapEntry& e);
void AppendDecimal(std::string& out, unsigned value);

// The name of the record numbered `number` (from 1) as lists of records
// show it, "MCH-003": a record file's in the Record box, the reports, the
// chart and the printout.
std::string ListedRecordName(const RecordHeader& h, std::size_t number);
// The name a download gives the run it adds, "MCH-0003": in the Record box
// while the run arrives and in the download's file name.
std::string DownloadedRecordName(const RecordHeader& h, std::size_t number);

}  // namespace vt
