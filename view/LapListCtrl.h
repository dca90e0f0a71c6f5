// The lap list: a list control that asks for its cells as it draws them, so
// that a record of thousands of entries shows at once and a download adds
// rows without the control storing each one. The rows are the view's
// vt::LapList; the control only reads them.
#pragma once

#include <wx/listctrl.h>

#include "data/LapList.h"

namespace vt {

class LapListCtrl : public wxListCtrl {
public:
    LapListCtrl() = default;

    // The rows to draw; they outlive the control.
    void SetRows(const LapList* rows) { m_list = rows; }
    // Brings the control up to the rows: their number, and `changedRow`
    // drawn anew (-1: none). Rows emptied meanwhile are not drawn.
    void ShowRows(long changedRow);

protected:
    wxString OnGetItemText(long item, long column) const override;

private:
    const LapList* m_list = nullptr;

    wxDECLARE_DYNAMIC_CLASS(LapListCtrl);
};

}  // namespace vt
