/*
 * Draws the rows of a LibraryModel in a virtual table and turns the user's input into model
 * changes or calls on LibraryActions. Search text goes to SetFilter() and heading clicks to
 * SortBy(); ModelChanged() must follow either, because the control keeps only a row count and asks
 * for cell text as it paints. A table row number is also the model's row number, so it holds only
 * until the next filter or sort.
 */
#include "view/LibraryFrame.h"

#include <algorithm>
#include <chrono>

#include <wx/button.h>
#include <wx/persist/toplevel.h>
#include <wx/sizer.h>
#include <wx/srchctrl.h>
#include <wx/stattext.h>

#include <wx/filename.h>
#include <wx/msgdlg.h>

#include "data/FileSystem.h"
#include "data/LibraryModel.h"
#include "resources/Strings.h"
#include "view/FileDialogs.h"
#include "view/MessageDialog.h"
#include "view/Utf8.h"

namespace vt {

namespace {

// The columns' first widths, in the order of their headings.
constexpr int kColumnWidths[kLibraryColumnCount] = {80, 90, 50, 100, 100, 120, 220};

// "Date ▼": the heading of the column the rows are sorted by says which way.
wxString Heading(std::size_t column, const LibraryModel& model)
{
    wxString text = wxString::FromUTF8(kLibraryColumnHeadings[column]);
    if (std::size_t(model.SortColumn()) == column)
        text += model.SortAscending() ? wxString::FromUTF8(" \u25B2") : wxString::FromUTF8(" \u25BC");
    return text;
}

// The columns' widths as the user left them, kept beside the window's size
// and place. Saved by the window as it goes, while the table is whole (a
// window's destroy event comes when its own parts are gone already).
class PersistentColumns : public wxPersistentObject {
public:
    explicit PersistentColumns(wxListCtrl* list) : wxPersistentObject(list) {}
    wxString GetKind() const override { return "Columns"; }
    wxString GetName() const override { return "Library"; }
    void Save() const override
    {
        wxString widths;
        // With the first widths this gives "80,90,50,100,100,120,220".
        for (int c = 0; c < List()->GetColumnCount(); ++c)
            widths << (c == 0 ? "" : ",") << List()->GetColumnWidth(c);
        SaveValue("Widths", widths);
    }
    bool Restore() override
    {
        wxString widths;
        if (!RestoreValue("Widths", &widths))
            return false;
        const wxArrayString each = wxSplit(widths, ',');
        // Stops at the shorter of the two, so a saved list with too few or too many widths still
        // serves the columns it covers.
        for (std::size_t c = 0; c < each.size() && int(c) < List()->GetColumnCount(); ++c) {
            // A column dragged shut, or a width from a larger screen, stays
            // where the user can still reach its edge.
            long width = 0;
            // A part that is not a number leaves its column as it is. A saved 0 becomes 16, and
            // 5000 becomes 2000.
            if (each[c].ToLong(&width))
                List()->SetColumnWidth(int(c), int(std::clamp(width, 16L, 2000L)));
        }
        return true;
    }

private:
    wxListCtrl* List() const { return static_cast<wxListCtrl*>(GetObject()); }
};

}  // namespace

// With wxLC_VIRTUAL the control stores no cells, so the model, held by reference, must outlive it.
// Leaving out wxLC_SINGLE_SEL allows the two selected rows that Compare needs.
LibraryList::LibraryList(wxWindow* parent, const LibraryModel& model)
    : wxListCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_VIRTUAL | wxLC_HRULES),
      m_model(model)
{
}

wxString LibraryList::OnGetItemText(long item, long column) const
{
    // The control's row count changes only in ModelChanged(), so it can ask for a row the model no
    // longer has; that row gets empty text.
    if (item < 0 || std::size_t(item) >= m_model.RowCount() || column < 0 || std::size_t(column) >= kLibraryColumnCount)
        return wxString();
    return FromUtf8(m_model.CellText(std::size_t(item), LibraryColumn(column)));
}

LibraryFrame::LibraryFrame(wxWindow* parent, LibraryModel& model, LibraryActions& actions)
    : wxFrame(parent, wxID_ANY, wxString::Format("%s - %s", res::kLibraryTitle, res::kAppTitle), wxDefaultPosition,
              wxSize(820, 560)),
      m_model(model),
      m_actions(actions)
{
    auto* panel = new wxPanel(this);
    m_search = new wxSearchCtrl(panel, wxID_ANY, wxString(), wxDefaultPosition, wxSize(320, -1), wxTE_PROCESS_ENTER);
    m_search->ShowCancelButton(true);
    m_search->SetDescriptiveText(res::kLibrarySearchHint);
    m_count = new wxStaticText(panel, wxID_ANY, wxString());
    // Reserves the width of a long count; through top->GetMinSize() it also enters the window's
    // minimum size.
    m_count->SetMinSize(wxSize(m_count->GetTextExtent("100,000 of 100,000 runs").x, -1));
    m_list = new LibraryList(panel, m_model);
    for (std::size_t i = 0; i < kLibraryColumnCount; ++i)
        m_list->AppendColumn(Heading(i, m_model), wxLIST_FORMAT_LEFT, kColumnWidths[i]);
    m_progress = new wxStaticText(panel, wxID_ANY, wxString());
    m_skipped = new wxStaticText(panel, wxID_ANY, wxString());
    m_compare = new wxButton(panel, wxID_ANY, res::kLibraryCompare);
    m_export = new wxButton(panel, wxID_ANY, res::kLibraryExport);
    m_folders = new wxButton(panel, wxID_ANY, res::kLibraryFolders);

    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(m_search, 0, wxALIGN_CENTER_VERTICAL);
    top->Add(m_count, 1, wxALIGN_CENTER_VERTICAL | wxLEFT, 12);
    top->Add(m_compare, 0, wxALIGN_CENTER_VERTICAL);
    top->Add(m_export, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 8);
    top->Add(m_folders, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 8);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(top, 0, wxEXPAND | wxALL, 8);
    column->Add(m_list, 1, wxEXPAND | wxLEFT | wxRIGHT, 8);
    column->Add(m_progress, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 8);
    column->Add(m_skipped, 0, wxEXPAND | wxALL, 8);
    panel->SetSizer(column);
    // However small the user makes it, the search, the count and the buttons stay in reach.
    SetMinClientSize(wxSize(top->GetMinSize().x + 16, 240));

    m_search->Bind(wxEVT_TEXT, &LibraryFrame::OnSearch, this);
    // The hook sees a key before the focused control does, which lets OnKey() take Down and Escape
    // from the search box.
    Bind(wxEVT_CHAR_HOOK, &LibraryFrame::OnKey, this);
    m_list->Bind(wxEVT_LIST_COL_CLICK, &LibraryFrame::OnColumnClick, this);
    m_list->Bind(wxEVT_LIST_ITEM_ACTIVATED, &LibraryFrame::OnActivated, this);
    m_list->Bind(wxEVT_MOTION, &LibraryFrame::OnMotion, this);
    m_list->Bind(wxEVT_CHAR, &LibraryFrame::OnTableChar, this);
    m_compare->Bind(wxEVT_BUTTON, &LibraryFrame::OnCompare, this);
    m_compare->Bind(wxEVT_UPDATE_UI, &LibraryFrame::OnUpdateCompare, this);
    m_export->Bind(wxEVT_BUTTON, &LibraryFrame::OnExport, this);
    m_folders->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_actions.ManageFolders(); });

    // Its size and place are the user's, kept in the settings like the main window's.
    SetName("Library");
    wxPersistentRegisterAndRestore(this);
    // The manager takes over the PersistentColumns object. Restoring sets widths on existing
    // columns, so they must have been appended by now.
    wxPersistenceManager::Get().Register(m_list, new PersistentColumns(m_list));
    wxPersistenceManager::Get().Restore(m_list);
    ModelChanged();
}

LibraryFrame::~LibraryFrame() { wxPersistenceManager::Get().SaveAndUnregister(m_list); }

void LibraryFrame::Present()
{
    if (!IsShown())
        Show();
    if (IsIconized())
        Iconize(false);
    Raise();
    m_search->SetFocus();
}

// Rewrites all the headings, since a new sort column gains the arrow and the old one must lose it.
void LibraryFrame::ShowHeadings()
{
    for (std::size_t i = 0; i < kLibraryColumnCount; ++i) {
        wxListItem item;
        // Only the text is marked as set, so widths the user changed are kept.
        item.SetMask(wxLIST_MASK_TEXT);
        item.SetText(Heading(i, m_model));
        m_list->SetColumn(int(i), item);
    }
}

void LibraryFrame::ModelChanged()
{
    m_list->SetItemCount(long(m_model.RowCount()));
    // Filtering or sorting can change the rows while their number stays the same, so the repaint
    // is asked for explicitly.
    m_list->Refresh();
    const wxString count = FromUtf8(m_model.CountText());
    if (m_count->GetLabel() != count)
        m_count->SetLabel(count);
}

void LibraryFrame::ShowProgress(const std::string& line)
{
    const wxString text = FromUtf8(line);
    if (m_progress->GetLabel() != text)
        m_progress->SetLabel(text);
}

void LibraryFrame::ShowSkipped(const std::string& line, const std::string& names)
{
    const wxString text = FromUtf8(line);
    if (m_skipped->GetLabel() != text)
        m_skipped->SetLabel(text);
    // Set even when the line is unchanged, as the same text can stand for different files.
    m_skipped->SetToolTip(FromUtf8(names));
}

void LibraryFrame::OnSearch(wxCommandEvent&)
{
    m_model.SetFilter(ToUtf8(m_search->GetValue()));
    ModelChanged();
}

void LibraryFrame::OnKey(wxKeyEvent& event)
{
    // On some platforms the search control wraps a text field of its own, and the focus is then on
    // that child.
    const bool inSearch = FindFocus() == m_search || (FindFocus() != nullptr && FindFocus()->GetParent() == m_search);
    if (inSearch && event.GetKeyCode() == WXK_DOWN && m_model.RowCount() > 0) {
        // Down goes on into the table, at its first row.
        m_list->SetFocus();
        constexpr long state = wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED;
        if (m_list->GetSelectedItemCount() == 0)
            m_list->SetItemState(0, state, state);
        return;
    }
    // With the box already empty, Escape is passed on. Clear() sends a text event, so OnSearch()
    // drops the filter.
    if (event.GetKeyCode() == WXK_ESCAPE && !m_search->GetValue().empty()) {
        m_search->Clear();
        m_search->SetFocus();
        return;
    }
    event.Skip();
}

// Type-ahead for the table: characters typed within a second of each other build up m_typed, and
// the row FindRow() gives for it is selected. A result of RowCount() or more means no match.
void LibraryFrame::OnTableChar(wxKeyEvent& event)
{
    const wxChar typed = event.GetUnicodeKey();
    // Keys without a character, control characters and keys with modifiers stay with the list, and
    // so does a space while nothing has been typed.
    if (typed == WXK_NONE || typed < ' ' || event.HasAnyModifiers() || (typed == ' ' && m_typed.empty())) {
        event.Skip();
        return;
    }
    // A pause starts a new word, as in the system's own lists.
    const auto now = std::chrono::steady_clock::now();
    if (now - m_typedAt > std::chrono::seconds(1))
        m_typed.clear();
    m_typedAt = now;
    const long focused = m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED);
    const std::size_t from = focused < 0 ? 0 : std::size_t(focused);
    std::size_t row;
    if (m_typed.length() == 1 && m_typed[0] == typed) {
        // One key again and again steps through the rows that start with it.
        row = m_model.FindRow(from + 1, ToUtf8(m_typed));
    } else {
        // The search begins at the focused row, so a row that still matches stays chosen. With row
        // 4 focused and "b" typed, "e" looks for "be" from row 4, while a second "b" looks for "b"
        // from row 5. A key that finds nothing is not added to the word.
        row = m_model.FindRow(from, ToUtf8(m_typed + typed));
        if (row < m_model.RowCount())
            m_typed += typed;
    }
    if (row >= m_model.RowCount()) {
        wxBell();
        return;
    }
    constexpr long state = wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED;
    // Item -1 stands for all rows: the old selection goes first, or the new row would merely join
    // it.
    m_list->SetItemState(-1, 0, wxLIST_STATE_SELECTED);
    m_list->SetItemState(long(row), state, state);
    m_list->EnsureVisible(long(row));
}

void LibraryFrame::OnColumnClick(wxListEvent& event)
{
    const int column = event.GetColumn();
    if (column < 0 || std::size_t(column) >= kLibraryColumnCount)
        return;
    // From Date descending, another click on Date gives ascending. A click on Laps then gives Laps
    // descending, and a column other than these two starts ascending.
    const LibraryColumn chosen = LibraryColumn(column);
    // Again on the same column: the other way. A new column starts with
    // the newest, the largest, or A, as its values suit.
    const bool ascending = chosen == m_model.SortColumn() ? !m_model.SortAscending()
                                                          : !(chosen == LibraryColumn::Date || chosen == LibraryColumn::Laps);
    m_model.SortBy(chosen, ascending);
    ShowHeadings();
    ModelChanged();
}

std::vector<long> LibraryFrame::Selected() const
{
    std::vector<long> rows;
    for (long row = m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row >= 0;
         row = m_list->GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
        rows.push_back(row);
    return rows;
}

void LibraryFrame::OnActivated(wxListEvent& event)
{
    const long row = event.GetIndex();
    if (row < 0 || std::size_t(row) >= m_model.RowCount())
        return;
    // A run is passed on by its file and its place in it, since a row number means nothing outside
    // the current sort and filter.
    m_actions.OpenRun(m_model.PathOf(std::size_t(row)), m_model.PlaceOf(std::size_t(row)));
}

void LibraryFrame::OnCompare(wxCommandEvent&)
{
    const std::vector<long> rows = Selected();
    if (rows.size() != 2)
        return;
    // Selected() goes from top to bottom, so the upper row is the first run and the lower one the
    // run it is compared with.
    const auto first = std::size_t(rows[0]), second = std::size_t(rows[1]);
    m_actions.CompareRuns(m_model.PathOf(first), m_model.PlaceOf(first), m_model.PathOf(second),
                          m_model.PlaceOf(second));
}

void LibraryFrame::OnUpdateCompare(wxUpdateUIEvent& event) { event.Enable(m_list->GetSelectedItemCount() == 2); }

void LibraryFrame::OnExport(wxCommandEvent&)
{
    // The rows shown, in their order: what the user sees is what is written.
    wxString path;
    if (!AskSaveFileName(this, wxString(res::kLibraryExportName) + res::kCsvExtension, FromUtf8(m_actions.ExportFolder()),
                         res::kCsvFilter, res::kCsvExtension, path))
        return;
    const std::string csv = m_model.RowsCsv();
    std::string message;
    // The callback reports success only if every byte was written; on failure the text in message
    // is shown with the file name.
    const bool written = WriteFileWhole(
        ToUtf8(path), [&csv](std::FILE* file) { return std::fwrite(csv.data(), 1, csv.size(), file) == csv.size(); },
        message);
    if (!written) {
        MessageDialog box(this, res::kCannotOpenForWriting, wxFileName(path).GetFullName(), wxOK | wxICON_WARNING);
        box.SetExtendedMessage(FromUtf8(message));
        box.ShowModal();
    }
}

void LibraryFrame::OnMotion(wxMouseEvent& event)
{
    // A row's tooltip names every file that holds its run.
    int flags = 0;
    const long row = m_list->HitTest(event.GetPosition(), flags);
    // Motion events come in a stream, so the tooltip is rebuilt only when the pointer reaches
    // another row. Off the rows HitTest() gives -1 and the tip is empty.
    if (row != m_tipRow) {
        m_tipRow = row;
        wxString tip;
        if (row >= 0 && std::size_t(row) < m_model.RowCount()) {
            for (const std::string& path : m_model.FilesOf(std::size_t(row)))
                tip << (tip.empty() ? "" : "\n") << FromUtf8(path);
        }
        m_list->SetToolTip(tip);
    }
    event.Skip();
}

}  // namespace vt
