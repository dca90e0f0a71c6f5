/*
 * Checks how the raw bytes of a timing record become names, dates, times and speeds. Most numbers
 * are digit pairs, one byte holding two decimal digits with the tens in the low nibble, and the
 * text forms are built from these. Nibbles above 9 are not refused but counted at their value, so
 * odd bytes give odd but fixed texts, which the cases pin down. The speed text is also compared
 * with printf over its whole range of seven digits.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "TestSupport.h"
#include "data/TimingRecord.h"

namespace vt {
namespace {

using test::Entry;
using test::Header;

TEST(DigitPair, ReadsTensFromLowNibble)
{
    // The low nibble 1 is the tens and the high nibble 2 the units: 1 * 10 + 2 = 12. With 0xFF
    // both are 15, which gives 150 + 15 = 165.
    EXPECT_EQ(DigitPair(0x21), 12u);
    EXPECT_EQ(DigitPair(0x09), 90u);
    EXPECT_EQ(DigitPair(0x90), 9u);
    EXPECT_EQ(DigitPair(0xFF), 165u);
    EXPECT_EQ(DigitPair(0xAA), 110u);
}

TEST(KindName, NineIsMspEverythingElseMch)
{
    // Only the low nibble of the first byte decides, so 0x59 is still MSP.
    EXPECT_EQ(KindName(Header(0x09)), "MSP");
    EXPECT_EQ(KindName(Header(0x59)), "MSP");
    EXPECT_EQ(KindName(Header(0x00)), "MCH");
    EXPECT_EQ(KindName(Header(0x50)), "MCH");
    EXPECT_EQ(KindName(Header(0x0A)), "MCH");
}

TEST(DateText, DayAndYearAreDigitPairsAndTheMonthIsALowNibble)
{
    // The bytes 0x51, 0x03, 0x42 read as day 15, month 3 and year 24. Day and year are filled up
    // to two digits, the month is not.
    struct Case {
        std::uint8_t b1, b2, b3;
        const char* text;
    } cases[] = {
        {0x51, 0x03, 0x42, "15/3/24"},
        {0x10, 0x0C, 0x00, "01/12/00"},
        {0x50, 0x03, 0x21, "05/3/12"},
        {0x00, 0xF0, 0x00, "00/0/00"},   // high nibble of the month byte is not read
        {0x00, 0x0F, 0x00, "00/15/00"},  // no range check
        {0xAA, 0x01, 0xFF, "110/1/165"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DateText(Header(0x00, c.b1, c.b2, c.b3)), c.text) << c.text;
}

TEST(TimeText, HoursAreTheHighNibbleThenThreeDigitPairs)
{
    // In the first case 0x11 gives hour 1 by its high nibble, then 0x32, 0x54 and 0x76 give 23, 45
    // and 67.
    struct Case {
        LapEntry e;
        const char* text;
    } cases[] = {
        {Entry(0x11, 0x32, 0x54, 0x76), "1:23'45.67"},
        {Entry(0x01, 0x00, 0x00, 0x00), "0:00'00.00"},
        {Entry(0xF5, 0x00, 0x00, 0x00), "15:00'00.00"},  // kind nibble plays no part
        {Entry(0x03, 0x90, 0x09, 0xFF), "0:09'90.165"},
        {Entry(0x04, 0x10, 0x20, 0x30), "0:01'02.03"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TimeText(c.e), c.text) << c.text;
}

TEST(SpeedText, SevenDigitsAreHundredthsShownWithTwoDecimals)
{
    // The high nibble of the first byte counts millions, and three digit pairs follow. For 0x9F
    // the pair is 15 * 10 + 9 = 159, so the value may carry over into the higher digits.
    struct Case {
        LapEntry e;
        std::uint32_t value;
        const char* text;
    } cases[] = {
        {Entry(0x06, 0x00, 0x21, 0x43), 1234, "12.34"},
        {Entry(0x06, 0x00, 0x00, 0x50), 5, "0.05"},
        {Entry(0x06, 0x00, 0x00, 0x00), 0, "0.00"},
        {Entry(0x96, 0x99, 0x99, 0x99), 9999999, "99999.99"},
        {Entry(0x07, 0x00, 0x00, 0x9F), 159, "1.59"},  // units 9, tens nibble counts as 15
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SpeedValue(c.e), c.value) << c.text;
        EXPECT_EQ(SpeedText(c.e), c.text) << c.text;
    }
}

TEST(SpeedText, UnitsNibbleOfTenOrMoreIsNotAvailable)
{
    // The units are the high nibble of the last byte, and from 10 up the whole speed is replaced
    // by dashes. A tens nibble of 15, as in 0x9F, does not do this.
    for (std::uint8_t b3 : {0xA0, 0xF0, 0xFF, 0xA9})
        EXPECT_EQ(SpeedText(Entry(0x96, 0x99, 0x99, b3)), "-----.--") << int(b3);
}

// The text forms are written without printf for speed; they must give
// exactly what the single-precision division and "%.2f" give.
TEST(SpeedText, EqualsSinglePrecisionDivisionForEveryValue)
{
    LapEntry e;
    char expected[32];
    std::string actual;
    for (std::uint32_t n = 0; n <= 9999999; ++n) {
        e = test::Speed(EntryKind::LapSpeed, n);
        std::snprintf(expected, sizeof expected, "%.2f", double(float(n) / 100.0f));
        // AppendSpeedText adds to what is there, so the text is emptied for each value.
        actual.clear();
        AppendSpeedText(actual, e);
        // Compared by hand so that the first difference ends the test; an EXPECT_EQ could report
        // millions of them.
        if (actual != expected)
            FAIL() << n << ": " << actual << " != " << expected;
    }
    // Nibbles of 10 to 15 push the value past seven digits.
    for (unsigned hi = 0; hi < 16; ++hi)
        for (unsigned b1 = 0; b1 < 256; b1 += 17) {
            // The last byte's units nibble stays at 9, so the speed is not replaced by dashes. The
            // highest value is 15,000,000 + 1,650,000 + 11,500 + 159 = 16,661,659, where a float's
            // steps after the division are wider than a hundredth and its rounding shows in the
            // text.
            e = Entry(std::uint8_t(0x06 | hi << 4), std::uint8_t(b1), 0xFA, 0x9F);
            std::snprintf(expected, sizeof expected, "%.2f", double(float(SpeedValue(e)) / 100.0f));
            EXPECT_EQ(SpeedText(e), expected);
        }
}

TEST(TextForms, LapNumberAndKindAreRawBytes)
{
    // The kind is the low nibble 2 and the 5 above it plays no part. The lap number 0xFE is 254 as
    // a plain byte; read as a digit pair it would be 155.
    const LapEntry e = Entry(0x52, 0, 0, 0, 0xFE);
    EXPECT_EQ(Kind(e), EntryKind::SplitTime);
    EXPECT_EQ(LapNumber(e), 254u);
    EXPECT_EQ(unsigned(Kind(Entry(0x0B))), 11u);
}

TEST(RecordName, EachFormPadsToItsDigits)
{
    // Listed names have at least three digits and downloaded ones at least four. A longer number
    // is written in full, not cut.
    EXPECT_EQ(ListedRecordName(Header(0x00), 1), "MCH-001");
    EXPECT_EQ(ListedRecordName(Header(0x09), 12), "MSP-012");
    EXPECT_EQ(ListedRecordName(Header(0x09), 1000), "MSP-1000");
    EXPECT_EQ(DownloadedRecordName(Header(0x00), 4), "MCH-0004");
}

}  // namespace
}  // namespace vt
