#include "data/StoredRecordFolder.h"

#include <cctype>

namespace vt {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view SkipBlanks(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    return text;
}

bool SameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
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
        while (!raw.empty() && (IsBlank(raw.back()) || raw.back() == '\r'))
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
            default: break;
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

bool IsNameCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

}  // namespace

std::optional<std::string> SettingsFileValue(std::string_view text, std::string_view group, std::string_view entry)
{
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    group = WithoutSlash(group);
    std::optional<std::string> found;
    bool inGroup = group.empty();  // lines before the first group are the root's
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        line = SkipBlanks(line);
        if (line.empty() || line.front() == ';' || line.front() == '#')
            continue;
        if (line.front() == '[') {
            line.remove_prefix(1);
            const std::string name = ReadName(line, ']');
            inGroup = SameName(WithoutSlash(name), group);
            continue;
        }
        const std::string name = ReadName(line, '=');
        if (line.empty() || line.front() != '=')
            continue;  // not an entry: the toolkit skips it too
        if (inGroup && SameName(name, entry))
            found = ReadValue(SkipBlanks(line.substr(1)));
    }
    return found;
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
