/*
 * Splits a line in two steps that share the index i: first the program name, where nothing
 * escapes, then the arguments, one character at a time. Either way of reading the name adds a
 * word, if only an empty one, so StartProgram can call front() on the result.
 */
#include "CommandLine.h"

#include <algorithm>

namespace launcher {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view line)
{
    constexpr auto npos = std::string_view::npos;
    std::vector<std::string> words;

    // The name is read as CreateProcessW reads it to pick the program, which
    // is not quite how the C runtime reads it.
    std::size_t i = 0;
    if (!line.empty() && line.front() == '"') {
        // Without a closing quote the name takes the rest of the line, and i ends up one past its
        // size, hence the clamp below.
        const std::size_t close = std::min(line.find('"', 1), line.size());
        words.emplace_back(line.substr(1, close - 1));
        i = close + 1;
    } else {
        i = std::min(line.find_first_of(" \t"), line.size());
        words.emplace_back(line.substr(0, i));
    }

    for (i = line.find_first_not_of(" \t", std::min(i, line.size())); i != npos;
         i = line.find_first_not_of(" \t", i)) {
        std::string word;
        bool quoted = false;
        while (i < line.size() && (quoted || !IsBlank(line[i]))) {
            const char c = line[i];
            if (c == '\\') {
                const std::size_t end = std::min(line.find_first_not_of('\\', i), line.size());
                const std::size_t count = end - i;
                const bool beforeQuote = end < line.size() && line[end] == '"';
                // Three backslashes and a quote give one backslash and a literal quote; two give
                // one backslash and leave the quote to the next turn.
                word.append(beforeQuote ? count / 2 : count, '\\');
                i = end;
                if (beforeQuote && count % 2 == 1) {
                    word += '"';
                    ++i;
                }
            } else if (c == '"') {
                if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
                    word += '"';
                    ++i;
                } else {
                    quoted = !quoted;
                }
                ++i;
            } else {
                word += c;
                ++i;
            }
        }
        // Pushed even when empty, so "" yields an empty argument.
        words.push_back(std::move(word));
    }
    return words;
}

}  // namespace launcher
