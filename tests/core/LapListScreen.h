// The lap list and statistics fields as the window holds them, changed only
// through LapListChange values, so a sequence of entries reads like the
// screen it gives.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "view/LapListRules.h"

namespace vt::test {

struct LapListScreen {
    using Row = std::array<std::string, kLapColumnCount>;

    std::vector<Row> rows;
    std::map<StatisticsField, std::string> fields;
    int selected = -1;

    void Apply(const LapListChange& c)
    {
        switch (c.action) {
        case LapListChange::Action::None:
            break;
        case LapListChange::Action::AppendRow:
            ASSERT_EQ(c.row, rows.size());
            rows.push_back(c.cells);
            selected = int(c.row);
            break;
        case LapListChange::Action::FillLastRow:
            ASSERT_EQ(c.row + 1, rows.size());
            rows.back()[std::size_t(c.column)] = c.cells[std::size_t(c.column)];
            selected = int(c.row);
            break;
        case LapListChange::Action::SetField:
            fields[c.field] = c.text;
            break;
        }
    }
};

}  // namespace vt::test
