// The lap list: a list control that asks for its cells as it draws them, so
// that a record of thousands of entries shows at once and a download adds
// rows without the control storing each one.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include <wx/listctrl.h>

#include "view/LapListRules.h"

class CLapListCtrl : public wxListCtrl {
public:
    using Cells = std::array<std::string, vt::kLapColumnCount>;

    CLapListCtrl() = default;

    // Applies one change of the rules to the rows and gives the row it
    // wrote, or -1 for none (a statistics field). The control shows it once
    // ShowRows is called.
    long Apply(const vt::LapListChange& change);
    // Empties the rows and the control.
    void ClearRows();
    // Empties the rows only: the control catches up at the next ShowRows
    // (and draws nothing it no longer has meanwhile).
    void ForgetRows() { m_rows.clear(); }
    // Brings the control up to the rows: their number, and `row` drawn anew.
    void ShowRows(long changedRow);
    std::size_t RowCount() const { return m_rows.size(); }

protected:
    wxString OnGetItemText(long item, long column) const override;

private:
    std::vector<Cells> m_rows;

    wxDECLARE_DYNAMIC_CLASS(CLapListCtrl);
};
