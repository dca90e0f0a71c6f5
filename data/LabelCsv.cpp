/*
 * Turns labels into CSV lines and a whole CSV text back into labels. Reading goes through three
 * layers: CsvRecords splits the text into records and counts lines, ParseLine checks one record
 * and converts its fields, and ParseLabelCsv demands the heading first and puts the line number
 * before a fault. Results are gathered apart and handed over only when the last record has passed,
 * so a caller gets the whole file or nothing.
 */
#include "data/LabelCsv.h"

#include <algorithm>
#include <cctype>

#include "data/CsvReport.h"

namespace vt {

namespace {

constexpr std::size_t kFields = 5;
// Must agree in order and wording with kLabelCsvHeading, which is what an export writes; otherwise
// the program could not read its own files.
constexpr std::string_view kHeadings[kFields] = {"Identity", "Athlete", "Event", "Note", "Changed At"};

// Reads RFC 4180 records one at a time, keeping count of the lines.
class CsvRecords {
public:
    explicit CsvRecords(std::string_view text) : m_text(text)
    {
        // A byte-order mark left in place would become part of the first heading and make it
        // differ from "Identity".
        if (m_text.starts_with("\xEF\xBB\xBF"))
            m_text.remove_prefix(3);
    }
    bool AtEnd() const { return m_at >= m_text.size(); }
    std::size_t Line() const { return m_line; }

    // The next record's fields; false with `error` for quotes out of place.
    // `line` is the line it starts on.
    bool Next(std::vector<std::string>& fields, std::size_t& line, std::string& error)
    {
        // A record has at least one field, so an empty line comes out as one empty string, which
        // IsBlank looks for.
        fields.assign(1, std::string());
        line = m_line;
        // `quoted` means inside quotes now; `wasQuoted` means the current field had quotes, so
        // once they close only a comma or a line end may follow.
        bool quoted = false, wasQuoted = false;
        while (m_at < m_text.size()) {
            const char c = m_text[m_at++];
            if (quoted) {
                if (c == '"') {
                    // A doubled quote inside quotes stands for one: "a ""b""" gives a "b", where
                    // the third quote of the final run closes the field.
                    if (m_at < m_text.size() && m_text[m_at] == '"') {
                        fields.back() += '"';
                        ++m_at;
                    } else {
                        quoted = false;
                    }
                } else {
                    // A line break within quotes belongs to the text but still counts, so the next
                    // record's line number is right.
                    if (c == '\n')
                        ++m_line;
                    fields.back() += c;
                }
                continue;
            }
            if (c == ',') {
                fields.emplace_back();
                // Cleared for each new field, which may open with a quote of its own.
                wasQuoted = false;
            } else if (c == '\n' || (c == '\r' && m_at < m_text.size() && m_text[m_at] == '\n')) {
                if (c == '\r')
                    ++m_at;
                ++m_line;
                return true;
            } else if (wasQuoted) {
                error = "a quoted field goes on after its closing quote";
                return false;
            } else if (c == '"') {
                if (!fields.back().empty()) {
                    error = "a quote stands inside a field that is not quoted";
                    return false;
                }
                // Reached only while the field is still empty, so an opening quote has to be its
                // first character.
                quoted = wasQuoted = true;
            } else {
                fields.back() += c;
            }
        }
        if (quoted) {
            error = "a quoted field has no closing quote";
            return false;
        }
        // The last record may end with the text instead of a line end.
        return true;
    }

private:
    std::string_view m_text;
    std::size_t m_at = 0;
    std::size_t m_line = 1;
};

bool SameHeading(std::string_view a, std::string_view b)
{
    // The cast keeps bytes above 127 from reaching tolower as negative values, which it does not
    // allow.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

bool IsBlank(const std::vector<std::string>& fields) { return fields.size() == 1 && fields[0].empty(); }

bool ParseLine(const std::vector<std::string>& fields, LabelLine& line, std::string& error)
{
    if (fields.size() != kFields) {
        error = std::to_string(fields.size()) + " fields, not " + std::to_string(kFields);
        return false;
    }
    if (!ParseHex(fields[0], line.identity) || !IsRunIdentity(line.identity)) {
        error = "the identity is not a run's in hex (5 bytes of its header, then 5 of each entry)";
        return false;
    }
    // The three texts lie in fields 1 to 3, between the identity and the time; both arrays must
    // keep that order.
    const LabelField order[] = {LabelField::Athlete, LabelField::Event, LabelField::Note};
    std::string* texts[] = {&line.label.athlete, &line.label.event, &line.label.note};
    for (std::size_t i = 0; i < 3; ++i) {
        if (!CleanLabelText(order[i], fields[1 + i], *texts[i], error)) {
            // Said after the line's number, as part of a sentence.
            error[0] = char(std::tolower(static_cast<unsigned char>(error[0])));
            if (error.back() == '.')
                error.pop_back();
            return false;
        }
    }
    if (!ParseLabelTime(fields[4], line.changedAt)) {
        error = "the time \"" + fields[4] + "\" is not one of ISO 8601 in UTC (2027-01-03T10:20:30Z)";
        return false;
    }
    return true;
}

}  // namespace

void AppendLabelCsvLine(std::string& out, std::span<const std::uint8_t> identity, const RunLabel& label,
                        LabelTime changedAt)
{
    out += HexText(identity);
    for (const std::string* text : {&label.athlete, &label.event, &label.note}) {
        out += ',';
        AppendCsvField(out, *text);
    }
    out += ',';
    out += LabelTimeText(changedAt);
    out += "\r\n";
}

bool ParseLabelCsv(std::string_view text, std::vector<LabelLine>& lines, std::string& error)
{
    lines.clear();
    CsvRecords records(text);
    std::vector<std::string> fields;
    std::size_t line = 1;
    std::string why;
    const auto fail = [&](const std::string& reason) {
        error = "line " + std::to_string(line) + ": " + reason + ".";
        lines.clear();
        return false;
    };
    bool headed = false;
    // Filled apart from `lines`, so a fault in a late record leaves no half-read result behind.
    std::vector<LabelLine> parsed;
    while (!records.AtEnd()) {
        if (!records.Next(fields, line, why))
            return fail(why);
        if (IsBlank(fields))
            continue;
        // The first record that is not blank has to be the heading. Capitals do not matter, but
        // the names, their order and their number do.
        if (!headed) {
            const bool heading = fields.size() == kFields &&
                                 std::equal(fields.begin(), fields.end(), std::begin(kHeadings), SameHeading);
            if (!heading)
                return fail("not a file of labels: its heading is not Identity,Athlete,Event,Note,Changed At");
            headed = true;
            continue;
        }
        LabelLine label;
        if (!ParseLine(fields, label, why))
            return fail(why);
        parsed.push_back(std::move(label));
    }
    if (!headed) {
        // Next has moved `line` on to the last record it read; a missing heading is reported for
        // the start of the file.
        line = 1;
        return fail("not a file of labels: it has no heading");
    }
    lines = std::move(parsed);
    return true;
}

}  // namespace vt
