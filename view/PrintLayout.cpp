#include "view/PrintLayout.h"

#include <algorithm>
#include <climits>

namespace vt {

namespace {

constexpr const char* kHeadings[PrintLayout::kColumns] = {"Lap #", "Lap Time", "Split Time", "Speed"};

// Positions are worked out wide so that odd metrics cannot overflow.
int ToInt(long long v) { return int(std::clamp<long long>(v, INT_MIN, INT_MAX)); }

// The current line of one page: the drawing rectangle's width, one line
// height high, starting at the rectangle's top.
class PageLine {
public:
    PageLine(const PrintRect& area, int lineHeight) : m_area(area), m_top(area.top), m_height(lineHeight) {}

    int Top() const { return ToInt(m_top); }
    int Bottom() const { return ToInt(m_top + m_height); }
    PrintRect Rect() const { return {m_area.left, Top(), m_area.right, Bottom()}; }

    // Moves to the next line. The page is full when that line and one more
    // would reach past the bottom, which keeps a line free at the foot.
    bool NextFillsPage()
    {
        m_top += m_height;
        return m_top + 2LL * m_height > m_area.bottom;
    }

    // Moves past the empty line that closes a record; true when even that
    // line no longer fits.
    bool NextOverruns()
    {
        m_top += m_height;
        return m_top + m_height > m_area.bottom;
    }

private:
    PrintRect m_area;
    long long m_top;
    long long m_height;
};

void SetLapNumber(std::string& cell, const LapEntry& e)
{
    cell.clear();
    AppendDecimal(cell, LapNumber(e));
}

void SetTime(std::array<std::string, 4>& row, const char* label, const LapEntry& e)
{
    row[0] = label;
    row[1].clear();
    AppendTimeText(row[1], e);
}

void SetSpeed(std::array<std::string, 4>& row, const char* label, const LapEntry& e)
{
    row[0] = label;
    row[1].clear();
    AppendSpeedText(row[1], e);
}

// Whether entry `e` ends the row being collected before its own cells go in.
bool ClosesRow(const LapEntry& e, const std::string& lapCell)
{
    switch (Kind(e)) {
    case EntryKind::LapTime:
    case EntryKind::AverageTime:
    case EntryKind::FastestTime:
    case EntryKind::StopTime:
    case EntryKind::AverageSpeed:
    case EntryKind::FastestSpeed:
        return true;
    case EntryKind::SplitTime: {
        std::string lap;
        AppendDecimal(lap, LapNumber(e));
        return lap != lapCell;
    }
    default:
        return false;
    }
}

void FillRow(std::array<std::string, 4>& row, const LapEntry& e)
{
    switch (Kind(e)) {
    case EntryKind::LapTime:
        SetLapNumber(row[0], e);
        row[1].clear();
        AppendTimeText(row[1], e);
        break;
    case EntryKind::SplitTime:
        SetLapNumber(row[0], e);
        row[2].clear();
        AppendTimeText(row[2], e);
        break;
    case EntryKind::AverageTime:
        SetTime(row, "Average Time", e);
        break;
    case EntryKind::FastestTime:
        SetTime(row, "Fastest Time", e);
        break;
    case EntryKind::StopTime:
        SetTime(row, "Stop", e);
        break;
    case EntryKind::LapSpeed:
        row[3].clear();
        AppendSpeedText(row[3], e);
        break;
    case EntryKind::AverageSpeed:
        SetSpeed(row, "Average Speed", e);
        break;
    case EntryKind::FastestSpeed:
        SetSpeed(row, "Fastest Speed", e);
        break;
    default:
        break;  // header kinds and invalid codes give no cell
    }
}

}  // namespace

void PrintLayout::Measure(const PrintMeasurer& measurer)
{
    m_lineHeight = measurer.Measure("Aj").height;
    m_columnWidth = measurer.Measure("WWWWWWWWWW").width;
}

PrintRect PrintLayout::Column(int j, int top, int bottom) const
{
    return {ToInt(1LL * j * m_columnWidth), top, ToInt((j + 1LL) * m_columnWidth), bottom};
}

bool PrintLayout::PrintPage(const RecordList& records, const PrintRect& area, bool draw,
                            std::vector<PrintItem>& out)
{
    PrintState& s = m_state;
    PageLine line(area, m_lineHeight);

    // Draws the row's cells on the current line, empties them and moves on;
    // true when that fills the page.
    auto printRow = [&] {
        for (int j = 0; j < kColumns; ++j) {
            std::string& cell = s.pendingRow[std::size_t(j)];
            if (draw && !cell.empty())
                out.push_back({cell, Column(j, line.Top(), line.Bottom()), PrintAlign::Right});
            cell.clear();
        }
        return line.NextFillsPage();
    };

    while (s.printRecord < records.Count()) {
        const TimingRecord& record = records.At(s.printRecord);

        if (s.dateDue) {
            if (draw)
                out.push_back({DateText(record.header), line.Rect(), PrintAlign::Left});
            s.dateDue = false;
            if (line.NextFillsPage())
                return true;
        }
        if (s.nameDue) {
            if (draw)
                out.push_back({RecordName(record.header, s.printRecord + 1, 3), line.Rect(), PrintAlign::Left});
            s.nameDue = false;
            if (line.NextFillsPage())
                return true;
        }
        if (s.headingDue) {
            if (draw) {
                for (int j = 0; j < kColumns; ++j)
                    out.push_back({kHeadings[j], Column(j, line.Top(), line.Bottom()),
                                   j == 0 ? PrintAlign::Centre : PrintAlign::Right});
            }
            s.headingDue = false;
            if (line.NextFillsPage())
                return true;
        }

        while (s.printEntry < record.entries.size()) {
            const LapEntry& e = record.entries[s.printEntry];
            // When closing the row fills the page, `e` is left for the next one.
            if (!s.pendingRow[0].empty() && ClosesRow(e, s.pendingRow[0]) && printRow())
                return true;
            FillRow(s.pendingRow, e);
            ++s.printEntry;
            // A lap time waits for its split or speed. Every other entry,
            // including header kinds and invalid codes, prints the row: the
            // pending one if any, otherwise an empty line.
            if (Kind(e) != EntryKind::LapTime && printRow())
                return true;
        }

        // A lap time that ended the entries still belongs to this record.
        if (!s.pendingRow[0].empty() && printRow())
            return true;

        ++s.printRecord;
        s.printEntry = 0;
        s.dateDue = s.nameDue = s.headingDue = true;
        if (line.NextOverruns())
            return true;
    }
    return false;
}

int PrintLayout::CountPages(const RecordList& records, const PrintRect& area)
{
    ResetState();
    std::vector<PrintItem> none;
    int pages = 1;
    while (PrintPage(records, area, false, none))
        ++pages;
    return pages;
}

PrintedPage PrintLayout::LayOutPage(const RecordList& records, const PrintRect& area, int page)
{
    PrintedPage result;
    result.morePages = true;
    ResetState();
    for (int p = 1; p <= page; ++p) {
        if (!PrintPage(records, area, p == page, result.items)) {
            result.morePages = false;
            break;
        }
    }
    return result;
}

}  // namespace vt
