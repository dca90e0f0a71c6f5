/*
 * Supplies the virtual list's cell texts from the shared LapList on demand, so ShowRows passes on
 * only counts and stale rows.
 */
#include "view/LapListCtrl.h"

#include "view/Utf8.h"

wxIMPLEMENT_DYNAMIC_CLASS(vt::LapListCtrl, wxListCtrl);

namespace vt {

void LapListCtrl::ShowRows(long changedRow)
{
    const long count = m_list != nullptr ? long(m_list->RowCount()) : 0;
    // An unchanged count is not set again, so filling a cell redraws just its row.
    if (GetItemCount() != count)
        SetItemCount(count);
    if (changedRow >= 0 && changedRow < count)
        RefreshItem(changedRow);
}

wxString LapListCtrl::OnGetItemText(long item, long column) const
{
    if (m_list == nullptr || item < 0 || std::size_t(item) >= m_list->RowCount() || column < 0 ||
        std::size_t(column) >= kLapColumnCount)
        return wxString();
    return FromUtf8(m_list->RowAt(std::size_t(item))[std::size_t(column)]);
}

}  // namespace vt
