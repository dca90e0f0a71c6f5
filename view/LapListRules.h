// What the lap list and the statistics fields do with one entry of the
// shown record. The window applies the change; the rules live here so that
// they are tested without a display.
#pragma once

#include <array>
#include <cstddef>
#include <string>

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

// A row is open while both its "Split Time" and its "Speed" cells are empty.
inline bool IsOpenRow(const std::string& splitCell, const std::string& speedCell)
{
    return splitCell.empty() && speedCell.empty();
}

// The change for `entry` given the list's row count and whether its last
// row is open (ignored when the list is empty). A split time or a lap speed
// that finds no open last row, an empty list included, starts a row of its
// own so that it is never lost.
LapListChange LapListChangeFor(std::size_t rowCount, bool lastRowOpen, const LapEntry& entry);

}  // namespace vt
