#include "data/TimingRecord.h"

#include <cstdio>

namespace vt {

namespace {

void AppendMin2(std::string& out, unsigned v)
{
    if (v < 10)
        out.push_back('0');
    AppendDecimal(out, v);
}

}  // namespace

void AppendDecimal(std::string& out, unsigned value)
{
    char digits[10];
    int n = 0;
    do {
        digits[n++] = char('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (n > 0)
        out.push_back(digits[--n]);
}

std::uint32_t SpeedValue(const LapEntry& e)
{
    const auto& b = e.bytes;
    return (b[0] >> 4) * 1000000u + (b[1] & 0x0Fu) * 100000u + (b[1] >> 4) * 10000u +
           (b[2] & 0x0Fu) * 1000u + (b[2] >> 4) * 100u + (b[3] & 0x0Fu) * 10u + (b[3] >> 4);
}

std::string KindName(const RecordHeader& h)
{
    return Kind(h) == EntryKind::HeaderMSP ? "MSP" : "MCH";
}

void AppendDateText(std::string& out, const RecordHeader& h)
{
    AppendMin2(out, DigitPair(h.bytes[1]));
    out.push_back('/');
    AppendDecimal(out, h.bytes[2] & 0x0Fu);
    out.push_back('/');
    AppendMin2(out, DigitPair(h.bytes[3]));
}

void AppendTimeText(std::string& out, const LapEntry& e)
{
    AppendDecimal(out, e.bytes[0] >> 4);
    out.push_back(':');
    AppendMin2(out, DigitPair(e.bytes[1]));
    out.push_back('\'');
    AppendMin2(out, DigitPair(e.bytes[2]));
    out.push_back('.');
    AppendMin2(out, DigitPair(e.bytes[3]));
}

void AppendSpeedText(std::string& out, const LapEntry& e)
{
    if ((e.bytes[3] >> 4) >= 10) {
        out += "-----.--";
        return;
    }
    const std::uint32_t n = SpeedValue(e);
    if (n <= 9999999u) {
        // Within seven decimal digits the single-precision quotient printed
        // with two decimals is exactly n with a point before its last two
        // digits; the tests check this for every such n.
        AppendDecimal(out, n / 100);
        out.push_back('.');
        AppendMin2(out, n % 100);
        return;
    }
    // Nibbles of 10 to 15 count at face value and can push n past that range,
    // where the single-precision division no longer gives exact hundredths.
    const float quotient = static_cast<float>(n) / 100.0f;
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(quotient));
    out += text;
}

std::string DateText(const RecordHeader& h)
{
    std::string s;
    AppendDateText(s, h);
    return s;
}

std::string TimeText(const LapEntry& e)
{
    std::string s;
    AppendTimeText(s, e);
    return s;
}

std::string SpeedText(const LapEntry& e)
{
    std::string s;
    AppendSpeedText(s, e);
    return s;
}

std::string RecordName(const RecordHeader& h, std::size_t number, int digits)
{
    std::string s = KindName(h);
    s.push_back('-');
    std::string num;
    AppendDecimal(num, static_cast<unsigned>(number));
    if (static_cast<int>(num.size()) < digits)
        s.append(std::size_t(digits) - num.size(), '0');
    s += num;
    return s;
}

}  // namespace vt
