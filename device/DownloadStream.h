// The timer's download stream: 5-byte units back to back, each a record
// header (types 0 and 9) or an entry of the record opened last (types 1-8).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "data/RecordList.h"

namespace vt {

inline constexpr std::size_t kUnitSize = 5;

// What the decoder stores for a unit: bytes 0-4 of a header as received;
// for an entry bytes 0-3 as received and byte 4 converted from its digit
// pair for the time kinds (1-5). Byte 5 is always 0.
RecordHeader HeaderFromUnit(const std::uint8_t* unit);
LapEntry EntryFromUnit(const std::uint8_t* unit);

// The byte b with DigitPair(b) == value, preferring units digits below 10;
// false when no byte gives the value (above 165).
bool DigitPairByte(unsigned value, std::uint8_t& byte);

// The stream a timer holding these records would send. Items that a timer
// could not send are left out, each with a line in `warnings`.
std::vector<std::uint8_t> EncodeStream(const RecordList& records, std::vector<std::string>& warnings);

}  // namespace vt
