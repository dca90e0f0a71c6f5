// The application object: single instance, settings, the default record
// folder, the one document with its frame and view, and the commands that
// belong to the application.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/iconbndl.h>

#include "app/DownloadController.h"
#include "app/FontSetup.h"
#include "app/LibraryController.h"
#include "app/LimitSingleInstance.h"
#include "data/Settings.h"
#include "device/DeviceFactory.h"

class wxConfigBase;
class wxDocManager;
class CMainFrame;
class CVT4410Doc;
class CVT4410View;
class CSystemTray;

class CVT4410App : public wxApp, public CLimitSingleInstance {
public:
    CVT4410App();
    ~CVT4410App() override;

    bool OnInit() override;
    int OnRun() override;
    int OnExit() override;
    // A slice of a download's news, then the toolkit's idle work.
    bool ProcessIdle() override;
    // What waits for an event loop (the library's folder watches) is made.
    void OnEventLoopEnter(wxEventLoopBase* loop) override;
    // The program sets no locale of its own, and the C locale reads left to
    // right: said at once, the toolkit does not build its table of every
    // language to find that out as the first window is made.
    wxLayoutDirection GetLayoutDirection() const override { return wxLayout_LeftToRight; }

    // The framework's New: offers to save a modified document, empties it
    // and runs the view's initial update again. False when the user cancels.
    bool NewDocument();
    // The framework's Open of one file: the file is read first into the side,
    // so a file that cannot be read is reported and changes nothing.
    bool OpenDocumentFile(const wxString& path);

    // Swaps the device the link talks to (the real timer or the simulated one)
    // and the source of its plug-in and pull-out notices.
    void UseDevice(vt::DeviceSetup setup);
    vt::DeviceWatcher* DeviceWatcher() const { return m_download->Watcher(); }
    vt::SimulatedTimer* Simulator() const { return m_download->Simulator(); }
    // The download: the connection to the timer, its reader and decoder.
    vt::DownloadController& Download() const { return *m_download; }
    // The library: every run of the library folders, and its window.
    vt::LibraryController& Library() const { return *m_library; }

    CMainFrame* MainFrame() const { return m_frame; }
    CVT4410Doc* Document() const { return m_doc; }
    CVT4410View* View() const { return m_view; }
    wxDocManager* DocManager() const { return m_docManager; }
    // Null when the program runs without a notification-area icon.
    CSystemTray* TrayIcon() const;

    // The settings, read at start and written at exit.
    vt::Settings& Settings() { return m_settings; }
    // The stored record folder as the program takes it at start: empty when
    // it names a file rather than a folder, `problem` then saying so.
    static std::string UsableDefaultPath(const std::string& stored, wxString& problem);
    // The library folders of `config`'s settings, in the stored form of
    // vt::ReadLibraryFolders; where none are stored, the record folder the
    // program works out at its first start (the Documents folder's
    // Velotrak), as vtd does.
    static std::vector<std::string> LibraryFoldersOf(wxConfigBase& config, const std::string& recordFolder = {});
    static void WriteLibraryFolders(wxConfigBase& config, const std::vector<std::string>& folders);

    // Started with "-tray": the window stays hidden behind the icon.
    bool StartsHidden() const { return m_bStartHidden; }
    void SetStartHidden(bool hidden) { m_bStartHidden = hidden; }

    // The last step of start-up, once the main window is drawn: the icon in
    // the notification area, with the main window's title as its tip.
    // Without a notification area the window stays on screen, closing it
    // ends the program and no files are taken by dropping. Run again, it
    // starts afresh.
    void CreateTrayIcon();

    // The settings, read at start and written at exit (and by a test that
    // starts again as a start would).
    void LoadSettings();
    void SaveSettings();

private:
    std::string WorkOutDefaultPath() const;
    bool ProcessCommandLine();
    void InitialUpdate();
    void ActivateFromOtherStart();

    void OnFileNew(wxCommandEvent& event);
    void OnFileOpen(wxCommandEvent& event);
    void OnContinueSave(wxCommandEvent& event);
    void OnHelpBox(wxCommandEvent& event);
    void OnUpdateHelpBox(wxUpdateUIEvent& event);
    void OnAppAbout(wxCommandEvent& event);
    void OnAppExit(wxCommandEvent& event);
    void OnPrintSetup(wxCommandEvent& event);
    void OnPrintPreview(wxCommandEvent& event);
    void OnViewLibrary(wxCommandEvent& event);
    // What the Library window asks of the main window.
    bool ShowLibraryRun(const std::string& path, std::size_t index);
    void CompareWithLibraryRun(const std::string& path, std::size_t index);

    std::unique_ptr<vt::FontSetup> m_fontSetup;
    wxDocManager* m_docManager = nullptr;
    CMainFrame* m_frame = nullptr;
    CVT4410Doc* m_doc = nullptr;
    CVT4410View* m_view = nullptr;
    vt::Settings m_settings;
    bool m_bStartHidden = false;
    std::unique_ptr<CSystemTray> m_trayIcon;
    wxIconBundle m_programIcons;  // the window's and the notification area's
    std::unique_ptr<vt::DownloadController> m_download;
    std::unique_ptr<vt::LibraryController> m_library;
    bool m_settingsLoaded = false;
    wxString m_folderProblem;  // said once the window is up
    bool m_starting = false;  // the command line's document is being made
    bool m_handedOver = false;  // a later start that only woke the first

    wxDECLARE_EVENT_TABLE();
};

wxDECLARE_APP(CVT4410App);
