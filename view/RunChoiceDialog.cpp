/*
 * Lets the user pick one line from a list that stores no texts. The dialog keeps the line count
 * and a function giving each text; the list calls back through the dialog for the lines it draws.
 * The choice lives in the list control itself, where Selection reads it.
 */
#include "view/RunChoiceDialog.h"

#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace vt {

class RunChoiceDialog::Lines : public wxListCtrl {
public:
    Lines(wxWindow* parent, const RunChoiceDialog& owner)
        : wxListCtrl(parent, wxID_ANY, wxDefaultPosition, parent->FromDIP(wxSize(340, 260)),
                     wxLC_REPORT | wxLC_VIRTUAL | wxLC_SINGLE_SEL | wxLC_NO_HEADER),
          m_owner(owner)
    {
        AppendColumn(wxString());
    }

protected:
    wxString OnGetItemText(long item, long) const override { return m_owner.Text(std::size_t(item)); }

private:
    const RunChoiceDialog& m_owner;
};

// `text` is called whenever lines are drawn, so what it refers to must outlive the dialog.
RunChoiceDialog::RunChoiceDialog(wxWindow* parent, const wxString& caption, const wxString& prompt,
                                 std::size_t count, std::function<wxString(std::size_t)> text)
    : wxDialog(parent, wxID_ANY, caption, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_count(count),
      m_text(std::move(text))
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY, prompt), wxSizerFlags().Border());
    m_lines = new Lines(this, *this);
    m_lines->SetItemCount(long(count));
    sizer->Add(m_lines, wxSizerFlags(1).Expand().Border(wxLEFT | wxRIGHT));
    sizer->Add(CreateSeparatedButtonSizer(wxOK | wxCANCEL), wxSizerFlags().Expand().Border());
    SetSizerAndFit(sizer);
    // The one column takes the list's width, less room for its scroll bar.
    m_lines->SetColumnWidth(0, m_lines->GetClientSize().x);
    // Does nothing when there are no lines; Selection then gives -1.
    SetSelection(0);
    m_lines->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent&) { EndModal(wxID_OK); });
    // The keys move through the runs from the start: Windows would give
    // them to the default button, where Down moves to Cancel.
    Bind(wxEVT_SHOW, [this](wxShowEvent& event) {
        event.Skip();
        if (event.IsShown())
            CallAfter([this] { m_lines->SetFocus(); });
    });
    CentreOnParent();
}

long RunChoiceDialog::Selection() const
{
    return m_lines->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
}

void RunChoiceDialog::SetSelection(long line)
{
    if (line < 0 || std::size_t(line) >= m_count)
        return;
    // The focus goes along with the selection, as the arrow keys move from the focused line.
    constexpr long state = wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED;
    m_lines->SetItemState(line, state, state);
    m_lines->EnsureVisible(line);
}

}  // namespace vt
