#include "view/LapListCtrl.h"

#include "view/Utf8.h"

wxIMPLEMENT_DYNAMIC_CLASS(CLapListCtrl, wxListCtrl);

long CLapListCtrl::Apply(const vt::LapListChange& change)
{
    switch (change.action) {
    case vt::LapListChange::Action::AppendRow:
        m_rows.push_back(change.cells);
        return long(m_rows.size() - 1);
    case vt::LapListChange::Action::FillLastRow: {
        const std::size_t column = std::size_t(change.column);
        m_rows.at(change.row)[column] = change.cells[column];
        return long(change.row);
    }
    case vt::LapListChange::Action::None:
    case vt::LapListChange::Action::SetField:
        break;
    }
    return -1;
}

void CLapListCtrl::ClearRows()
{
    m_rows.clear();
    SetItemCount(0);
    Refresh();
}

void CLapListCtrl::ShowRows(long changedRow)
{
    if (GetItemCount() != long(m_rows.size()))
        SetItemCount(long(m_rows.size()));
    if (changedRow >= 0)
        RefreshItem(changedRow);
}

wxString CLapListCtrl::OnGetItemText(long item, long column) const
{
    if (item < 0 || std::size_t(item) >= m_rows.size() || column < 0 || std::size_t(column) >= vt::kLapColumnCount)
        return wxString();
    return FromUtf8(m_rows[std::size_t(item)][std::size_t(column)]);
}
