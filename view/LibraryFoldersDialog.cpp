/*
 * Edits a list of folders in a private copy and redraws the table from it after each change.
 * Adding and removing both end in ShowFolders(), which rebuilds all the rows so that row i stays
 * m_folders[i]; RemoveSelected() depends on that match. Nothing here stores the result: it is
 * there to be read through Folders().
 */
#include "view/LibraryFoldersDialog.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/dirdlg.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>

#include "data/LibraryFolders.h"
#include "data/LibraryModel.h"
#include "resources/Strings.h"
#include "view/Utf8.h"

namespace vt {

LibraryFoldersDialog::LibraryFoldersDialog(wxWindow* parent, std::vector<std::string> folders, Holds holds)
    : wxDialog(parent, wxID_ANY, res::kLibraryFoldersTitle, wxDefaultPosition, wxSize(560, 320),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_folders(std::move(folders)),
      m_holds(std::move(holds))
{
    // Single selection makes the first selected row the whole selection, which RemoveSelected()
    // and OnUpdateRemove() count on.
    m_list = new wxListView(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_SINGLE_SEL);
    m_list->AppendColumn(res::kLibraryFolderHeading, wxLIST_FORMAT_LEFT, 340);
    m_list->AppendColumn(res::kLibraryRunsHeading, wxLIST_FORMAT_RIGHT, 80);
    m_list->AppendColumn(res::kLibraryFilesHeading, wxLIST_FORMAT_RIGHT, 80);
    auto* add = new wxButton(this, wxID_ADD, res::kLibraryAddFolder);
    m_remove = new wxButton(this, wxID_REMOVE, res::kLibraryRemoveFolder);

    auto* buttons = new wxBoxSizer(wxVERTICAL);
    buttons->Add(add, 0, wxEXPAND | wxBOTTOM, 6);
    buttons->Add(m_remove, 0, wxEXPAND);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(m_list, 1, wxEXPAND | wxRIGHT, 8);
    row->Add(buttons, 0);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(row, 1, wxEXPAND | wxALL, 10);
    column->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizer(column);

    add->Bind(wxEVT_BUTTON, &LibraryFoldersDialog::OnAdd, this);
    m_remove->Bind(wxEVT_BUTTON, &LibraryFoldersDialog::OnRemove, this);
    m_remove->Bind(wxEVT_UPDATE_UI, &LibraryFoldersDialog::OnUpdateRemove, this);
    ShowFolders();
}

void LibraryFoldersDialog::ShowFolders()
{
    m_list->DeleteAllItems();
    for (std::size_t i = 0; i < m_folders.size(); ++i) {
        // Calling an empty std::function would throw, so without m_holds both counts are zero.
        // With it, every folder is asked about again on each rebuild.
        const auto [runs, files] = m_holds ? m_holds(m_folders[i]) : std::pair<std::size_t, std::size_t>();
        const long item = m_list->InsertItem(long(i), FromUtf8(m_folders[i]));
        m_list->SetItem(item, 1, FromUtf8(GroupedNumber(runs)));
        m_list->SetItem(item, 2, FromUtf8(GroupedNumber(files)));
    }
}

void LibraryFoldersDialog::AddFolder(const std::string& folder)
{
    // The table is rebuilt only when AddLibraryFolder() returns true; an empty path never reaches
    // it.
    if (!folder.empty() && AddLibraryFolder(m_folders, folder))
        ShowFolders();
}

void LibraryFoldersDialog::RemoveSelected()
{
    const long item = m_list->GetFirstSelected();
    // GetFirstSelected() gives -1 when nothing is selected, and erasing at or past the end would
    // be undefined.
    if (item < 0 || std::size_t(item) >= m_folders.size())
        return;
    m_folders.erase(m_folders.begin() + item);
    // The rebuild drops the selection, so the Remove button goes grey until another row is picked.
    ShowFolders();
}

void LibraryFoldersDialog::OnAdd(wxCommandEvent&)
{
    wxDirDialog choose(this, res::kLibraryAddFolderPrompt, wxString(), wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
    if (choose.ShowModal() == wxID_OK)
        AddFolder(ToUtf8(choose.GetPath()));
}

void LibraryFoldersDialog::OnRemove(wxCommandEvent&) { RemoveSelected(); }

void LibraryFoldersDialog::OnUpdateRemove(wxUpdateUIEvent& event) { event.Enable(m_list->GetFirstSelected() >= 0); }

}  // namespace vt
