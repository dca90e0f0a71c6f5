/*
 * Keeps a list of names in one UTF-8 string with an array of end offsets, and shows it through a
 * combo control whose drop-down draws rows on demand. RecordBoxList holds no names: it asks the
 * box for text, count and selection, and hands the user's choice back through Choose(), which also
 * sends wxEVT_COMBOBOX. The list's window is made on the first drop-down, so code that updates it
 * checks that it exists. Type-ahead state lives in the box and is shared by the closed box and the
 * open list.
 */
#include "view/RecordBox.h"

#include <algorithm>
#include <cctype>

#include <wx/dc.h>
#include <wx/settings.h>
#include <wx/vlbox.h>
#ifdef __WXMSW__
#include <wx/msw/wrapwin.h>
#endif

wxIMPLEMENT_DYNAMIC_CLASS(vt::RecordBox, wxComboCtrl);

namespace vt {

namespace {

// Caps the height of the list and is also the step of Page Up and Page Down while the box is
// closed.
constexpr int kRowsShown = 20;

// Names lie back to back without terminators, hence the length. The casts matter because
// std::tolower is undefined for negative values, which bytes above 127 are where char is signed.
bool StartsWithAnyCase(const char* name, std::size_t length, const std::string& prefix)
{
    if (length < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(name[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

// The list that drops down: it draws only the rows in sight, each name
// asked of the box as it is drawn.
class RecordBoxList : public wxVListBox, public wxComboPopup {
public:
    bool Create(wxWindow* parent) override
    {
        if (!wxVListBox::Create(parent, wxID_ANY, wxPoint(0, 0), wxDefaultSize, wxBORDER_SIMPLE))
            return false;
        SetFont(m_combo->GetFont());
        m_rowHeight = GetCharHeight() + 4;
        SetItemCount(Box().GetCount());
        Bind(wxEVT_MOTION, &RecordBoxList::OnMotion, this);
        Bind(wxEVT_LEFT_UP, &RecordBoxList::OnLeftUp, this);
        Bind(wxEVT_KEY_DOWN, &RecordBoxList::OnKeyDown, this);
        Bind(wxEVT_CHAR, &RecordBoxList::OnChar, this);
        return true;
    }
    // Made when it first drops down: the first look of the form has no
    // need of it, and making it took the start over a millisecond.
    bool LazyCreate() override { return true; }
    wxWindow* GetControl() override { return this; }
    wxString GetStringValue() const override { return m_combo->GetValue(); }
    // The box says which name is on show; nothing to look up.
    void SetStringValue(const wxString&) override {}

    void OnPopup() override
    {
        Box().ForgetTyping();
        SetItemCount(Box().GetCount());
        const int selected = Box().GetSelection();
        if (selected != wxNOT_FOUND)
            SetSelection(selected);
    }

    void OnDismiss() override { Box().ForgetTyping(); }

    wxSize GetAdjustedSize(int minWidth, int, int maxHeight) override
    {
        // LongestName() counts bytes, so letters outside ASCII make the list wider than its text
        // needs. 30 bytes at a character width of 7 give 30 * 8 + 8 = 248 pixels.
        const int widest = int(Box().LongestName()) * (m_combo->GetCharWidth() + 1) + 8;
        const int rows = std::min(int(Box().GetCount()), kRowsShown);
        // An empty list still gets one row. With 100 names and rows 20 high the height is 20 * 20
        // + 2 = 402.
        int height = std::max(rows, 1) * m_rowHeight + 2;
        if (maxHeight > 0)
            height = std::min(height, maxHeight);
        return wxSize(std::max(minWidth, widest), height);
    }

    // Keys while the box is closed: a drop-down list's.
    void OnComboKeyEvent(wxKeyEvent& event) override
    {
        const int count = int(Box().GetCount());
        const int selected = Box().GetSelection();
        // wxNOT_FOUND is -1, so with nothing selected Down leads to row 0 and Up to -2, which is
        // clamped to 0.
        int next = selected;
        switch (event.GetKeyCode()) {
        case WXK_UP:
        case WXK_LEFT:
            next = selected - 1;
            break;
        case WXK_DOWN:
        case WXK_RIGHT:
            next = selected + 1;
            break;
        case WXK_PAGEUP:
            next = selected - kRowsShown;
            break;
        case WXK_PAGEDOWN:
            next = selected + kRowsShown;
            break;
        case WXK_HOME:
            next = 0;
            break;
        case WXK_END:
            next = count - 1;
            break;
        default:
            event.Skip();
            return;
        }
        Box().ForgetTyping();
        // With no rows the upper bound of the clamp would be -1, below the lower one, which
        // std::clamp does not allow.
        if (count == 0)
            return;
        next = std::clamp(next, 0, count - 1);
        if (next != selected)
            Box().Choose(next);
    }

    void OnComboCharEvent(wxKeyEvent& event) override
    {
        const int found = Box().TypeAhead(event.GetUnicodeKey());
        if (found == wxNOT_FOUND) {
            event.Skip();
            return;
        }
        if (found != Box().GetSelection())
            Box().Choose(found);
    }

private:
    RecordBox& Box() const { return static_cast<RecordBox&>(*m_combo); }

    void OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const override
    {
        dc.SetFont(GetFont());
        dc.SetTextForeground(wxSystemSettings::GetColour(IsSelected(n) ? wxSYS_COLOUR_HIGHLIGHTTEXT
                                                                       : wxSYS_COLOUR_LISTBOXTEXT));
        dc.DrawText(Box().GetString(unsigned(n)), rect.x + 3, rect.y + (rect.height - dc.GetCharHeight()) / 2);
    }
    wxCoord OnMeasureItem(size_t) const override { return m_rowHeight; }

    // The row is read before the list closes and the event goes out after, so its handlers find
    // the list already dismissed. It is sent even when the row was the current one.
    void ChooseSelected()
    {
        const int selected = GetSelection();
        Dismiss();
        if (selected != wxNOT_FOUND)
            Box().Choose(selected);
    }

    // As in any drop-down list, the row under the pointer is the one marked.
    void OnMotion(wxMouseEvent& event)
    {
        const int row = VirtualHitTest(event.GetPosition().y);
        if (row != wxNOT_FOUND && row != GetSelection())
            SetSelection(row);
        event.Skip();
    }

    void OnLeftUp(wxMouseEvent& event)
    {
        const int row = VirtualHitTest(event.GetPosition().y);
        if (row != wxNOT_FOUND)
            SetSelection(row);
        ChooseSelected();
    }

    // Moving the mark in the open list does not change the box; only Enter or a click does, and
    // Escape leaves the box's selection alone.
    void OnKeyDown(wxKeyEvent& event)
    {
        switch (event.GetKeyCode()) {
        case WXK_RETURN:
        case WXK_NUMPAD_ENTER:
            ChooseSelected();
            break;
        case WXK_ESCAPE:
            Dismiss();
            break;
        case WXK_UP:
        case WXK_DOWN:
        case WXK_PAGEUP:
        case WXK_PAGEDOWN:
        case WXK_HOME:
        case WXK_END:
            Box().ForgetTyping();
            event.Skip();  // the list moves its mark itself
            break;
        default:
            event.Skip();
        }
    }

    void OnChar(wxKeyEvent& event)
    {
        const int found = Box().TypeAhead(event.GetUnicodeKey());
        if (found == wxNOT_FOUND) {
            event.Skip();
            return;
        }
        SetSelection(found);
    }

    wxCoord m_rowHeight = 16;
};

}  // namespace

RecordBox::RecordBox()
{
    // A box without a text field of its own is not given the keyboard on
    // GTK unless it says it takes it; once its window is made.
    Bind(wxEVT_CREATE, [this](wxWindowCreateEvent& event) {
        // Creation events of child windows also travel up to the box, so the source is checked.
        if (event.GetWindow() == this)
            SetCanFocus(true);
        event.Skip();
    });
}

// For "Al" and "Bob" m_names is "AlBob" and m_ends is {2, 5}: name 1 begins at the end before it,
// 2, and is 5 - 2 = 3 bytes long.
wxString RecordBox::GetString(unsigned index) const
{
    if (index >= m_ends.size())
        return wxString();
    const std::uint32_t begin = index == 0 ? 0 : m_ends[index - 1];
    return wxString::FromUTF8(m_names.data() + begin, m_ends[index] - begin);
}

// Shows a name without sending wxEVT_COMBOBOX; Choose() is the one that tells listeners. An index
// out of range clears the box.
void RecordBox::SetSelection(int index)
{
    if (index < 0 || unsigned(index) >= GetCount())
        index = wxNOT_FOUND;
    m_selection = index;
    SetText(index == wxNOT_FOUND ? wxString() : GetString(unsigned(index)));
    if (IsPopupShown()) {
        auto* list = static_cast<wxVListBox*>(GetPopupControl()->GetControl());
        list->SetSelection(index);
    }
}

// Leaves the list's count alone, so callers finish with CountChanged(), once for a whole batch.
// Offsets are 32 bits wide, which limits all the names together to under 4 GiB.
void RecordBox::AddName(const char* utf8, std::size_t length)
{
    m_names.append(utf8, length);
    m_ends.push_back(std::uint32_t(m_names.size()));
    m_longest = std::max(m_longest, length);
}

void RecordBox::Append(const wxString& name)
{
    const wxScopedCharBuffer utf8 = name.utf8_str();
    AddName(utf8.data(), utf8.length());
    CountChanged();
}

void RecordBox::Append(const wxArrayString& names)
{
    m_ends.reserve(m_ends.size() + names.size());
    for (const wxString& name : names) {
        const wxScopedCharBuffer utf8 = name.utf8_str();
        AddName(utf8.data(), utf8.length());
    }
    CountChanged();
}

// Asks nameOf for each name twice, first for its length and then for its text, so it should give
// the same answer both times. The old names and the selection are dropped first.
void RecordBox::Assign(std::size_t count, const std::function<std::string(std::size_t)>& nameOf)
{
    Clear();
    // Room for exactly the names: a list of a hundred thousand takes no
    // more than their letters and an end each.
    std::size_t letters = 0;
    for (std::size_t i = 0; i < count; ++i)
        letters += nameOf(i).size();
    m_names.reserve(letters);
    m_ends.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::string name = nameOf(i);
        AddName(name.data(), name.size());
    }
    CountChanged();
}

void RecordBox::Delete(unsigned index)
{
    if (index >= GetCount())
        return;
    const std::uint32_t begin = index == 0 ? 0 : m_ends[index - 1];
    const std::uint32_t length = m_ends[index] - begin;
    // Deleting name 1 from "AlBobCy" with ends {2, 5, 7} leaves "AlCy" and {2, 7}; the later end
    // then moves back by 3, giving {2, 4}.
    m_names.erase(begin, length);
    m_ends.erase(m_ends.begin() + index);
    for (auto end = m_ends.begin() + index; end != m_ends.end(); ++end)
        *end -= length;
    // Losing the selected name clears the box. A selection further down keeps its name and text,
    // so only its number changes.
    if (m_selection == int(index))
        SetSelection(wxNOT_FOUND);
    else if (m_selection > int(index))
        --m_selection;
    CountChanged();
}

void RecordBox::Clear()
{
    // Swapping with an empty object gives the memory back, which clear() need not do.
    std::string().swap(m_names);
    std::vector<std::uint32_t>().swap(m_ends);
    m_longest = 0;
    SetSelection(wxNOT_FOUND);
    CountChanged();
}

void RecordBox::Choose(int index)
{
    SetSelection(index);
    wxCommandEvent event(wxEVT_COMBOBOX, GetId());
    event.SetEventObject(this);
    event.SetInt(m_selection);
    event.SetString(GetValue());
    ProcessWindowEvent(event);
}

int RecordBox::FindPrefix(const wxString& typed) const
{
    const wxScopedCharBuffer utf8 = typed.utf8_str();
    const std::string prefix(utf8.data(), utf8.length());
    std::uint32_t begin = 0;
    for (std::size_t i = 0; i < m_ends.size(); ++i) {
        if (StartsWithAnyCase(m_names.data() + begin, m_ends[i] - begin, prefix))
            return int(i);
        begin = m_ends[i];
    }
    return wxNOT_FOUND;
}

int RecordBox::TypeAhead(wxChar key)
{
    // Control characters are not typing and leave the word so far untouched.
    if (key == WXK_NONE || key < WXK_SPACE || key == WXK_DELETE)
        return wxNOT_FOUND;
    const auto now = std::chrono::steady_clock::now();
    if (now - m_typedAt > m_typingPause)
        m_typed.clear();
    m_typedAt = now;
    m_typed += key;
    const int found = FindPrefix(m_typed);
    // A key that leads nowhere after others starts a new search of its own.
    if (found == wxNOT_FOUND && m_typed.length() > 1) {
        // With "Lap" and "Run" in the list, L then R finds nothing for "LR", so the search starts
        // over with "R" and gives "Run".
        m_typed = key;
        return FindPrefix(m_typed);
    }
    return found;
}

#ifdef __WXMSW__
// Answers the standard combo box messages for count and selection from the box's own data, as
// there is no native list behind it.
WXLRESULT RecordBox::MSWWindowProc(WXUINT message, WXWPARAM wParam, WXLPARAM lParam)
{
    switch (message) {
    case CB_GETCOUNT:
        return WXLRESULT(GetCount());
    case CB_GETCURSEL:
        return m_selection == wxNOT_FOUND ? CB_ERR : WXLRESULT(m_selection);
    default:
        return wxComboCtrl::MSWWindowProc(message, wParam, lParam);
    }
}
#endif

void RecordBox::ShowPopup()
{
    EnsurePopupControl();
    if (!GetPopupControl()->IsCreated()) {
        CreatePopup();
        // The list's window, a child of the box, took from the box the
        // keyboard it had said it takes.
        SetCanFocus(true);
    }
    wxComboCtrl::ShowPopup();
}

void RecordBox::DoSetPopupControl(wxComboPopup* popup)
{
    // The base class passes null when no popup was set, and the box then supplies its own list.
    wxComboCtrl::DoSetPopupControl(popup != nullptr ? popup : new RecordBoxList);
}

void RecordBox::CountChanged()
{
    EnsurePopupControl();
    // A list not yet made reads the count itself in Create().
    if (wxComboPopup* popup = GetPopupControl(); popup != nullptr && popup->IsCreated())
        static_cast<wxVListBox*>(popup->GetControl())->SetItemCount(GetCount());
}

}  // namespace vt
