// A label's texts as they are kept, its times as files carry them, and the
// identity a label is kept by: the rules a window, vtd and an import share.
#include <gtest/gtest.h>

#include <string>

#include "TestSupport.h"
#include "data/RunIdentity.h"
#include "data/RunLabel.h"
#include "data/SavedRuns.h"

namespace vt {
namespace {

using namespace vt::test;

// Repeats the whole text, so n counts characters even when one of them takes several bytes: the
// two-byte letter taken 200 times is 400 bytes long and still 200 characters.
std::string Times(const std::string& text, std::size_t n)
{
    std::string out;
    for (std::size_t i = 0; i < n; ++i)
        out += text;
    return out;
}

// An empty error means the text must be accepted, and then clean is compared exactly. With an
// error set the text must be refused, clean is not looked at, and the error need only occur
// somewhere in the message.
struct CleanCase {
    const char* name;
    LabelField field;
    std::string text;
    std::string clean;  // what is kept, or
    std::string error;  // part of the refusal
};

TEST(RunLabel, TextsAreTrimmedAndCheckedAsCharactersNotBytes)
{
    // Some literals are split in two because a hex escape runs on for as long as hex digits
    // follow: joined up, \xA0 would swallow the 400 after it, and \x07 the letter b. The limits
    // are tried from both sides, 200 and 201 for a name, 10000 and 10001 for a note, with
    // characters of one to four bytes.
    const CleanCase cases[] = {
        {"blanks around", LabelField::Athlete, "  Anna K.\t ", "Anna K.", ""},
        {"Unicode blanks around", LabelField::Event, "\xC2\xA0" "400 m\xE3\x80\x80", "400 m", ""},
        {"only blanks", LabelField::Note, " \r\n\t ", "", ""},
        {"200 two-byte letters", LabelField::Athlete, Times("\xC3\xA9", 200), Times("\xC3\xA9", 200), ""},
        {"201 two-byte letters", LabelField::Athlete, Times("\xC3\xA9", 201), "",
         "The athlete has 201 characters; it may have at most 200."},
        {"200 letters and trailing blanks", LabelField::Event, Times("a", 200) + "   ", Times("a", 200), ""},
        {"an emoji is one character", LabelField::Event, Times("\xF0\x9F\x8F\x83", 200), Times("\xF0\x9F\x8F\x83", 200),
         ""},
        {"10,000 three-byte characters", LabelField::Note, Times("\xE2\x82\xAC", 10000), Times("\xE2\x82\xAC", 10000), ""},
        {"10,001 characters", LabelField::Note, Times("n", 10001), "",
         "The note has 10001 characters; it may have at most 10000."},
        {"a note's line ends made one kind", LabelField::Note, "one\r\ntwo\rthree\nfour\tend", "one\ntwo\nthree\nfour\tend",
         ""},
        {"a name of two lines", LabelField::Event, "400 m\nrelay", "", "The event holds a control character (U+000A)"},
        {"a bell in a note", LabelField::Note, "a\x07" "b", "", "The note holds a control character (U+0007)"},
        {"a C1 control", LabelField::Athlete, "a\xC2\x85" "b", "", "control character (U+0085)"},
        {"cut UTF-8", LabelField::Athlete, "Ann\xC3", "", "The athlete is not UTF-8 text."},
        {"an overlong slash", LabelField::Note, "a\xC0\xAF", "", "The note is not UTF-8 text."},
        {"a lone surrogate", LabelField::Event, "\xED\xA0\x80", "", "The event is not UTF-8 text."},
    };
    for (const CleanCase& c : cases) {
        // The starting value differs from what any case expects, so an accepted text of nothing
        // but blanks must really be written out as empty, not just reported as accepted.
        std::string clean = "unchanged", error;
        const bool kept = CleanLabelText(c.field, c.text, clean, error);
        EXPECT_EQ(kept, c.error.empty()) << c.name << ": " << error;
        if (c.error.empty())
            EXPECT_EQ(clean, c.clean) << c.name;
        else
            EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
    }
}

TEST(RunLabel, ALabelIsCleanedWholeOrNotAtAll)
{
    // The two names are acceptable but carry blanks, and the note is one character too long. Had
    // either name been trimmed before the note was refused, the label would differ from the copy
    // taken below.
    RunLabel label{" Anna ", " 400 m ", Times("x", 10001)};
    const RunLabel before = label;
    std::string error;
    EXPECT_FALSE(CleanLabel(label, error));
    EXPECT_EQ(label, before);
    label.note = " ok ";
    ASSERT_TRUE(CleanLabel(label, error)) << error;
    EXPECT_EQ(label, (RunLabel{"Anna", "400 m", "ok"}));
}

TEST(LabelTime, IsWrittenAsIsoUtcAndReadBack)
{
    // Times are milliseconds since the start of 1970, and may be negative: -1 is the last
    // millisecond of 1969, so the split into seconds and milliseconds must round down, not towards
    // zero. 2000 was a leap year though divisible by 100, hence its 29 February.
    const std::pair<LabelTime, const char*> written[] = {
        {0, "1970-01-01T00:00:00.000Z"},
        {1798021230125, "2026-12-23T10:20:30.125Z"},
        {951782400000, "2000-02-29T00:00:00.000Z"},
        {-1, "1969-12-31T23:59:59.999Z"},
    };
    for (const auto& [time, text] : written) {
        EXPECT_EQ(LabelTimeText(time), text);
        // No time in the table is 42, so a parser that returned true without storing a result
        // would be caught, even for time 0.
        LabelTime back = 42;
        EXPECT_TRUE(ParseLabelTime(text, back)) << text;
        EXPECT_EQ(back, time) << text;
    }

    // The fraction may be missing or of varying length, and a blank may stand for the T. One digit
    // means tenths, so .1 gives 100 ms. Digits past the third are cut off, not rounded: .125999999
    // gives 125 ms, not 126.
    const std::pair<const char*, LabelTime> read[] = {
        {"2026-12-23T10:20:30Z", 1798021230000},
        {"2026-12-23 10:20:30Z", 1798021230000},
        {"2026-12-23T10:20:30.1Z", 1798021230100},
        {"2026-12-23T10:20:30.125999999Z", 1798021230125},
    };
    for (const auto& [text, time] : read) {
        LabelTime back = 0;
        EXPECT_TRUE(ParseLabelTime(text, back)) << text;
        EXPECT_EQ(back, time) << text;
    }

    // In order: no leap day in 2027, hour 24, minute 60, no zone, an offset in place of Z, a
    // two-digit year, a point without digits, ten fraction digits where nine are accepted above, a
    // trailing blank, and nothing at all.
    for (const char* wrong : {"2027-02-29T00:00:00Z", "2026-12-23T24:00:00Z", "2026-12-23T10:60:00Z",
                              "2026-12-23T10:20:30", "2026-12-23T10:20:30+01:00", "26-12-23T11:00:30Z",
                              "2026-12-23T10:20:30.Z", "2026-12-23T10:20:30.1234567890Z", "2026-12-23T10:20:30Z ", ""}) {
        LabelTime back = 7;
        EXPECT_FALSE(ParseLabelTime(wrong, back)) << wrong;
    }
}

TEST(RunIdentity, IsTheBytesTheSameRunRuleComparesAndPrintsAsTheRun)
{
    const TimingRecord run = Record(Header(0x00, 0x51, 0x03, 0x42, 0x07, 0x99),
                                    {Time(EntryKind::LapTime, 1, 0, 1, 2, 3), Time(EntryKind::SplitTime, 1, 0, 1, 2, 3)});
    TimingRecord other = run;  // the same run, as another file keeps byte 5
    // Byte 5 of the header and of an entry may differ within one run. Byte 4 of an entry may not,
    // as the change from 0x01 to 0x02 further down shows.
    other.header.bytes[5] = 0x00;
    other.entries[1].bytes[5] = 0x55;
    ASSERT_TRUE(SameRun(run, other));
    TimingRecord different = run;
    different.entries[1].bytes[4] = 0x02;
    ASSERT_FALSE(SameRun(run, different));
    const TimingRecord empty = Record(Header(0x09, 0x51, 0x03, 0x42), {});

    // The first five bytes of the header, then the first five of each entry in order: 5 + 2 * 5 =
    // 15 bytes. The header's 0x99 is byte 5 and so does not appear.
    EXPECT_EQ(IdentityOf(run), (RunIdentity{0x00, 0x51, 0x03, 0x42, 0x07, 0x01, 0x10, 0x20, 0x30, 0x01, 0x02,
                                            0x10, 0x20, 0x30, 0x01}));
    EXPECT_EQ(IdentityOf(run), IdentityOf(other));
    EXPECT_NE(IdentityOf(run), IdentityOf(different));
    // The fingerprint and the key must come out the same from the identity as from the record
    // itself, or a label kept by identity would not be found from its run. The run without entries
    // is the shortest identity, the five header bytes alone.
    for (const TimingRecord* r : std::initializer_list<const TimingRecord*>{&run, &different, &empty}) {
        const RunIdentity identity = IdentityOf(*r);
        EXPECT_TRUE(IsRunIdentity(identity));
        EXPECT_EQ(IdentityFingerprint(identity), RunFingerprint(*r));
        EXPECT_EQ(RunKey::Of(identity), RunKey::Of(*r));
        // A view into the record's own storage, valid while the record is unchanged. It takes the
        // entries as bytes lying back to back, and the last value counts entries, not bytes. For
        // the empty run the entry pointer may be null.
        const RunBytes bytes{r->header.bytes.data(), reinterpret_cast<const std::uint8_t*>(r->entries.data()),
                             r->entries.size()};
        EXPECT_EQ(IdentityOf(bytes), identity);
    }
    // A valid length is 5 plus a multiple of 5. 0 has no header, 4 and 6 miss a bare header by one
    // byte, and 14 is one short of two entries.
    for (std::size_t size : {0, 4, 6, 14})
        EXPECT_FALSE(IsRunIdentity(RunIdentity(size))) << size;
}

TEST(RunIdentity, HexRoundTripsAndRefusesWhatIsNotHex)
{
    const std::vector<std::uint8_t> bytes = {0x00, 0x0F, 0xA5, 0xFF};
    // Hex is written in lower case but read in either. An odd number of digits, blanks at either
    // end and a 0x prefix are refused, not skipped.
    EXPECT_EQ(HexText(bytes), "000fa5ff");
    std::vector<std::uint8_t> back;
    EXPECT_TRUE(ParseHex("000FA5ff", back));
    EXPECT_EQ(back, bytes);
    for (const char* wrong : {"0", "0g", " 00", "00 ", "0x00"})
        EXPECT_FALSE(ParseHex(wrong, back)) << wrong;
}

}  // namespace
}  // namespace vt
