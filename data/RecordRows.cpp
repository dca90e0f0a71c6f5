#include "data/RecordRows.h"

namespace vt {

namespace {

// What one consumer does with one kind of entry.
struct KindRule {
    enum class Before : std::uint8_t {
        Keep,         // the open row stays open
        End,          // the open row ends
        EndOtherLap,  // the open row ends when it numbers another lap, and the entry's lap opens the next
    };
    enum class Goes : std::uint8_t {
        Nowhere,
        Statistic,     // outside the rows
        NewRow,        // starts a row
        CellOrNewRow,  // into the open row, else starts a row
        CellOrLoose,   // into the open row, else waits in the cells without opening one
    };
    Before before = Before::Keep;
    Goes goes = Goes::Nowhere;
    RowColumn column = RowColumn::Number;
    RowCell::Shows number = RowCell::Shows::Nothing;  // the number cell of a row the entry starts
    bool completes = false;                           // the entry's row is complete with it
    bool keepsSplit = false;                          // a row the entry starts keeps the split cell
};

using B = KindRule::Before;
using G = KindRule::Goes;
using C = RowColumn;
using S = RowCell::Shows;

// Indexed by RowConsumer.
using KindRules = std::array<KindRule, 3>;

// A statistic is a labelled row on paper; the report gives it a line of its
// own, and of the window's statistics only the stop has a row.
constexpr KindRule kReportStatistic{.before = B::End, .goes = G::Statistic};
constexpr KindRule kPrintedStatistic{
    .before = B::End, .goes = G::NewRow, .column = C::LapTime, .number = S::Label, .completes = true};

// Each kind's rules for the report, the printout and the lap list, in that
// order.
constexpr KindRules RulesFor(EntryKind kind)
{
    switch (kind) {
    case EntryKind::LapTime:
        return {{
            {.before = B::End, .goes = G::NewRow, .column = C::LapTime, .number = S::LapNumber, .keepsSplit = true},
            {.before = B::End, .goes = G::NewRow, .column = C::LapTime, .number = S::LapNumber},
            {.before = B::End, .goes = G::NewRow, .column = C::LapTime, .number = S::LapNumber},
        }};
    case EntryKind::SplitTime:
        return {{
            {.before = B::EndOtherLap, .goes = G::CellOrLoose, .column = C::SplitTime, .number = S::LapNumber},
            {.before = B::EndOtherLap, .goes = G::CellOrNewRow, .column = C::SplitTime, .number = S::LapNumber,
             .completes = true},
            {.goes = G::CellOrNewRow, .column = C::SplitTime, .number = S::LapNumber, .completes = true},
        }};
    case EntryKind::LapSpeed:
        return {{
            {.goes = G::CellOrLoose, .column = C::Speed, .completes = true},
            {.goes = G::CellOrNewRow, .column = C::Speed, .completes = true},
            {.goes = G::CellOrNewRow, .column = C::Speed, .completes = true},
        }};
    case EntryKind::StopTime:
        return {{
            kReportStatistic,
            kPrintedStatistic,
            {.before = B::End, .goes = G::NewRow, .column = C::LapTime, .number = S::Label},
        }};
    case EntryKind::AverageTime:
    case EntryKind::FastestTime:
    case EntryKind::AverageSpeed:
    case EntryKind::FastestSpeed:
        return {{kReportStatistic, kPrintedStatistic, {.goes = G::Statistic}}};
    default:
        // Header kinds and invalid codes; on paper they end the row, or give
        // an empty line.
        return {{{}, {.completes = true}, {}}};
    }
}

constexpr std::array<KindRules, 16> kRules = [] {
    std::array<KindRules, 16> rules{};
    for (unsigned code = 0; code < rules.size(); ++code)
        rules[code] = RulesFor(EntryKind(code));
    return rules;
}();

const KindRule& RuleFor(RowConsumer consumer, const LapEntry& entry)
{
    return kRules[unsigned(Kind(entry))][std::size_t(consumer)];
}

bool NumbersOtherLap(const RowCell& number, const LapEntry& entry)
{
    return !number.Empty() && (number.shows != S::LapNumber || LapNumber(number.entry) != LapNumber(entry));
}

void Clear(RowCells& row, bool keepSplit)
{
    const RowCell split = row[std::size_t(C::SplitTime)];
    row = RowCells{};
    if (keepSplit)
        row[std::size_t(C::SplitTime)] = split;
}

// Member by member: a cell built whole and then copied stalls the report.
void Set(RowCell& cell, RowCell::Shows shows, const LapEntry& entry)
{
    cell.shows = shows;
    cell.entry = entry;
}

}  // namespace

void RecordRows::ClearCompleted()
{
    if (m_complete) {
        m_row = RowCells{};
        m_complete = false;
    }
}

bool RecordRows::EndBefore(const LapEntry& entry)
{
    ClearCompleted();
    if (!m_open)
        return false;
    const KindRule& rule = RuleFor(m_consumer, entry);
    switch (rule.before) {
    case B::Keep:
        return false;
    case B::End:
        m_open = false;
        break;
    case B::EndOtherLap:
        if (!NumbersOtherLap(m_row[std::size_t(C::Number)], entry))
            return false;
        break;
    }
    m_ended = m_row;
    Clear(m_row, rule.keepsSplit);
    return true;
}

RowStep RecordRows::Put(const LapEntry& entry)
{
    ClearCompleted();
    const KindRule& rule = RuleFor(m_consumer, entry);
    const std::size_t column = std::size_t(rule.column);
    RowStep step;
    step.column = rule.column;

    const auto startRow = [&] {
        Clear(m_row, rule.keepsSplit);
        if (rule.number != S::Nothing)
            Set(m_row[std::size_t(C::Number)], rule.number, entry);
        Set(m_row[column], S::Value, entry);
        m_open = true;
        step.action = RowStep::Action::NewRow;
    };
    const auto fillCell = [&] {
        Set(m_row[column], S::Value, entry);
        step.action = RowStep::Action::FillCell;
    };

    switch (rule.goes) {
    case G::Nowhere:
        break;
    case G::Statistic:
        step.action = RowStep::Action::Statistic;
        return step;
    case G::NewRow:
        startRow();
        break;
    case G::CellOrNewRow:
    case G::CellOrLoose:
        // Open rows have a number but the one a split of another lap opened.
        if (m_open && !m_row[std::size_t(C::Number)].Empty())
            fillCell();
        else if (m_open || rule.goes == G::CellOrNewRow)
            startRow();
        else
            fillCell();
        break;
    }
    if (rule.completes) {
        step.completes = true;
        m_complete = true;
        m_open = false;
    }
    return step;
}

RowStep RecordRows::Add(const LapEntry& entry)
{
    const bool ended = EndBefore(entry);
    RowStep step = Put(entry);
    step.ended = ended;
    return step;
}

bool RecordRows::Finish()
{
    ClearCompleted();
    if (!m_open) {
        m_row = RowCells{};
        return false;
    }
    m_open = false;
    m_complete = true;
    return true;
}

bool IsSpeed(EntryKind kind)
{
    return kind == EntryKind::LapSpeed || kind == EntryKind::AverageSpeed || kind == EntryKind::FastestSpeed;
}

std::string_view StatisticLabel(EntryKind kind)
{
    switch (kind) {
    case EntryKind::StopTime: return "Stop time";
    case EntryKind::AverageTime: return "Average time";
    case EntryKind::FastestTime: return "Fastest time";
    case EntryKind::AverageSpeed: return "Average speed";
    default: return "Fastest speed";  // the last of the statistics
    }
}

char* WriteCellText(char* out, const RowCell& cell)
{
    switch (cell.shows) {
    case S::Value:
        return IsSpeed(Kind(cell.entry)) ? WriteSpeedText(out, cell.entry) : WriteTimeText(out, cell.entry);
    case S::LapNumber:
        return WriteDecimal(out, LapNumber(cell.entry));
    default:
        return out;
    }
}

std::string CellText(const RowCell& cell)
{
    char text[kMaxTextSize];
    return std::string(text, WriteCellText(text, cell));
}

}  // namespace vt
