// The Record box: a drop-down of the runs' names. Its list draws only the
// rows in sight and the names are kept packed, so a file of a hundred
// thousand runs opens and drops down at once. Typing jumps to the first name
// that starts with what was typed; the keys are a drop-down list's. A run
// chosen by the user is told as wxEVT_COMBOBOX.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <wx/arrstr.h>
#include <wx/combo.h>

namespace vt {

class RecordBox : public wxComboCtrl {
public:
    // Made by the form's template, with the style wxCB_READONLY.
    RecordBox();

    unsigned GetCount() const { return unsigned(m_ends.size()); }
    wxString GetString(unsigned index) const;
    // The name on show (wxNOT_FOUND: none). Setting it tells no one.
    using wxComboCtrl::GetSelection;
    using wxComboCtrl::SetSelection;
    int GetSelection() const { return m_selection; }
    void SetSelection(int index);

    void Append(const wxString& name);
    void Append(const wxArrayString& names);
    // `count` names in place of those there were, none on show; `nameOf`
    // gives each, in UTF-8.
    void Assign(std::size_t count, const std::function<std::string(std::size_t)>& nameOf);
    // The names behind move up by one; none is on show if it was this one.
    void Delete(unsigned index);
    void Clear() override;
    void ShowPopup() override;

    // Shows `index` and tells the window, as when the user chooses it.
    void Choose(int index);
    // The first name that starts with `typed`, any case (wxNOT_FOUND: none).
    int FindPrefix(const wxString& typed) const;
    // A key typed while the box or its list has the keyboard: what was typed
    // since the last pause, and where it leads (wxNOT_FOUND: nowhere).
    int TypeAhead(wxChar key);
    // What is typed next starts a new name: after a pause of this long (a
    // second unless set), a move with the keys, or the list opening or
    // closing.
    void SetTypingPause(std::chrono::milliseconds pause) { m_typingPause = pause; }
    void ForgetTyping() { m_typed.clear(); }
    // The length of the longest name appended, in bytes.
    std::size_t LongestName() const { return m_longest; }

protected:
    void DoSetPopupControl(wxComboPopup* popup) override;
#ifdef __WXMSW__
    // Programs that read another's window (accessibility helpers, test
    // drivers) ask a drop-down for its count and choice as they would a
    // system combo box.
    WXLRESULT MSWWindowProc(WXUINT message, WXWPARAM wParam, WXLPARAM lParam) override;
#endif

private:
    void AddName(const char* utf8, std::size_t length);
    // The list, if made, follows the number of names.
    void CountChanged();

    std::string m_names;                // the names, UTF-8, end to end
    std::vector<std::uint32_t> m_ends;  // where each ends in m_names
    std::size_t m_longest = 0;
    int m_selection = wxNOT_FOUND;
    wxString m_typed;
    std::chrono::steady_clock::time_point m_typedAt;
    std::chrono::milliseconds m_typingPause{1000};

    wxDECLARE_DYNAMIC_CLASS(RecordBox);
};

}  // namespace vt
