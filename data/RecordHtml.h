// The record on show as an HTML table, the clipboard's second form beside
// the text: spreadsheets take it first on paste, and its times and speeds
// are numbers (seconds with two decimals, as in the CSV) so that a column
// adds up.
#pragma once

#include <array>
#include <string>

#include "data/LapList.h"
#include "data/TimingRecord.h"

namespace vt {

// The words around the numbers, as the window shows them.
struct RecordTableTexts {
    std::string date;  // "03/4/24": the table gives "2024-04-03", which no locale misreads
    std::string name;  // "MCH-002"
    std::array<std::string, kLapColumnCount> headings;           // "Lap #", ...
    std::array<std::string, kStatisticsFieldCount> fieldLabels;  // "Average Time", ...
};

// A UTF-8 HTML document of one table: the date, the name, the headings, the
// lap list's rows and the statistics the record holds, in the order the
// window shows them.
std::string RecordHtml(const TimingRecord& record, const RecordTableTexts& texts);

// A cell as a spreadsheet takes it: a time in seconds, a speed with two
// decimals (nothing for one the timer did not know), a lap number, "Stop".
std::string NumberCell(const RowCell& cell);

}  // namespace vt
