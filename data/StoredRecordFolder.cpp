#include "data/StoredRecordFolder.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <vector>

namespace vt {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// White space as the toolkit's settings file knows it.
bool IsSpace(char c) { return IsBlank(c) || c == '\v' || c == '\f' || c == '\r' || c == '\n'; }

std::string_view SkipBlanks(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    return text;
}

std::string_view SkipSpace(std::string_view text)
{
    while (!text.empty() && IsSpace(text.front()))
        text.remove_prefix(1);
    return text;
}

// A name of the file: a backslash keeps the character after it, whatever it
// is (the file escapes blanks, "=", "[" and every other sign). It ends at
// `end`, not escaped. An entry's name (ended by "=") may hold blanks, as the
// toolkit reads it: written "Default Path" or "Default\ Path", the same
// name; blanks at its end are not part of it (an escaped one neither, as the
// toolkit trims before it reads the escapes).
std::string ReadName(std::string_view& text, char end)
{
    std::string_view raw = text;
    std::size_t length = 0;
    while (length < raw.size() && raw[length] != end)
        length += raw[length] == '\\' && length + 1 < raw.size() ? 2 : 1;
    text.remove_prefix(length);
    raw = raw.substr(0, length);
    if (end == '=') {
        while (!raw.empty() && IsSpace(raw.back()))
            raw.remove_suffix(1);
    }
    std::string name;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\\') {
            if (++i == raw.size())
                break;
        }
        name += raw[i];
    }
    return name;
}

// A character as the toolkit's UTF-8 decoder takes it: a lead byte and its
// continuation bytes (the old forms of up to seven bytes too, the value kept
// in 32 bits, as long as the form is not longer than the value needs), or one
// byte where no such sequence begins, which it keeps as a character of its
// own in the private use area (the window keeps a path's bytes that way).
struct Character {
    std::size_t length;
    std::uint32_t value;
};

Character CharacterAt(std::string_view text, std::size_t i)
{
    const auto lead = static_cast<unsigned char>(text[i]);
    const Character single{1, lead < 0x80 ? lead : 0x100000u + lead};
    struct Form {
        unsigned char lowestLead;
        std::size_t length;
        std::uint32_t lowestValue;
        unsigned char valueMask;
    };
    constexpr Form kForms[] = {{0xFE, 7, 0x80000000, 0x00}, {0xFC, 6, 0x4000000, 0x01}, {0xF8, 5, 0x200000, 0x03},
                               {0xF0, 4, 0x10000, 0x07},    {0xE0, 3, 0x800, 0x0F},     {0xC0, 2, 0x80, 0x1F}};
    if (lead < 0xC0 || lead > 0xFE)
        return single;
    for (const Form& form : kForms) {
        if (lead < form.lowestLead)
            continue;
        if (i + form.length > text.size())
            return single;
        std::uint32_t value = lead & form.valueMask;
        for (std::size_t k = 1; k < form.length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return single;
            value = value << 6 | (next & 0x3F);
        }
        return value < form.lowestValue ? single : Character{form.length, value};
    }
    return single;
}

// Names in the order the toolkit keeps them: by character, capitals as small
// letters (ASCII ones: its C locale), a shorter name first.
int CompareNames(std::string_view a, std::string_view b)
{
    const auto lower = [](std::uint32_t c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
    std::size_t i = 0, k = 0;
    while (i < a.size() && k < b.size()) {
        const Character x = CharacterAt(a, i), y = CharacterAt(b, k);
        if (lower(x.value) != lower(y.value))
            return lower(x.value) < lower(y.value) ? -1 : 1;
        i += x.length;
        k += y.length;
    }
    return i < a.size() ? 1 : k < b.size() ? -1 : 0;
}

bool SameName(std::string_view a, std::string_view b) { return CompareNames(a, b) == 0; }

// A value of the file: quoted when it begins with a blank or a quote, and
// \n, \r, \t, \\ and \" for those characters. Any other escape is dropped
// with the character after it, as the toolkit reads it.
std::string ReadValue(std::string_view text)
{
    const bool quoted = !text.empty() && text.front() == '"';
    if (quoted)
        text.remove_prefix(1);
    std::string value;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\') {
            if (++i == text.size())
                break;
            switch (text[i]) {
            case 'n': value += '\n'; break;
            case 'r': value += '\r'; break;
            case 't': value += '\t'; break;
            case '\\': value += '\\'; break;
            case '"': value += '"'; break;
            default: i += CharacterAt(text, i).length - 1; break;  // the whole character goes
            }
        } else if (c != '"' || !quoted) {
            value += c;
        }
    }
    return value;
}

std::string_view WithoutSlash(std::string_view group)
{
    while (!group.empty() && group.front() == '/')
        group.remove_prefix(1);
    return group;
}

// A group's path as the toolkit takes it: its names between slashes, empty
// ones left out, ".." going back one, and "." left out but kept in front of
// the name that follows it ("./Settings" is the group ".Settings"), as the
// toolkit has it.
std::vector<std::string> GroupPath(std::string_view group)
{
    std::vector<std::string> names;
    std::string current;
    for (std::size_t i = 0;; ++i) {
        if (i == group.size() || group[i] == '/') {
            if (current == "..") {
                if (!names.empty())
                    names.pop_back();
                current.clear();
            } else if (current != "." && !current.empty()) {
                names.push_back(std::move(current));
                current.clear();
            }
            if (i == group.size())
                break;
        } else {
            current += group[i];
        }
    }
    return names;
}

bool SameGroup(std::string_view a, std::string_view b)
{
    const std::vector<std::string> x = GroupPath(a), y = GroupPath(b);
    if (x.size() != y.size())
        return false;
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (!SameName(x[i], y[i]))
            return false;
    }
    return true;
}

bool IsNameCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

}  // namespace

std::optional<std::string> SettingsFileValue(std::string_view text, std::string_view group, std::string_view wanted)
{
    return SettingsFilesValue(std::nullopt, text, group, wanted);
}

std::optional<std::string> SettingsFilesValue(std::optional<std::string_view> system,
                                              std::optional<std::string_view> user, std::string_view group,
                                              std::string_view wanted)
{
    group = WithoutSlash(group);
    // The group's entries as the toolkit keeps them: sorted by name, found
    // by halving. A line whose name begins with "!" adds an entry that no
    // later line of the user's file changes, under the name without it,
    // beside one of that name that may be there already: which of the two a
    // look-up finds then depends on the entries around them, so all of them
    // are kept.
    struct Entry {
        std::string name, value;
        bool fixed;
    };
    std::vector<Entry> entries;
    std::vector<std::size_t> sorted;  // into entries, cheap to move
    const auto find = [&](std::string_view name) -> Entry* {
        std::size_t low = 0, high = sorted.size();
        while (low < high) {
            const std::size_t middle = (low + high) / 2;
            const int order = CompareNames(entries[sorted[middle]].name, name);
            if (order == 0)
                return &entries[sorted[middle]];
            if (order > 0)
                high = middle;
            else
                low = middle + 1;
        }
        return nullptr;
    };
    // The system's file first, then the user's, into the same entries.
    for (const auto& [file, isUser] : {std::pair{system, false}, std::pair{user, true}}) {
        if (!file)
            continue;
        std::string_view text = *file;
        if (text.substr(0, 3) == "\xEF\xBB\xBF")
            text.remove_prefix(3);
        bool inGroup = group.empty();  // lines before the first group are the root's
        while (!text.empty()) {
            // Lines end as any system ends them, a lone CR included, as the
            // toolkit reads a text file.
            const std::size_t end = text.find_first_of("\r\n");
            std::string_view line = text.substr(0, end);
            std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
            if (end != std::string_view::npos && text[end] == '\r' && next < text.size() && text[next] == '\n')
                ++next;
            text.remove_prefix(next);
            // The toolkit reads each line as a string that ends at a zero byte.
            line = SkipSpace(line.substr(0, line.find('\0')));
            if (line.empty() || line.front() == ';' || line.front() == '#')
                continue;
            if (line.front() == '[') {
                line.remove_prefix(1);
                const std::string name = ReadName(line, ']');
                // A group the line does not close is no group: the one before
                // goes on, as the toolkit has it.
                if (!line.empty())
                    inGroup = SameGroup(name, group);
                continue;
            }
            std::string name = ReadName(line, '=');
            line = SkipSpace(line);
            if (line.empty() || line.front() != '=')
                continue;  // not an entry: the toolkit skips it too
            if (!inGroup)
                continue;
            Entry* entry = find(name);
            if (entry == nullptr) {
                const bool fixed = !name.empty() && name.front() == '!';
                if (fixed)
                    name.erase(0, 1);
                const auto at = std::lower_bound(sorted.begin(), sorted.end(), name,
                                                 [&](std::size_t e, const std::string& n) {
                                                     return CompareNames(entries[e].name, n) < 0;
                                                 });
                sorted.insert(at, entries.size());
                entries.push_back(Entry{std::move(name), std::string(), fixed});
                entry = &entries.back();
            } else if (entry->fixed && isUser) {
                continue;
            }
            entry->value = ReadValue(SkipSpace(line.substr(1)));
        }
    }
    if (const Entry* entry = find(wanted))
        return entry->value;
    return std::nullopt;
}

std::string ExpandSettingVariables(std::string_view value, const EnvironmentLookup& lookup, bool percentNames)
{
    std::string out;
    std::size_t i = 0;
    while (i < value.size()) {
        const char c = value[i];
        if (c == '\\' && i + 1 < value.size() && (value[i + 1] == '$' || value[i + 1] == '%')) {
            out += value[i + 1];
            i += 2;
            continue;
        }
        if (c == '%' && percentNames) {
            std::size_t stop = i + 1;
            while (stop < value.size() && IsNameCharacter(value[stop]))
                ++stop;
            if (stop > i + 1 && stop < value.size() && value[stop] == '%') {
                if (const auto set = lookup(std::string(value.substr(i + 1, stop - i - 1)))) {
                    out += *set;
                    i = stop + 1;
                    continue;
                }
            }
            out += c;
            ++i;
            continue;
        }
        if (c != '$') {
            out += c;
            ++i;
            continue;
        }
        char close = 0;
        std::size_t start = i + 1;
        if (start < value.size() && (value[start] == '{' || value[start] == '(')) {
            close = value[start] == '{' ? '}' : ')';
            ++start;
        }
        std::size_t stop = start;
        while (stop < value.size() && IsNameCharacter(value[stop]))
            ++stop;
        const bool closed = close != 0 && stop < value.size() && value[stop] == close;
        const std::size_t after = closed ? stop + 1 : stop;
        const auto set = lookup(std::string(value.substr(start, stop - start)));
        // A name not set stays as written. A bracket left open takes the
        // value all the same, and what follows the name stays.
        out += set ? *set : std::string(value.substr(i, after - i));
        i = after;
    }
    return out;
}

std::optional<std::string> UserDirsDocuments(std::string_view text, const std::string& home)
{
    constexpr std::string_view kName = "XDG_DOCUMENTS_DIR";
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = SkipBlanks(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.substr(0, kName.size()) != kName)
            continue;
        line = SkipBlanks(line.substr(kName.size()));
        if (line.empty() || line.front() != '=')
            continue;
        line = SkipBlanks(line.substr(1));
        // Shell syntax, as xdg-user-dirs writes it: in double quotes a
        // backslash escapes only $, `, " and itself.
        std::string value;
        const bool quoted = !line.empty() && line.front() == '"';
        for (std::size_t i = quoted ? 1 : 0; i < line.size(); ++i) {
            const char c = line[i];
            if (c == '\\' && i + 1 < line.size() &&
                (!quoted || std::string_view("$`\"\\").find(line[i + 1]) != std::string_view::npos)) {
                value += line[++i];
            } else if (quoted ? c == '"' : (IsBlank(c) || c == '#' || c == '\r')) {
                break;
            } else {
                value += c;
            }
        }
        constexpr std::string_view kHome = "$HOME";
        if (value.compare(0, kHome.size(), kHome) == 0 &&
            (value.size() == kHome.size() || value[kHome.size()] == '/'))
            return home + value.substr(kHome.size());
        if (!value.empty() && value.front() == '/')
            return value;
        return std::nullopt;  // a relative path is not allowed there
    }
    return std::nullopt;
}

std::string JoinFolder(std::string folder, const std::string& name, char separator)
{
    if (folder.empty() || (folder.back() != separator && folder.back() != '/'))
        folder += separator;
    return folder + name;
}

}  // namespace vt
