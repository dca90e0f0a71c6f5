/*
 * Turns the entries of a record into changes for the lap list and the statistics fields.
 * LapListRows::Add lets RecordRows decide the row and column, then translates that step into a
 * LapListChange with its texts ready. m_rowCount follows the rows appended, so entries must come
 * in order, with a Reset before another record.
 */
#include "view/LapListRules.h"

namespace vt {

namespace {

// The cast from RowColumn to LapColumn in Add rests on these equal values.
static_assert(kLapColumnCount == kRowColumns && int(LapColumn::LapTime) == int(RowColumn::LapTime) &&
                  int(LapColumn::SplitTime) == int(RowColumn::SplitTime) &&
                  int(LapColumn::Speed) == int(RowColumn::Speed),
              "the list's columns are the rows' columns");

std::string TextOf(const RowCell& cell)
{
    // The stop is the list's only labelled row.
    return cell.shows == RowCell::Shows::Label ? "Stop" : CellText(cell);
}

StatisticsField FieldOf(EntryKind kind)
{
    switch (kind) {
    case EntryKind::AverageTime: return StatisticsField::AverageTime;
    case EntryKind::FastestTime: return StatisticsField::FastestTime;
    case EntryKind::AverageSpeed: return StatisticsField::AverageSpeed;
    // Kinds not named above land here too, so pass statistics kinds only.
    default: return StatisticsField::FastestSpeed;
    }
}

}  // namespace

LapListChange LapListRows::Add(const LapEntry& entry)
{
    const RowStep step = m_rows.Add(entry);
    LapListChange change;
    change.column = LapColumn(step.column);
    switch (step.action) {
    case RowStep::Action::None:
        return {};
    case RowStep::Action::NewRow:
        change.action = LapListChange::Action::AppendRow;
        // The old count is the new row's index: the first row gets 0 and leaves the count at 1.
        change.row = m_rowCount++;
        for (std::size_t j = 0; j < kLapColumnCount; ++j)
            change.cells[j] = TextOf(m_rows.Row()[j]);
        break;
    case RowStep::Action::FillCell:
        change.action = LapListChange::Action::FillLastRow;
        change.row = m_rowCount - 1;
        change.cells[std::size_t(step.column)] = TextOf(CellOf(m_rows.Row(), step.column));
        break;
    case RowStep::Action::Statistic:
        change.action = LapListChange::Action::SetField;
        change.column = LapColumn::LapNumber;
        change.field = FieldOf(Kind(entry));
        change.text = CellText({RowCell::Shows::Value, entry});
        break;
    }
    return change;
}

void LapListRows::Reset() { *this = LapListRows(); }

}  // namespace vt
