// The choice of a run to compare with: a list that asks for each line as it
// draws it, so that a document of a hundred thousand runs offers them at once.
#pragma once

#include <cstddef>
#include <functional>

#include <wx/dialog.h>

class wxListCtrl;

namespace vt {

class RunChoiceDialog : public wxDialog {
public:
    // Offers `count` lines, line i reading `text(i)`; the first is chosen.
    RunChoiceDialog(wxWindow* parent, const wxString& caption, const wxString& prompt, std::size_t count,
                    std::function<wxString(std::size_t)> text);

    std::size_t Count() const { return m_count; }
    wxString Text(std::size_t line) const { return m_text(line); }
    // The line chosen (-1: none).
    long Selection() const;
    void SetSelection(long line);

private:
    class Lines;
    Lines* m_lines = nullptr;
    std::size_t m_count;
    std::function<wxString(std::size_t)> m_text;
};

}  // namespace vt
