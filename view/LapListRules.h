// What the lap list and the statistics fields do with one entry of the
// shown record. The window applies the change; the rules live here so that
// they are tested without a display.
#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "data/RecordRows.h"
#include "data/TimingRecord.h"

namespace vt {

enum class LapColumn { LapNumber = 0, LapTime = 1, SplitTime = 2, Speed = 3 };
inline constexpr std::size_t kLapColumnCount = 4;

enum class StatisticsField { AverageTime, FastestTime, AverageSpeed, FastestSpeed };

struct LapListChange {
    enum class Action {
        None,        // the entry shows nowhere
        AppendRow,   // a new row `row` with `cells`; cells left empty stay empty
        FillLastRow, // `cells[column]` goes into the last row, `row`
        SetField,    // `text` goes into `field`
    };
    Action action = Action::None;
    std::size_t row = 0;  // the row written, which is then selected
    LapColumn column = LapColumn::LapNumber;
    std::array<std::string, kLapColumnCount> cells;
    StatisticsField field = StatisticsField::AverageTime;
    std::string text;
};

// The lap list of one shown record. A row is open while both its "Split
// Time" and its "Speed" cells are empty, whatever its lap number: a split
// time or a lap speed fills the open last row, and one that finds none
// starts a row of its own so that it is never lost.
class LapListRows {
public:
    LapListRows() = default;

    // The change for the next entry of the shown record; the rows are
    // remembered here, so nothing is read back from the widget.
    LapListChange Add(const LapEntry& entry);
    void Reset();  // an empty list
    std::size_t RowCount() const { return m_rowCount; }

private:
    RecordRows m_rows{RowConsumer::LapList};
    std::size_t m_rowCount = 0;
};

}  // namespace vt
