// What a coach says of a run that the timer cannot: who ran it (the
// athlete), what it was (the event) and a note. Kept beside the record
// files, never in them (data/LabelStore.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vt {

// Texts are UTF-8, trimmed; each may be empty.
struct RunLabel {
    std::string athlete;
    std::string event;
    std::string note;

    bool Empty() const { return athlete.empty() && event.empty() && note.empty(); }
    friend bool operator==(const RunLabel&, const RunLabel&) = default;
};

// Limits in characters (code points), not bytes: what the user sees count.
inline constexpr std::size_t kMostNameCharacters = 200;   // an athlete, an event
inline constexpr std::size_t kMostNoteCharacters = 10000;

enum class LabelField : std::uint8_t { Athlete, Event, Note };

// "athlete", "event", "note": how messages name a field.
const char* LabelFieldName(LabelField field);

// A field's text as it is kept: white space trimmed at both ends, a note's
// line ends made "\n". Refused, with `error` saying why, when it is not
// UTF-8, holds a control character (a note may hold tabs and line ends, an
// athlete or an event neither: each is one line of a list) or is longer
// than its field allows once trimmed; a longer text is refused, not cut,
// so that nothing typed is lost without the user knowing.
bool CleanLabelText(LabelField field, std::string_view text, std::string& clean, std::string& error);

// The three fields cleaned in place; false, the label as it was, at the
// first that is refused.
bool CleanLabel(RunLabel& label, std::string& error);

// A time in milliseconds since 1970-01-01 UTC: when a label last changed.
using LabelTime = std::int64_t;

// As ISO 8601 in UTC, to the millisecond: "2027-01-03T10:20:30.125Z".
std::string LabelTimeText(LabelTime time);
// Reads that form back; the fraction (up to nine digits, kept to the
// millisecond) may be left out and a blank may stand for the "T". False for
// anything else, a day the calendar lacks among it.
bool ParseLabelTime(std::string_view text, LabelTime& time);

}  // namespace vt
