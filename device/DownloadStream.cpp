/*
 * Converts between stored records and the timer's 5-byte stream units, one unit at a time when
 * decoding and a whole record list when encoding. The two directions mirror each other: byte 4 of
 * a time entry is a digit pair on the wire and a plain number in memory, while the other bytes
 * pass unchanged. Encoding skips what has no wire form and adds a warning, so the stream stays a
 * whole number of units.
 */
#include "device/DownloadStream.h"

#include <cstring>

namespace vt {

namespace {

bool IsTimeKind(EntryKind k) { return k >= EntryKind::LapTime && k <= EntryKind::StopTime; }

std::string Where(std::size_t record, std::size_t entry)
{
    std::string s = "record " + std::to_string(record + 1);
    // An entry of size_t(-1) means the whole record. Indexes count from 0 and the text from 1:
    // Where(0, 2) gives "record 1, entry 3".
    if (entry != std::size_t(-1))
        s += ", entry " + std::to_string(entry + 1);
    return s;
}

}  // namespace

RecordHeader HeaderFromUnit(const std::uint8_t* unit)
{
    RecordHeader h;
    std::memcpy(h.bytes.data(), unit, kUnitSize);
    return h;
}

LapEntry EntryFromUnit(const std::uint8_t* unit)
{
    LapEntry e;
    std::memcpy(e.bytes.data(), unit, 4);
    // The kind is the low nibble of byte 0. Speed kinds keep byte 4 as received.
    e.bytes[4] = IsTimeKind(EntryKind(unit[0] & 0x0F)) ? std::uint8_t(DigitPair(unit[4])) : unit[4];
    return e;
}

bool DigitPairByte(unsigned value, std::uint8_t& byte)
{
    if (value > 165)
        return false;
    unsigned tens = value / 10, units = value % 10;
    // For 163, tens 16 and units 3 become 15 and 13, giving byte 0xDF: 15 * 10 + 13. 165 fills
    // both nibbles (0xFF), hence the limit above.
    if (tens > 15) {  // 160-165: the units nibble has to carry the rest
        units += (tens - 15) * 10;
        tens = 15;
    }
    byte = std::uint8_t(tens | units << 4);
    return true;
}

std::vector<std::uint8_t> EncodeStream(const RecordList& records, std::vector<std::string>& warnings)
{
    std::vector<std::uint8_t> stream;
    for (std::size_t r = 0; r < records.Count(); ++r) {
        const TimingRecord& record = records.At(r);
        const EntryKind hk = Kind(record.header);
        if (hk != EntryKind::HeaderMCH && hk != EntryKind::HeaderMSP) {
            // Its entries would land in the record before it, so the whole
            // record stays out.
            warnings.push_back(Where(r, std::size_t(-1)) + ": header kind " + std::to_string(unsigned(hk)) +
                               " cannot be sent; the record is left out");
            continue;
        }
        if (record.header.bytes[5] != 0)
            warnings.push_back(Where(r, std::size_t(-1)) + ": header byte 5 is not sent");
        stream.insert(stream.end(), record.header.bytes.begin(), record.header.bytes.begin() + kUnitSize);

        for (std::size_t i = 0; i < record.entries.size(); ++i) {
            const LapEntry& e = record.entries[i];
            const EntryKind k = Kind(e);
            // A header kind among the entries would open a new record when decoded.
            if (k < EntryKind::LapTime || k > EntryKind::FastestSpeed) {
                warnings.push_back(Where(r, i) + ": entry kind " + std::to_string(unsigned(k)) +
                                   " cannot be sent; left out");
                continue;
            }
            std::uint8_t byte4 = e.bytes[4];
            if (IsTimeKind(k) && !DigitPairByte(e.bytes[4], byte4)) {
                warnings.push_back(Where(r, i) + ": number " + std::to_string(unsigned(e.bytes[4])) +
                                   " has no digit-pair form; left out");
                continue;
            }
            if (e.bytes[5] != 0)
                warnings.push_back(Where(r, i) + ": byte 5 is not sent");
            stream.insert(stream.end(), e.bytes.begin(), e.bytes.begin() + 4);
            stream.push_back(byte4);
        }
    }
    return stream;
}

}  // namespace vt
