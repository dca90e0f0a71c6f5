/*
 * Turns the entries of one shown record into rows of text and statistics fields. Start empties
 * everything for a record; Add then passes each entry to m_rules, which decides whether it starts
 * a row, fills a cell or is a statistic, and mirrors that step in m_rows or m_fields. The returned
 * change tells the caller what to update.
 */
#include "data/LapList.h"

namespace vt {

namespace {

// Add uses one index for both the rules' row and the text row, so a differing order would put
// texts under the wrong heading.
static_assert(kLapColumnCount == kRowColumns && int(LapColumn::LapTime) == int(RowColumn::LapTime) &&
                  int(LapColumn::SplitTime) == int(RowColumn::SplitTime) &&
                  int(LapColumn::Speed) == int(RowColumn::Speed),
              "the list's columns are the rows' columns");

StatisticsField FieldOf(EntryKind kind)
{
    switch (kind) {
    case EntryKind::AverageTime: return StatisticsField::AverageTime;
    case EntryKind::FastestTime: return StatisticsField::FastestTime;
    case EntryKind::AverageSpeed: return StatisticsField::AverageSpeed;
    default: return StatisticsField::FastestSpeed;
    }
}

}  // namespace

std::string LapList::WindowText(const RowCell& cell)
{
    // The stop is the list's only labelled row.
    return cell.shows == RowCell::Shows::Label ? "Stop" : CellText(cell);
}

LapListChange LapList::Add(const LapEntry& entry)
{
    const RowStep step = m_rules.Add(entry);
    LapListChange change;
    switch (step.action) {
    case RowStep::Action::None:
        return change;
    case RowStep::Action::NewRow: {
        Row& row = m_rows.emplace_back();
        for (std::size_t j = 0; j < kLapColumnCount; ++j)
            row[j] = m_write(m_rules.Row()[j]);
        break;
    }
    case RowStep::Action::FillCell:
        // The rules fill only the open row, the last one.
        if (m_rows.empty())
            m_rows.emplace_back();
        m_rows.back()[std::size_t(step.column)] = m_write(CellOf(m_rules.Row(), step.column));
        break;
    case RowStep::Action::Statistic:
        // This case returns before m_lastWritten is set, so a statistic leaves the last written
        // row as it was.
        change.action = LapListChange::Action::SetField;
        change.field = FieldOf(Kind(entry));
        m_fields[std::size_t(change.field)] = m_write({RowCell::Shows::Value, entry});
        return change;
    }
    change.action = LapListChange::Action::WroteRow;
    change.row = m_rows.size() - 1;
    m_lastWritten = long(change.row);
    return change;
}

void LapList::Start(long record)
{
    // The rules start afresh too, or a row left open by the previous record could still be filled.
    m_rules = RecordRows(RowConsumer::LapList);
    m_rows.clear();
    m_fields = {};
    m_lastWritten = -1;
    m_record = record;
}

}  // namespace vt
