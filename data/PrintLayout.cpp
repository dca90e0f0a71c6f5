#include "data/PrintLayout.h"

#include <algorithm>
#include <climits>

#include "data/LapList.h"

namespace vt {

namespace {

static_assert(PrintLayout::kColumns == int(kLapColumnCount), "the printout has the lap list's columns");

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

const char* LabelOf(EntryKind kind)
{
    switch (kind) {
    case EntryKind::AverageTime: return "Average Time";
    case EntryKind::FastestTime: return "Fastest Time";
    case EntryKind::StopTime: return "Stop";
    case EntryKind::AverageSpeed: return "Average Speed";
    case EntryKind::FastestSpeed: return "Fastest Speed";
    default: return "";
    }
}

std::string TextOf(const RowCell& cell)
{
    return cell.shows == RowCell::Shows::Label ? LabelOf(Kind(cell.entry)) : CellText(cell);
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

    // Draws a row's cells on the current line and moves on; true when that
    // fills the page. A row of no cells is an empty line.
    auto printRow = [&](const RowCells& row) {
        for (int j = 0; draw && j < kColumns; ++j) {
            const RowCell& cell = row[std::size_t(j)];
            if (!cell.Empty())
                out.push_back({TextOf(cell), Column(j, line.Top(), line.Bottom()), PrintAlign::Right});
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
                out.push_back({ListedRecordName(record.header, s.printRecord + 1), line.Rect(), PrintAlign::Left});
            s.nameDue = false;
            if (line.NextFillsPage())
                return true;
        }
        if (s.headingDue) {
            if (draw) {
                for (int j = 0; j < kColumns; ++j)
                    out.push_back({kLapColumnHeadings[j], Column(j, line.Top(), line.Bottom()),
                                   j == 0 ? PrintAlign::Centre : PrintAlign::Right});
            }
            s.headingDue = false;
            if (line.NextFillsPage())
                return true;
        }

        while (s.printEntry < record.entries.size()) {
            const LapEntry& e = record.entries[s.printEntry];
            // When the row `e` ends fills the page, `e` is left for the next one.
            if (s.rows.EndBefore(e) && printRow(s.rows.EndedRow()))
                return true;
            const RowStep step = s.rows.Put(e);
            ++s.printEntry;
            if (step.completes && printRow(s.rows.Row()))
                return true;
        }

        // A lap time that ended the entries still belongs to this record.
        if (s.rows.Finish() && printRow(s.rows.Row()))
            return true;

        ++s.printRecord;
        s.printEntry = 0;
        s.dateDue = s.nameDue = s.headingDue = true;
        if (line.NextOverruns())
            return true;
    }
    return false;
}

int PrintLayout::CountPages(const RecordList& records, const PrintRect& area, PageMarks* marks)
{
    ResetState();
    if (marks != nullptr)
        marks->assign(1, m_state);
    std::vector<PrintItem> none;
    int pages = 1;
    while (PrintPage(records, area, false, none)) {
        if (marks != nullptr && pages % kPagesPerMark == 0)
            marks->push_back(m_state);
        ++pages;
    }
    return pages;
}

PrintedPage PrintLayout::LayOutPage(const RecordList& records, const PrintRect& area, int page,
                                    const PageMarks* marks)
{
    PrintedPage result;
    result.morePages = true;
    int p = 1;
    ResetState();
    if (marks != nullptr && !marks->empty() && page > 1) {
        const std::size_t mark = std::min(marks->size() - 1, std::size_t(page - 1) / kPagesPerMark);
        m_state = (*marks)[mark];
        p = int(mark) * kPagesPerMark + 1;
    }
    for (; p <= page; ++p) {
        if (!PrintPage(records, area, p == page, result.items)) {
            result.morePages = false;
            break;
        }
    }
    return result;
}

}  // namespace vt
