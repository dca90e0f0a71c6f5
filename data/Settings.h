// The user's settings as the program holds them while it runs: one object,
// made by the application, which reads and writes them at start and exit,
// and handed to whatever reads or changes one of them.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace vt {

class Settings {
public:
    // The record folder: the open, save and export dialogs start there,
    // downloads are named into it, and a save moves it to the saved file's
    // folder. UTF-8, no trailing separator except at a root.
    const std::string& DefaultPath() const { return m_strDefaultPath; }
    void SetDefaultPath(std::string path) { m_strDefaultPath = std::move(path); }

    // The library folders (UTF-8): their record files, subfolders included,
    // hold the runs already saved. A save adds its folder
    // (vt::AddLibraryFolder); a folder that is gone stays listed.
    const std::vector<std::string>& LibraryFolders() const { return m_libraryFolders; }
    void SetLibraryFolders(std::vector<std::string> folders) { m_libraryFolders = std::move(folders); }

    // The "Continue Save" menu item's check mark.
    bool ContinueSave() const { return m_bContinueSave; }
    void SetContinueSave(bool on) { m_bContinueSave = on; }

    // The lap chart below the form.
    bool ShowChart() const { return m_showChart; }
    void SetShowChart(bool show) { m_showChart = show; }
    // The share of the window's room beyond the form's and the chart's least
    // heights that the sash between them gives the form (0 to 1).
    double ListShare() const { return m_listShare; }
    void SetListShare(double share) { m_listShare = share; }

private:
    std::string m_strDefaultPath;
    std::vector<std::string> m_libraryFolders;
    bool m_bContinueSave = true;
    bool m_showChart = true;
    double m_listShare = 0.5;
};

}  // namespace vt
