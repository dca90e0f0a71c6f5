// The page layout of the record printout: which lines, rows and cells land
// on page P, and where. The window's printout measures through
// PrintMeasurer and draws the items it gets back; nothing here draws.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "data/RecordList.h"
#include "data/RecordRows.h"

namespace vt {

// Device units of the printing context; y grows downwards.
struct PrintRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    friend bool operator==(const PrintRect&, const PrintRect&) = default;
};

enum class PrintAlign {
    Left,    // date and name lines, across the drawing rectangle's width
    Centre,  // the "Lap #" heading in its column
    Right,   // every other heading and every cell, in its column
};

// One text to draw on a single line in its rectangle, aligned across it as
// `align` says. Texts are UTF-8 made of digits, letters and punctuation,
// never a tab or a line break, so they are drawn as they are.
struct PrintItem {
    std::string text;
    PrintRect rect;
    PrintAlign align = PrintAlign::Left;
    friend bool operator==(const PrintItem&, const PrintItem&) = default;
};

struct TextExtent {
    int width = 0;
    int height = 0;
};

// Measures text in the printing context's current font.
class PrintMeasurer {
public:
    virtual ~PrintMeasurer() = default;
    virtual TextExtent Measure(const std::string& text) const = 0;
};

// Where the layout stands in the material: the next thing to put on a page.
struct PrintState {
    std::size_t printRecord = 0;
    std::size_t printEntry = 0;  // next entry of printRecord
    bool dateDue = true;
    bool nameDue = true;
    bool headingDue = true;
    RecordRows rows{RowConsumer::Printout};  // of printRecord, up to printEntry
    friend bool operator==(const PrintState&, const PrintState&) = default;
};

struct PrintedPage {
    std::vector<PrintItem> items;  // empty for a blank page
    bool morePages = false;        // material is left after this page
};

class PrintLayout {
public:
    static constexpr int kColumns = 4;

    // Line height from "Aj" and column width from ten capital W, in the
    // context's font. Call once per job, before laying out pages.
    void Measure(const PrintMeasurer& measurer);

    int LineHeight() const { return m_lineHeight; }
    int ColumnWidth() const { return m_columnWidth; }

    // Column j (0 to 3) spans j*W to (j+1)*W from x = 0, the left edge of
    // the printable area, whatever the page's width.
    PrintRect Column(int j, int top, int bottom) const;

    // Where the layout stood before every kPagesPerMark-th page (pages 1,
    // 1 + kPagesPerMark, ...), for one material on one area.
    static constexpr int kPagesPerMark = 64;
    using PageMarks = std::vector<PrintState>;

    // Exact number of pages for these records on pages whose drawing
    // rectangle is `area`: at least 1, a blank page for no records. With
    // `marks`, they are filled in on the way.
    int CountPages(const RecordList& records, const PrintRect& area, PageMarks* marks = nullptr);

    // Gives what to draw on `page` (1-based), laid out again from the start
    // of the material, or from the nearest mark before it when `marks` come
    // from CountPages with the same records, unchanged, and area. No
    // position is carried between calls, so pages may be asked for in any
    // order. A page past the end is blank.
    PrintedPage LayOutPage(const RecordList& records, const PrintRect& area, int page,
                           const PageMarks* marks = nullptr);

    // The single steps, for callers that walk the pages themselves.
    void ResetState() { m_state = PrintState{}; }
    const PrintState& State() const { return m_state; }

    // Lays out one page from the current state and advances the state past
    // it, the same way whether or not `draw` is set; only with `draw` are
    // items appended to `out`. True when the page filled up with material
    // left for a later page, false when the material ended on it.
    bool PrintPage(const RecordList& records, const PrintRect& area, bool draw, std::vector<PrintItem>& out);

private:
    int m_lineHeight = 0;
    int m_columnWidth = 0;
    PrintState m_state;
};

}  // namespace vt
