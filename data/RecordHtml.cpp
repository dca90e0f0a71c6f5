#include "data/RecordHtml.h"

#include "data/ChartSvg.h"
#include "data/CsvReport.h"

namespace vt {

namespace {

template <std::size_t N>
void AppendRow(std::string& out, const char* tag, const std::array<std::string, N>& cells)
{
    out += "<tr>";
    for (const std::string& cell : cells) {
        out += '<';
        out += tag;
        out += '>';
        out += XmlEscape(cell);
        out += "</";
        out += tag;
        out += '>';
    }
    out += "</tr>\r\n";
}

}  // namespace

std::string NumberCell(const RowCell& cell)
{
    char text[kMaxTextSize + 1];
    switch (cell.shows) {
    case RowCell::Shows::Value:
        return std::string(text, WriteNumber(text, cell.entry));
    case RowCell::Shows::Label:
        return LapList::WindowText(cell);
    default:
        return CellText(cell);
    }
}

std::string RecordHtml(const TimingRecord& record, const RecordTableTexts& texts)
{
    // The window's own texts say which statistics it shows: a speed the
    // timer did not know is shown, and is an empty cell here.
    LapList numbers(NumberCell), shown;
    for (const LapEntry& entry : record.entries) {
        numbers.Add(entry);
        shown.Add(entry);
    }

    std::string out =
        "<html><head><meta charset=\"utf-8\"></head><body>\r\n<table>\r\n";
    // A spreadsheet reads 03/4/24 as 4 March in some places, and the ISO
    // day the same everywhere.
    const std::string day = IsoDateText(record.header);
    AppendRow(out, "td", std::array<std::string, 1>{day.empty() ? texts.date : day});
    AppendRow(out, "td", std::array<std::string, 1>{texts.name});
    AppendRow(out, "th", texts.headings);
    for (const LapList::Row& row : numbers.Rows())
        AppendRow(out, "td", row);
    for (std::size_t f = 0; f < kStatisticsFieldCount; ++f) {
        if (!shown.Field(StatisticsField(f)).empty())
            AppendRow(out, "td", std::array<std::string, 2>{texts.fieldLabels[f], numbers.Field(StatisticsField(f))});
    }
    out += "</table>\r\n</body></html>\r\n";
    return out;
}

}  // namespace vt
