// The Library window's "Folders...": the library folders, each with the
// runs and files it holds, to add to and remove from.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <wx/dialog.h>

class wxButton;
class wxListView;

namespace vt {

class LibraryFoldersDialog : public wxDialog {
public:
    // What a folder holds: its runs and its record files.
    using Holds = std::function<std::pair<std::size_t, std::size_t>(const std::string& folder)>;

    LibraryFoldersDialog(wxWindow* parent, std::vector<std::string> folders, Holds holds);

    // The list as the user left it.
    const std::vector<std::string>& Folders() const { return m_folders; }

    wxListView* List() const { return m_list; }
    // Adds `folder` as Add... does (for the tests: the folder chooser is the system's).
    void AddFolder(const std::string& folder);
    void RemoveSelected();

private:
    void ShowFolders();
    void OnAdd(wxCommandEvent& event);
    void OnRemove(wxCommandEvent& event);
    void OnUpdateRemove(wxUpdateUIEvent& event);

    std::vector<std::string> m_folders;
    Holds m_holds;
    wxListView* m_list = nullptr;
    wxButton* m_remove = nullptr;
};

}  // namespace vt
