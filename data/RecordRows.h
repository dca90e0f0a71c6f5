// How a record's entries group into table rows of lap number, lap time,
// split time and speed. The text report, the printout and the window's lap
// list all walk entries through this one machine; where they differ, they
// differ by their row of the rule table in RecordRows.cpp.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "data/TimingRecord.h"

namespace vt {

enum class RowConsumer : std::uint8_t { TextReport, Printout, LapList };

enum class RowColumn : std::uint8_t { Number = 0, LapTime = 1, SplitTime = 2, Speed = 3 };
inline constexpr std::size_t kRowColumns = 4;

// One cell, by the entry that filled it; each consumer writes its own text.
// Eight bytes, so that cells are copied whole.
struct alignas(8) RowCell {
    enum class Shows : std::uint8_t {
        Nothing,
        Value,      // the entry's time or speed, by its kind
        LapNumber,  // the entry's lap number
        Label,      // the consumer's name for the entry's kind, such as "Stop"
    };
    Shows shows = Shows::Nothing;
    LapEntry entry;

    bool Empty() const { return shows == Shows::Nothing; }
    friend bool operator==(const RowCell&, const RowCell&) = default;
};

using RowCells = std::array<RowCell, kRowColumns>;

inline const RowCell& CellOf(const RowCells& row, RowColumn column) { return row[std::size_t(column)]; }

// What one entry did. A consumer acts on the parts in this order: the row
// ended before the entry (RecordRows::EndedRow()), then the entry's own
// action, then the completion of its row (RecordRows::Row()).
struct RowStep {
    enum class Action : std::uint8_t {
        None,       // the entry goes nowhere
        NewRow,     // the entry starts a row
        FillCell,   // the entry fills `column` of the current row
        Statistic,  // the entry is a statistic outside the rows
    };
    bool ended = false;  // the row open before the entry ended first
    Action action = Action::None;
    RowColumn column = RowColumn::Number;
    bool completes = false;  // the entry's row is complete with it
};

// The row-grouping state of one record's walk: a plain value, so that a
// walk interrupted between entries resumes from a copy. The rows a step
// names stay readable until the next call.
class RecordRows {
public:
    explicit RecordRows(RowConsumer consumer) : m_consumer(consumer) {}

    RowStep Add(const LapEntry& entry);

    // Add in two halves, for a caller that may stop between them. EndBefore
    // ends the open row when `entry` ends it before going in; Put then takes
    // the entry itself, and its step never has `ended` set.
    bool EndBefore(const LapEntry& entry);
    RowStep Put(const LapEntry& entry);

    // The record's entries are over: completes the open row, if any, and
    // forgets cells that wait for a row.
    bool Finish();

    const RowCells& EndedRow() const { return m_ended; }
    // The current row, or the row just completed.
    const RowCells& Row() const { return m_row; }

    // What is still to come decides equality, not the rows already given.
    friend bool operator==(const RecordRows& a, const RecordRows& b)
    {
        return a.m_consumer == b.m_consumer && a.m_open == b.m_open && a.m_complete == b.m_complete &&
               (a.m_complete || a.m_row == b.m_row);
    }

private:
    void ClearCompleted();

    RowConsumer m_consumer;
    RowCells m_row{};
    RowCells m_ended{};
    bool m_open = false;
    bool m_complete = false;  // m_row is complete and still to be cleared
};

// Whether an entry of this kind holds a speed rather than a time.
bool IsSpeed(EntryKind kind);

// The report's name for a statistic (Action::Statistic), such as "Stop time".
std::string_view StatisticLabel(EntryKind kind);

// A cell's text when it shows a value or a lap number, written into a buffer
// of kMaxTextSize characters; nothing for a label or an empty cell.
char* WriteCellText(char* out, const RowCell& cell);
std::string CellText(const RowCell& cell);

}  // namespace vt
