// Reading the CSV files back as a spreadsheet reads them, for the tests and
// the fuzz harnesses alike (no test framework here).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vt::test {

using CsvLine = std::vector<std::string>;

// RFC 4180 as a spreadsheet reads it: quoted fields may hold commas,
// doubled quotes and line ends; every line ends in CR LF. A malformed file
// names its fault in `problem` (empty otherwise) and gives the lines before.
inline std::vector<CsvLine> ParseCsv(std::string_view text, std::string& problem)
{
    problem.clear();
    std::vector<CsvLine> lines;
    CsvLine line;
    std::string field;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '"') {
            for (++i;; ++i) {
                if (i >= text.size()) {
                    problem = "unterminated quote";
                    return lines;
                }
                if (text[i] == '"') {
                    if (i + 1 < text.size() && text[i + 1] == '"')
                        ++i;
                    else
                        break;
                }
                field += text[i];
            }
            ++i;
        } else {
            while (i < text.size() && text[i] != ',' && text[i] != '\r' && text[i] != '\n') {
                if (text[i] == '"' && problem.empty())
                    problem = "quote inside an unquoted field at " + std::to_string(i);
                field += text[i++];
            }
        }
        line.push_back(std::move(field));
        field.clear();
        if (i < text.size() && text[i] == ',') {
            ++i;
            continue;
        }
        if (text.compare(i, 2, "\r\n") != 0) {
            problem = "a line that does not end in CR LF at " + std::to_string(i);
            return lines;
        }
        i += 2;
        lines.push_back(std::move(line));
        line.clear();
    }
    return lines;
}

}  // namespace vt::test
