/*
 * Turns the packed six-byte items of a record into numbers and text. Each Write function puts its
 * characters at the caller's pointer and returns the end of the text, so calls chain and the end,
 * not a terminator, marks the length. The Append and string-returning forms run those same writers
 * on a stack buffer of kMaxTextSize, which keeps their characters identical. No function here
 * holds state between calls.
 */
#include "data/TimingRecord.h"

#include <cstdio>

namespace vt {

namespace {

constexpr char kTwoDigits[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// "%02d": the texts print millions of these.
char* WriteMin2(char* out, unsigned v)
{
    // A digit pair can reach 165, since a nibble may be as high as 15, and would then index past
    // the table. WriteDecimal comes back here only for 10 to 99, so the two cannot call each other
    // endlessly.
    if (v >= 100)
        return WriteDecimal(out, v);
    out[0] = kTwoDigits[2 * v];
    out[1] = kTwoDigits[2 * v + 1];
    return out + 2;
}

template <class Item, char* (*Write)(char*, const Item&)>
void Append(std::string& out, const Item& item)
{
    char text[kMaxTextSize];
    out.append(text, Write(text, item));
}

template <class Item, char* (*Write)(char*, const Item&)>
std::string Text(const Item& item)
{
    char text[kMaxTextSize];
    return std::string(text, Write(text, item));
}

}  // namespace

char* WriteDecimal(char* out, unsigned value)
{
    if (value < 10) {
        *out = char('0' + value);
        return out + 1;
    }
    if (value < 100)
        return WriteMin2(out, value);
    // Ten places hold the largest 32-bit value, 4294967295. Digits are produced units first, hence
    // the backward copy below.
    char digits[10];
    int n = 0;
    do {
        digits[n++] = char('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (n > 0)
        *out++ = digits[--n];
    return out;
}

std::uint32_t SpeedValue(const LapEntry& e)
{
    const auto& b = e.bytes;
    // Byte 0 gives only its high nibble, as the low one is the kind; after it each low nibble
    // comes before its high one. Bytes 06 21 43 65 give 123456, shown as 1234.56.
    return (b[0] >> 4) * 1000000u + (b[1] & 0x0Fu) * 100000u + (b[1] >> 4) * 10000u +
           (b[2] & 0x0Fu) * 1000u + (b[2] >> 4) * 100u + (b[3] & 0x0Fu) * 10u + (b[3] >> 4);
}

std::size_t LapCount(const TimingRecord& record)
{
    std::size_t laps = 0;
    for (const LapEntry& e : record.entries)
        laps += Kind(e) == EntryKind::LapTime ? 1 : 0;
    return laps;
}

std::uint64_t TimeHundredths(const LapEntry& e)
{
    const std::uint64_t hours = e.bytes[0] >> 4;
    // Bytes 11 20 30 40 are 1:02'03.04 and give 372304. Pairs above 59 simply carry into the sum.
    return ((hours * 60 + DigitPair(e.bytes[1])) * 60 + DigitPair(e.bytes[2])) * 100 + DigitPair(e.bytes[3]);
}

std::string KindName(const RecordHeader& h)
{
    return Kind(h) == EntryKind::HeaderMSP ? "MSP" : "MCH";
}

char* WriteDateText(char* out, const RecordHeader& h)
{
    out = WriteMin2(out, DigitPair(h.bytes[1]));
    *out++ = '/';
    // The month is one nibble and is not padded, so bytes 50 04 42 after the first read 05/4/24.
    out = WriteDecimal(out, h.bytes[2] & 0x0Fu);
    *out++ = '/';
    return WriteMin2(out, DigitPair(h.bytes[3]));
}

char* WriteTimeText(char* out, const LapEntry& e)
{
    out = WriteDecimal(out, e.bytes[0] >> 4);
    *out++ = ':';
    out = WriteMin2(out, DigitPair(e.bytes[1]));
    *out++ = '\'';
    out = WriteMin2(out, DigitPair(e.bytes[2]));
    *out++ = '.';
    return WriteMin2(out, DigitPair(e.bytes[3]));
}

char* WriteSpeedText(char* out, const LapEntry& e)
{
    // Only the last digit's nibble selects the dashes; other nibbles above 9 are calculated with.
    if ((e.bytes[3] >> 4) >= 10) {
        for (char c : {'-', '-', '-', '-', '-', '.', '-', '-'})
            *out++ = c;
        return out;
    }
    const std::uint32_t n = SpeedValue(e);
    if (n <= 9999999u) {
        // Within seven decimal digits the single-precision quotient printed
        // with two decimals is exactly n with a point before its last two
        // digits; the tests check this for every such n.
        out = WriteDecimal(out, n / 100);
        *out++ = '.';
        return WriteMin2(out, n % 100);
    }
    // Nibbles of 10 to 15 count at face value and can push n past that range,
    // where the single-precision division no longer gives exact hundredths.
    const float quotient = static_cast<float>(n) / 100.0f;
    // Here n stays below 2^24, so its conversion to float is exact and only the division rounds.
    // The text has at most nine characters.
    const int length = std::snprintf(out, kMaxTextSize, "%.2f", static_cast<double>(quotient));
    return out + (length > 0 ? length : 0);
}

void AppendDecimal(std::string& out, unsigned value)
{
    char text[kMaxTextSize];
    out.append(text, WriteDecimal(text, value));
}

void AppendDateText(std::string& out, const RecordHeader& h) { Append<RecordHeader, WriteDateText>(out, h); }
void AppendTimeText(std::string& out, const LapEntry& e) { Append<LapEntry, WriteTimeText>(out, e); }
void AppendSpeedText(std::string& out, const LapEntry& e) { Append<LapEntry, WriteSpeedText>(out, e); }
std::string DateText(const RecordHeader& h) { return Text<RecordHeader, WriteDateText>(h); }

std::string IsoDateText(const RecordHeader& h)
{
    const unsigned day = DigitPair(h.bytes[1]), month = h.bytes[2] & 0x0Fu, year = 2000 + DigitPair(h.bytes[3]);
    const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is checked before it indexes kDays. A year pair above 99 is refused, and 29
    // February passes for 2024 but not for 2023.
    if (year > 2099 || month < 1 || month > 12 || day < 1 || day > kDays[month - 1] + (month == 2 && leap ? 1 : 0))
        return {};
    char text[16];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u", year, month, day);
    return text;
}
std::string TimeText(const LapEntry& e) { return Text<LapEntry, WriteTimeText>(e); }
std::string SpeedText(const LapEntry& e) { return Text<LapEntry, WriteSpeedText>(e); }

namespace {

// The kind, a dash and the number, zero-padded to `digits`.
std::string RecordName(const RecordHeader& h, std::size_t number, int digits)
{
    std::string s = KindName(h);
    s.push_back('-');
    std::string num;
    AppendDecimal(num, static_cast<unsigned>(number));
    // Longer numbers stay whole: with three digits, 3 becomes 003 and 1234 is unchanged. The test
    // also keeps the subtraction from wrapping.
    if (static_cast<int>(num.size()) < digits)
        s.append(std::size_t(digits) - num.size(), '0');
    s += num;
    return s;
}

}  // namespace

std::string ListedRecordName(const RecordHeader& h, std::size_t number) { return RecordName(h, number, 3); }
std::string DownloadedRecordName(const RecordHeader& h, std::size_t number) { return RecordName(h, number, 4); }

}  // namespace vt
