// The labels' CSV file: what is written, and what is refused on reading,
// by the line it is on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/LabelCsv.h"

namespace vt {
namespace {

// Checks both directions of the labels' CSV: lines appended from an identity, a label and a time
// in milliseconds, and whole texts parsed back into such lines. Writing has one exact form, while
// reading accepts several variations. A fault leaves no lines at all and yields a message that
// starts with the line number. The heading is held as a string so that test texts can be joined to
// it, and it brings its own line end.
const std::string kHeading = kLabelCsvHeading;

TEST(LabelCsv, ALineQuotesOnlyWhatNeedsIt)
{
    std::string out;
    const RunIdentity identity = {0x00, 0x51, 0x03, 0x42, 0x07};
    // The comma, the quotes and the line break force quoting, and inner quotes are doubled; a
    // space or a full stop does not. The last three digits of the time, 125, become the fraction.
    AppendLabelCsvLine(out, identity, {"Anna K.", "400 m, relay", "said \"fast\"\nthen slow"}, 1798021230125);
    // Empty fields stay unquoted, and time 0 is written out in full as the start of 1970.
    AppendLabelCsvLine(out, identity, {"", "", ""}, 0);
    EXPECT_EQ(out,
              "0051034207,Anna K.,\"400 m, relay\",\"said \"\"fast\"\"\nthen slow\",2026-12-23T10:20:30.125Z\r\n"
              "0051034207,,,,1970-01-01T00:00:00.000Z\r\n");
}

TEST(LabelCsv, ReadsWhatSpreadsheetsSaveToo)
{
    // A byte-order mark, LF line ends, blank lines, headings in capitals,
    // an identity in upper case and a note over two lines.
    const std::string text = "\xEF\xBB\xBFIDENTITY,ATHLETE,EVENT,NOTE,CHANGED AT\n\n" + std::string("0051034207,Anna,,") +
                             "\"one\r\ntwo\",2026-12-23T10:20:30Z\n\nABCDEF0123,, Ben ,,2026-12-23 10:20:31.5Z";
    std::vector<LabelLine> lines;
    std::string error;
    ASSERT_TRUE(ParseLabelCsv(text, lines, error)) << error;
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].identity, (RunIdentity{0x00, 0x51, 0x03, 0x42, 0x07}));
    // The CR LF inside the quoted note is read as a single LF.
    EXPECT_EQ(lines[0].label, (RunLabel{"Anna", "", "one\ntwo"}));
    EXPECT_EQ(lines[0].changedAt, 1798021230000);
    EXPECT_EQ(lines[1].identity, (RunIdentity{0xAB, 0xCD, 0xEF, 0x01, 0x23}));
    // The spaces around Ben are dropped, and the empty athlete before him stays an empty field.
    EXPECT_EQ(lines[1].label, (RunLabel{"", "Ben", ""}));
    // A space may stand in place of the T, and .5 means 500 milliseconds, not 5. This last line
    // also has no line end.
    EXPECT_EQ(lines[1].changedAt, 1798021231500);
}

TEST(LabelCsv, AFaultAnywhereRefusesTheWholeFileNamingItsLine)
{
    // A valid line, put before a fault to move it down and show that good lines are refused along
    // with it.
    const std::string good = "0051034207,Anna,400 m,,2026-12-23T10:20:30Z\r\n";
    const struct {
        const char* name;
        std::string text;
        std::string error;
    } cases[] = {
        {"empty", "", "line 1: not a file of labels: it has no heading."},
        {"another file's heading", "Record,Date,Day,Lap,Lap Time\r\n" + good, "line 1: not a file of labels"},
        {"a field short", kHeading + good + "0051034207,Anna,400 m,2026-12-23T10:20:30Z\r\n",
         "line 3: 4 fields, not 5."},
        {"not hex", kHeading + "00510342zz,Anna,,,2026-12-23T10:20:30Z\r\n", "line 2: the identity is not a run's in hex"},
        {"not a run's length", kHeading + "005103420701,Anna,,,2026-12-23T10:20:30Z\r\n",
         "line 2: the identity is not a run's in hex"},
        {"a note over lines, then a fault",
         kHeading + "0051034207,Anna,,\"one\r\ntwo\r\nthree\",2026-12-23T10:20:30Z\r\n" + good +
             "0051034207,Anna,,,yesterday\r\n",
         "line 6: the time \"yesterday\" is not one of ISO 8601 in UTC"},
        {"a quote left open", kHeading + good + good + "0051034207,Anna,,\"open\r\n" + good,
         "line 4: a quoted field has no closing quote."},
        {"a quote inside a field", kHeading + "0051034207,An\"na,,,2026-12-23T10:20:30Z\r\n",
         "line 2: a quote stands inside a field that is not quoted."},
        {"text after a closing quote", kHeading + "0051034207,\"Anna\" K.,,,2026-12-23T10:20:30Z\r\n",
         "line 2: a quoted field goes on after its closing quote."},
        {"an athlete too long", kHeading + good + "0051034207," + std::string(201, 'a') + ",,,2026-12-23T10:20:30Z\r\n",
         "line 3: the athlete has 201 characters; it may have at most 200."},
        {"not UTF-8", kHeading + "0051034207,\xFF,,,2026-12-23T10:20:30Z\r\n", "line 2: the athlete is not UTF-8 text."},
    };
    for (const auto& c : cases) {
        // Starts with one element, so finding it empty proves that a refusal clears what the
        // caller passed in.
        std::vector<LabelLine> lines(1);
        std::string error;
        EXPECT_FALSE(ParseLabelCsv(c.text, lines, error)) << c.name;
        EXPECT_TRUE(lines.empty()) << c.name;
        EXPECT_EQ(error.substr(0, c.error.size()), c.error) << c.name << ": " << error;
    }
}

}  // namespace
}  // namespace vt
