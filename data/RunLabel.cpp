/*
 * Checks and normalises the texts of a label, and converts its time to and from text. A field is
 * decoded into code points that remember their byte offsets, so trimming, the control character
 * check and the length limit work on characters while the result is still cut from the original
 * bytes. Parsing a time moves one cursor through the text and leaves the calendar to std::chrono.
 * The outputs, `error` apart, are written only once everything has passed.
 */
#include "data/RunLabel.h"

#include <chrono>
#include <cstdio>
#include <vector>

namespace vt {

namespace {

struct CodePoint {
    char32_t value;
    std::size_t begin, end;  // its bytes
};

// Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool Decode(std::string_view text, std::vector<CodePoint>& points)
{
    points.clear();
    for (std::size_t i = 0; i < text.size();) {
        // Through unsigned char, since a plain char may be signed and bytes from 0x80 up would
        // then compare as negative.
        const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
        const unsigned lead = byte(i);
        std::size_t length;
        // `least` is the smallest value that needs this many bytes; a smaller one is an overlong
        // form.
        char32_t value, least;
        if (lead < 0x80) {
            length = 1, value = lead, least = 0;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2, value = lead & 0x1F, least = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3, value = lead & 0x0F, least = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4, value = lead & 0x07, least = 0x10000;
        } else {
            // A continuation byte with no lead, 0xC0 or 0xC1 (which could only start overlong
            // forms), or 0xF5 and up.
            return false;
        }
        // Checked before the loop below reads the continuation bytes, so a sequence cut off by the
        // end of the text is refused.
        if (i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            if ((byte(i + k) & 0xC0) != 0x80)
                return false;
            // Each continuation byte adds six bits: C3 A9 gives 0x03 << 6 | 0x29 = 0xE9.
            value = value << 6 | (byte(i + k) & 0x3F);
        }
        // The lead byte alone does not settle these: E0 80 80 decodes to 0, below 0x800, and F4 90
        // 80 80 to 0x110000.
        if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return false;
        points.push_back({value, i, i + length});
        i += length;
    }
    return true;
}

// Unicode's White_Space.
bool IsWhiteSpace(char32_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

std::string CodePointText(char32_t c)
{
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", unsigned(c));
    return text;
}

// A note's line ends as one kind, whatever system typed or pasted it.
std::string WithNewlines(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // "\r\n" becomes one line end and so does a lone "\r": "a\r\r\nb" turns into "a\n\nb".
        if (text[i] == '\r') {
            out += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

const char* LabelFieldName(LabelField field)
{
    switch (field) {
    case LabelField::Athlete: return "athlete";
    case LabelField::Event: return "event";
    case LabelField::Note: return "note";
    }
    return "label";
}

bool CleanLabelText(LabelField field, std::string_view text, std::string& clean, std::string& error)
{
    const bool note = field == LabelField::Note;
    // Owns the converted note that `text` views from here on, so it must live until `clean` is cut
    // from it.
    const std::string lines = note ? WithNewlines(text) : std::string();
    if (note)
        text = lines;
    std::vector<CodePoint> points;
    if (!Decode(text, points)) {
        error = "The " + std::string(LabelFieldName(field)) + " is not UTF-8 text.";
        return false;
    }
    // Trimming comes before the control check, so a line end pasted after an athlete's name is
    // dropped, while one inside the name is refused.
    std::size_t first = 0, last = points.size();
    while (first < last && IsWhiteSpace(points[first].value))
        ++first;
    while (last > first && IsWhiteSpace(points[last - 1].value))
        --last;
    for (std::size_t i = first; i < last; ++i) {
        const char32_t c = points[i].value;
        if (IsControl(c) && !(note && (c == '\n' || c == '\t'))) {
            error = "The " + std::string(LabelFieldName(field)) + " holds a control character (" + CodePointText(c) +
                    (note ? ")." : "): it is one line of text.");
            return false;
        }
    }
    const std::size_t most = note ? kMostNoteCharacters : kMostNameCharacters;
    if (last - first > most) {
        error = "The " + std::string(LabelFieldName(field)) + " has " + std::to_string(last - first) +
                " characters; it may have at most " + std::to_string(most) + ".";
        return false;
    }
    // With nothing left after trimming there is no point to index, hence the separate case.
    // Otherwise the cut runs from the first kept character's first byte to the last one's end,
    // never through a character.
    clean = first == last ? std::string()
                          : std::string(text.substr(points[first].begin, points[last - 1].end - points[first].begin));
    return true;
}

bool CleanLabel(RunLabel& label, std::string& error)
{
    // Gathered apart, so that a refused note does not leave the athlete and event already changed.
    RunLabel clean;
    if (!CleanLabelText(LabelField::Athlete, label.athlete, clean.athlete, error) ||
        !CleanLabelText(LabelField::Event, label.event, clean.event, error) ||
        !CleanLabelText(LabelField::Note, label.note, clean.note, error))
        return false;
    label = std::move(clean);
    return true;
}

std::string LabelTimeText(LabelTime time)
{
    using namespace std::chrono;
    const sys_time<milliseconds> at{milliseconds(time)};
    // floor rounds towards the past, which keeps the clock part from going negative before 1970:
    // -1 gives 1969-12-31T23:59:59.999Z.
    const sys_days day = floor<days>(at);
    const year_month_day date{day};
    const hh_mm_ss<milliseconds> clock{at - day};
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", int(date.year()), unsigned(date.month()),
                  unsigned(date.day()), int(clock.hours().count()), int(clock.minutes().count()),
                  int(clock.seconds().count()), int(clock.subseconds().count()));
    return text;
}

bool ParseLabelTime(std::string_view text, LabelTime& time)
{
    using namespace std::chrono;
    std::size_t at = 0;
    // Reads exactly `digits` digits, with no sign or blank, and moves `at` on only when all of
    // them are there.
    const auto number = [&](std::size_t digits, int& value) {
        if (at + digits > text.size())
            return false;
        value = 0;
        for (std::size_t i = 0; i < digits; ++i) {
            const char c = text[at + i];
            if (c < '0' || c > '9')
                return false;
            value = value * 10 + (c - '0');
        }
        at += digits;
        return true;
    };
    // Takes one character if it is any of `chars`: "T " below means a "T" or a blank, not both in
    // a row.
    const auto literal = [&](std::string_view chars) {
        if (at < text.size() && chars.find(text[at]) != std::string_view::npos) {
            ++at;
            return true;
        }
        return false;
    };
    int y, mo, d, h, mi, s;
    if (!number(4, y) || !literal("-") || !number(2, mo) || !literal("-") || !number(2, d) || !literal("T ") ||
        !number(2, h) || !literal(":") || !number(2, mi) || !literal(":") || !number(2, s))
        return false;
    int millis = 0;
    if (literal(".")) {
        std::size_t digits = 0;
        // Digits past the third are counted but not added, so the fraction is cut, not rounded:
        // ".1259" gives 125.
        for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at, ++digits) {
            if (digits < 3)
                millis = millis * 10 + (text[at] - '0');
        }
        if (digits == 0 || digits > 9)
            return false;
        // Scales a short fraction up to milliseconds: ".5" reads as 5, then becomes 50 and 500.
        for (; digits < 3; ++digits)
            millis *= 10;
    }
    if (!literal("Z") || at != text.size())
        return false;
    const year_month_day date{year(y), month(unsigned(mo)), day(unsigned(d))};
    // Only upper bounds are tested, as `number` cannot yield a negative. ok() refuses days such as
    // 02-30; a leap second's 60 is refused too.
    if (!date.ok() || h > 23 || mi > 59 || s > 59)
        return false;
    const sys_time<milliseconds> moment =
        sys_days(date) + hours(h) + minutes(mi) + seconds(s) + milliseconds(millis);
    time = moment.time_since_epoch().count();
    return true;
}

}  // namespace vt
