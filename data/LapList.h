// The window's lap list and statistics fields, without the window: the rows
// one shown record's entries make, as text, and the row last written. The
// list control only reads them as it draws; the rules are tested here.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "data/RecordRows.h"
#include "data/TimingRecord.h"

namespace vt {

enum class LapColumn { LapNumber = 0, LapTime = 1, SplitTime = 2, Speed = 3 };
inline constexpr std::size_t kLapColumnCount = 4;
// The columns' headings, in the window's list, the clipboard and the printout.
inline constexpr const char* kLapColumnHeadings[kLapColumnCount] = {"Lap #", "Lap Time", "Split Time", "Speed"};

enum class StatisticsField { AverageTime = 0, FastestTime = 1, AverageSpeed = 2, FastestSpeed = 3 };
inline constexpr std::size_t kStatisticsFieldCount = 4;

// What one entry changed.
struct LapListChange {
    enum class Action {
        None,      // the entry shows nowhere
        WroteRow,  // row `row` was added or filled; it is then selected
        SetField,  // statistics field `field` changed
    };
    Action action = Action::None;
    std::size_t row = 0;
    StatisticsField field = StatisticsField::AverageTime;
};

// A row is open while both its "Split Time" and its "Speed" cells are empty,
// whatever its lap number: a split time or a lap speed fills the open last
// row, and one that finds none starts a row of its own so that it is never
// lost.
class LapList {
public:
    using Row = std::array<std::string, kLapColumnCount>;
    // A cell's text; by default as the window shows it ("0:01'10.12",
    // "Stop").
    using CellWriter = std::string (*)(const RowCell& cell);
    static std::string WindowText(const RowCell& cell);

    explicit LapList(CellWriter write = WindowText) : m_write(write) {}

    // Takes the next entry of the shown record.
    LapListChange Add(const LapEntry& entry);
    // An empty list and empty fields for the entries of `record` (-1: none).
    void Start(long record = -1);
    // The record whose entries these are (-1: none).
    long Record() const { return m_record; }

    std::size_t RowCount() const { return m_rows.size(); }
    const Row& RowAt(std::size_t row) const { return m_rows[row]; }
    const std::vector<Row>& Rows() const { return m_rows; }
    const std::string& Field(StatisticsField field) const { return m_fields[std::size_t(field)]; }
    // The row last added or filled (-1: none yet).
    long LastWritten() const { return m_lastWritten; }

private:
    CellWriter m_write;
    RecordRows m_rules{RowConsumer::LapList};
    std::vector<Row> m_rows;
    std::array<std::string, kStatisticsFieldCount> m_fields;
    long m_lastWritten = -1;
    long m_record = -1;
};

}  // namespace vt
