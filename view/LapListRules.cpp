#include "view/LapListRules.h"

namespace vt {

namespace {

LapListChange NewRow(std::size_t row, LapColumn column, std::string number, std::string text)
{
    LapListChange change;
    change.action = LapListChange::Action::AppendRow;
    change.row = row;
    change.column = column;
    change.cells[std::size_t(LapColumn::LapNumber)] = std::move(number);
    change.cells[std::size_t(column)] = std::move(text);
    return change;
}

LapListChange IntoLastRowOrNew(std::size_t rowCount, bool lastRowOpen, LapColumn column, std::string number,
                               std::string text)
{
    if (rowCount == 0 || !lastRowOpen)
        return NewRow(rowCount, column, std::move(number), std::move(text));
    LapListChange change;
    change.action = LapListChange::Action::FillLastRow;
    change.row = rowCount - 1;
    change.column = column;
    change.cells[std::size_t(column)] = std::move(text);
    return change;
}

LapListChange Field(StatisticsField field, std::string text)
{
    LapListChange change;
    change.action = LapListChange::Action::SetField;
    change.field = field;
    change.text = std::move(text);
    return change;
}

std::string Number(const LapEntry& entry)
{
    std::string s;
    AppendDecimal(s, LapNumber(entry));
    return s;
}

}  // namespace

LapListChange LapListChangeFor(std::size_t rowCount, bool lastRowOpen, const LapEntry& entry)
{
    switch (Kind(entry)) {
    case EntryKind::LapTime:
        return NewRow(rowCount, LapColumn::LapTime, Number(entry), TimeText(entry));
    case EntryKind::SplitTime:
        return IntoLastRowOrNew(rowCount, lastRowOpen, LapColumn::SplitTime, Number(entry), TimeText(entry));
    case EntryKind::AverageTime:
        return Field(StatisticsField::AverageTime, TimeText(entry));
    case EntryKind::FastestTime:
        return Field(StatisticsField::FastestTime, TimeText(entry));
    case EntryKind::StopTime:
        return NewRow(rowCount, LapColumn::LapTime, "Stop", TimeText(entry));
    case EntryKind::LapSpeed:
        return IntoLastRowOrNew(rowCount, lastRowOpen, LapColumn::Speed, std::string(), SpeedText(entry));
    case EntryKind::AverageSpeed:
        return Field(StatisticsField::AverageSpeed, SpeedText(entry));
    case EntryKind::FastestSpeed:
        return Field(StatisticsField::FastestSpeed, SpeedText(entry));
    default:
        return {};
    }
}

}  // namespace vt
