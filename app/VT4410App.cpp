#include "app/VT4410App.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <future>

#include <wx/config.h>
#include <wx/fileconf.h>
#include <wx/docview.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/imagpng.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/stdpaths.h>
#include <wx/utils.h>
#include <wx/xrc/xmlres.h>

#include "app/AboutDlg.h"
#include "app/AppSignals.h"
#include "app/HelpBox.h"
#include "app/MainFrame.h"
#include "app/Resources.h"
#include "app/SystemTray.h"
#include "view/Utf8.h"
#include "app/VT4410Doc.h"
#include "data/DefaultRecordFolder.h"
#include "data/FileSystem.h"
#include "data/LibraryFolders.h"
#include "data/RecordFile.h"
#include "data/ReplaceGuard.h"
#include "view/MessageDialog.h"
#ifdef __WXMSW__
#include "app/CommandLine_win.h"
#endif
#include "resources/Strings.h"
#include "view/CVT4410View.h"
#include "view/FileDialogs.h"
#include "view/LibraryFoldersDialog.h"
#include "view/RecordPrintout.h"

namespace {

// The document manager keeps the recent-file list of four.
class DocumentManager : public wxDocManager {
public:
    // Initialised only once constructed, so that our file history is made.
    DocumentManager() : wxDocManager(0, false)
    {
        Initialize();
        // Printed pages keep clear of the paper's edge until the page set-up
        // gives margins of its own (millimetres).
        GetPageSetupDialogData().SetMarginTopLeft(wxPoint(15, 15));
        GetPageSetupDialogData().SetMarginBottomRight(wxPoint(15, 15));
    }
    wxFileHistory* OnCreateFileHistory() override { return new wxFileHistory(vt::res::kRecentFileCount); }
};

wxString SettingsEntry(const char* name) { return wxString("/") + vt::res::kSettingsSection + "/" + name; }

const wxString kRecentFilesGroup = "/Recent File List";

// The user's documents folder (UTF-8); empty when there is none.
std::string DocumentsFolder()
{
    const wxString documents = wxStandardPaths::Get().GetDocumentsDir();
#ifdef __WXMSW__
    return vt::ToUtf8(documents);  // the shell's Documents folder
#else
    // With no documents entry in user-dirs.dirs the toolkit answers the home
    // folder itself, which the rule takes as none.
    return vt::XdgDocumentsFolder(vt::ToUtf8(wxGetUserHome()),
                                  documents.empty() ? std::nullopt : std::optional(vt::ToUtf8(documents)));
#endif
}

// The record folder where none is stored, and the library's where none is:
// not made here.
std::string DefaultRecordFolderHere()
{
    // Without a folder of the program the window still needs one: the
    // root's.
    std::string program = vt::ToUtf8(wxFileName(wxStandardPaths::Get().GetExecutablePath()).GetPath());
    if (program.empty())
        program = vt::kPathSeparator;
    return vt::DefaultRecordFolder(DocumentsFolder(), program);
}

}  // namespace

wxBEGIN_EVENT_TABLE(CVT4410App, wxApp)
    EVT_MENU(wxID_NEW, CVT4410App::OnFileNew)
    EVT_MENU(wxID_OPEN, CVT4410App::OnFileOpen)
    EVT_MENU(XRCID("ID_CONTINUE_SAVE"), CVT4410App::OnContinueSave)
    EVT_MENU(XRCID("ID_HELP_BOX"), CVT4410App::OnHelpBox)
    EVT_UPDATE_UI(XRCID("ID_HELP_BOX"), CVT4410App::OnUpdateHelpBox)
    EVT_MENU(wxID_ABOUT, CVT4410App::OnAppAbout)
    EVT_MENU(wxID_EXIT, CVT4410App::OnAppExit)
    EVT_MENU(wxID_PRINT_SETUP, CVT4410App::OnPrintSetup)
    EVT_MENU(wxID_PREVIEW, CVT4410App::OnPrintPreview)
    EVT_MENU(XRCID("ID_VIEW_LIBRARY"), CVT4410App::OnViewLibrary)
wxEND_EVENT_TABLE()

CVT4410App::CVT4410App()
{
    SetAppName(vt::res::kAppTitle);
    SetVendorName(vt::res::kRegistryKey);
}

CVT4410App::~CVT4410App() = default;

bool CVT4410App::OnInit()
{
    // A later start only hands over: it ends with no window and no settings
    // touched.
    switch (TakeRole()) {
    case vt::InstanceRole::First:
        break;
    case vt::InstanceRole::HandedOver:
        m_handedOver = true;
        return true;  // OnRun ends at once, with success
    case vt::InstanceRole::Refused:
        return false;  // the reason has been shown
    }

    // Fontconfig reads its files meanwhile the theme loads; a start that
    // only hands over shows no text and needs none of it.
    m_fontSetup = std::make_unique<vt::FontSetup>();

    // The icons and the About box picture are PNG, and nothing else is read.
    wxImage::AddHandler(new wxPNGHandler);
    // The icons are decoded on a thread of their own too, as the theme
    // loads; no image handler may be added until they are.
    std::future<std::vector<wxImage>> iconImages = std::async(std::launch::async, vt::res::DecodeProgramIcons);
    // So is the resource file read, for nothing is made of it before the
    // main window's bars.
    std::future<bool> resources = std::async(std::launch::async, vt::res::LoadResources);

    LoadSettings();

    m_docManager = new DocumentManager;
    wxDocTemplate* docTemplate =
        new wxDocTemplate(m_docManager, vt::res::kFilterName, vt::RecordFilePattern(), "",
                          wxString(vt::res::kFilterExtension).Mid(1), "Velotrak.Document",
                          vt::res::kFileTypeName, wxCLASSINFO(CVT4410Doc), wxCLASSINFO(CVT4410View));
    {
        wxConfigBase* config = wxConfigBase::Get();
        config->SetPath(kRecentFilesGroup);
        m_docManager->FileHistoryLoad(*config);
        config->SetPath("/");
    }

    // The device: the real timer, or the simulated one when VT4410_DEVICE
    // names a stream ("sim:FILE"). Downloads are named into the record folder.
    m_download = std::make_unique<vt::DownloadController>(m_settings);
    {
        vt::DeviceSetup setup;
        std::string error;
        // Read through the toolkit: on Windows it is the wide environment,
        // so a stream file may have any name.
        wxString name;
        const std::string device = wxGetEnv("VT4410_DEVICE", &name) ? vt::ToUtf8(name) : std::string();
        if (!vt::MakeDeviceSetup(device.empty() ? nullptr : device.c_str(), setup, error))
            std::fprintf(stderr, "VT4410: %s\n", error.c_str());
        UseDevice(std::move(setup));
    }

    // One frame, one document and one view for the whole run; New and Open
    // give the document new contents.
    m_frame = new CMainFrame(m_settings);
    if (!resources.get()) {
        std::fputs("VT4410: the built-in resources cannot be loaded\n", stderr);
        m_frame->Destroy();
        return false;
    }
    m_frame->MakeBars();
    SetTopWindow(m_frame);
    m_frame->Bind(wxEVT_DESTROY, [this](wxWindowDestroyEvent& event) {
        if (event.GetEventObject() == m_frame) {
            m_frame = nullptr;
            // The icon's hidden helper window would keep the loop going.
            ExitMainLoop();
        }
        event.Skip();
    });
    m_doc = new CVT4410Doc(m_settings);
    m_doc->SetDocumentTemplate(docTemplate);
    m_doc->SetDocumentName(vt::res::kFilterName);
    m_docManager->AddDocument(m_doc);
    m_view = new CVT4410View(m_settings, m_docManager->GetPageSetupDialogData());
    m_view->SetDocument(m_doc);
    if (!m_view->CreateForm(m_frame, m_settings.ShowChart())) {
        m_frame->Destroy();
        return false;
    }
    m_view->SetCaptionWriter([frame = m_frame](const wxString& title) { frame->ShowCaption(title); });
    m_frame->SetView(m_view);
    m_frame->SetDownload(m_download.get());
    m_download->Attach(*m_doc, *m_frame, {m_frame, &m_view->Form(), &m_view->Chart()});
    m_docManager->ActivateView(m_view);

    // Exactly "-tray" after the program name starts hidden.
#ifdef __WXMSW__
    // Windows keeps the line as typed: "-tray " is not the switch.
    const wxString commandLine = vt::FromUtf8(vt::ProcessCommandLineTail());
#else
    wxString commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            commandLine += ' ';
        commandLine += argv[i];
    }
#endif
    m_bStartHidden = commandLine == "-tray";

    // A timer found now does not bring the window up: it is shown below,
    // or stays hidden for "-tray".
    m_starting = true;
    ProcessCommandLine();
    m_starting = false;

    // Before the window can be seen: from then on a termination request
    // is a real close, not the end of the process.
    vt::CloseOnTerminationRequest([this] {
        // Every top-level window may pass the request on: ask once.
        if (m_frame == nullptr || m_frame->IsBeingDeleted())
            return true;
        if (!m_frame->RealClose())
            return false;
        // Nothing else may be going on: wake the idle step that deletes the
        // closed window and so ends the loop.
        wxWakeUpIdle();
        return true;
    });
    vt::SaveWhenTheSessionEnds([this] {
        if (m_settingsLoaded)
            SaveSettings();
    });

    if (m_bStartHidden)
        m_frame->Hide();
    else
        m_frame->Show();
    // The icons wait until the window is drawn: the window manager takes
    // them as well from a window already on screen (handed over with the
    // window, the largest held its showing up by a millisecond, and making
    // them half of one more), and the notification area's icon is made of
    // them.
    m_frame->CallAfter([this, icons = iconImages.share()] {
        if (m_frame == nullptr)
            return;
        m_programIcons = vt::res::ProgramIcons(icons.get());
        m_frame->SetIcons(m_programIcons);
        CreateTrayIcon();
    });
    // The library is read beside the window, once the window is up: the
    // first window needs none of it.
    m_library = std::make_unique<vt::LibraryController>(vt::LibraryController::MainWindow{
        [this](const std::string& path, std::size_t index) { return ShowLibraryRun(path, index); },
        [this](const std::string& path, std::size_t index) { CompareWithLibraryRun(path, index); },
        [this] { return m_settings.DefaultPath(); },
        [this](const std::vector<std::string>& folders) -> std::optional<std::vector<std::string>> {
            vt::LibraryFoldersDialog dialog(m_library->Window(), folders,
                                            [this](const std::string& folder) { return m_library->Holds(folder); });
            if (dialog.ShowModal() != wxID_OK)
                return std::nullopt;
            m_settings.SetLibraryFolders(dialog.Folders());
            return dialog.Folders();
        }});
    // The library's model is the one index of the runs saved: the document's
    // marks take their candidates from it, once it is read.
    m_doc->SetLibrary([this](const vt::RecordList& runs) -> std::optional<vt::RunCandidates> {
        if (m_library == nullptr || !m_library->Read())
            return std::nullopt;
        return m_library->Model().CandidatesOf(runs);
    });
    m_library->SetChangeWatch([this] { m_doc->LibraryChanged(m_library->SkippedText()); });
    m_doc->SetSaveWatch([this](const std::string& path) {
        // A save into a folder of its own made it a library folder.
        if (m_settings.LibraryFolders() != m_library->Folders())
            m_library->UseFolders(m_settings.LibraryFolders());
        else
            m_library->FileSaved(path);
    });
    m_frame->CallAfter([this] { m_library->UseFolders(m_settings.LibraryFolders()); });
    ListenForActivation([this] { ActivateFromOtherStart(); });
    if (!m_folderProblem.empty()) {
        m_frame->CallAfter([this] {
            vt::MessageDialog(m_frame, m_folderProblem, vt::res::kAppTitle, wxOK | wxICON_WARNING).ShowModal();
        });
    }
    return true;
}

int CVT4410App::OnRun()
{
    if (m_handedOver)
        return 0;
    return wxApp::OnRun();
}

void CVT4410App::OnEventLoopEnter(wxEventLoopBase* loop)
{
    wxApp::OnEventLoopEnter(loop);
    if (m_library != nullptr)
        m_library->LoopEntered();
}

bool CVT4410App::ProcessIdle()
{
    // Not an idle handler bound to the application: a slice may draw at once
    // (the status bar does), and events reaching this object meanwhile must
    // not find its handler list in the middle of a walk. The slice comes
    // first: the windows' own idle work follows it (the lap list lays out
    // its new rows there, and draws nothing until it has).
    const bool slices = m_download != nullptr && m_download->ProcessIdle();
    return wxApp::ProcessIdle() || slices;
}

int CVT4410App::OnExit()
{
    if (m_settingsLoaded)
        SaveSettings();
    // The icon goes while the toolkit is still there to take it away.
    m_trayIcon.reset();
    if (m_download != nullptr)
        m_download->Detach();
    // The library's window goes while the main window it tells of its end
    // still has its view.
    m_library.reset();
    // Every question was asked when the window closed. The document outlives
    // its view by design, so both go here before the manager. A main window
    // still there (the window tests') forwards nothing to the view from now.
    if (m_frame != nullptr)
        m_frame->SetView(nullptr);
    delete m_view;
    delete m_doc;
    delete m_docManager;
    m_docManager = nullptr;
    m_doc = nullptr;
    m_view = nullptr;
    m_frame = nullptr;
    m_download.reset();
    delete wxConfigBase::Set(nullptr);
    return wxApp::OnExit();
}

void CVT4410App::CreateTrayIcon()
{
    m_trayIcon = std::make_unique<CSystemTray>();
    // The window's icons, already decoded, rather than decoding them again.
    const bool added = m_trayIcon->Create(m_frame->GetTitle(), wxBitmapBundle::FromIconBundle(m_programIcons));
    if (!added)
        m_trayIcon.reset();
    // Without the icon nothing would bring a hidden window back or end the
    // program: the window stays on screen (comes back, if it was hidden
    // before the icon was tried) and closing it ends the program.
    m_frame->SetHideToTray(added);
    if (!added && (m_bStartHidden || !m_frame->IsShown()))
        m_frame->Show();
    m_frame->DragAcceptFiles(added);
}

CSystemTray* CVT4410App::TrayIcon() const { return m_trayIcon.get(); }

void CVT4410App::LoadSettings()
{
    // Settings live in ~/.config/Velotrak.conf on Linux, in the maker's
    // registry key on Windows. vtd reads the record folder and the library
    // folders from there without the toolkit (data/StoredRecordFolder):
    // keep the two in step.
#ifdef __UNIX__
    wxStandardPaths::Get().SetFileLayout(wxStandardPaths::FileLayout_XDG);
    wxFileName::Mkdir(wxStandardPaths::Get().GetUserConfigDir(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
#endif
#ifdef __UNIX__
    // A path is bytes here, UTF-8 or not: the file is read and written so
    // that bytes that are no UTF-8 come back as they were, as vtd reads them.
    delete wxConfigBase::Set(new wxFileConfig(vt::res::kAppTitle, vt::res::kRegistryKey, wxString(), wxString(),
                                              wxCONFIG_USE_LOCAL_FILE | wxCONFIG_USE_GLOBAL_FILE,
                                              vt::PathConversion()));
#else
    delete wxConfigBase::Set(new wxConfig(vt::res::kAppTitle, vt::res::kRegistryKey));
#endif
    m_settingsLoaded = true;

    m_settings.SetContinueSave(true);
    wxString stored;
    wxConfigBase::Get()->Read(SettingsEntry(vt::res::kDefaultPathEntry), &stored, wxString());
    m_settings.SetDefaultPath(UsableDefaultPath(vt::PathBytes(stored), m_folderProblem));
    if (m_settings.DefaultPath().empty())
        m_settings.SetDefaultPath(WorkOutDefaultPath());
    m_settings.SetShowChart(wxConfigBase::Get()->ReadBool(SettingsEntry(vt::res::kShowChartEntry), true));
    const long share = wxConfigBase::Get()->ReadLong(SettingsEntry(vt::res::kListShareEntry), 500);
    m_settings.SetListShare(double(std::clamp(share, 0L, 1000L)) / 1000);
    m_settings.SetLibraryFolders(LibraryFoldersOf(*wxConfigBase::Get(), m_settings.DefaultPath()));
}

std::vector<std::string> CVT4410App::LibraryFoldersOf(wxConfigBase& config, const std::string& recordFolder)
{
    // Taken as written: a folder's name may hold "$" or "%".
    const bool expanding = config.IsExpandingEnvVars();
    config.SetExpandEnvVars(false);
    auto folders = vt::ReadLibraryFolders([&config](const std::string& entry) -> std::optional<std::string> {
        wxString value;
        if (!config.Read(SettingsEntry(entry.c_str()), &value))
            return std::nullopt;
        return vt::PathBytes(value);
    });
    config.SetExpandEnvVars(expanding);
    if (folders)
        return std::move(*folders);
    return vt::FirstLibraryFolders(DefaultRecordFolderHere(), recordFolder);
}

void CVT4410App::WriteLibraryFolders(wxConfigBase& config, const std::vector<std::string>& folders)
{
    // The count as text, as vtd reads every value (the registry would keep
    // a number as a DWORD).
    config.Write(SettingsEntry(vt::kLibraryFoldersEntry), wxString::Format("%zu", folders.size()));
    for (std::size_t i = 0; i < folders.size(); ++i)
        config.Write(SettingsEntry(vt::LibraryFolderEntry(i + 1).c_str()), vt::PathString(folders[i]));
    // A longer list stored before leaves no folders behind.
    for (std::size_t i = folders.size() + 1; config.HasEntry(SettingsEntry(vt::LibraryFolderEntry(i).c_str())); ++i)
        config.DeleteEntry(SettingsEntry(vt::LibraryFolderEntry(i).c_str()), false);
}

void CVT4410App::SaveSettings()
{
    wxConfigBase* config = wxConfigBase::Get();
    if (config == nullptr)
        return;
    wxLogNull quiet;  // a settings file that cannot be written is not worth a box at exit
    config->Write(SettingsEntry(vt::res::kContinueSaveEntry), long(m_settings.ContinueSave() ? 1 : 0));
    config->Write(SettingsEntry(vt::res::kDefaultPathEntry), vt::PathString(m_settings.DefaultPath()));
    config->Write(SettingsEntry(vt::res::kShowChartEntry), long(m_settings.ShowChart() ? 1 : 0));
    config->Write(SettingsEntry(vt::res::kListShareEntry), std::lround(m_settings.ListShare() * 1000));
    WriteLibraryFolders(*config, m_settings.LibraryFolders());
    if (m_docManager != nullptr) {
        config->SetPath(kRecentFilesGroup);
        m_docManager->FileHistorySave(*config);
        config->SetPath("/");
    }
    config->Flush();
}

std::string CVT4410App::UsableDefaultPath(const std::string& stored, wxString& problem)
{
    // A file where the folder should be: the default folder instead (the
    // setting is replaced at exit), and said once the window is up.
    problem.clear();
    if (stored.empty() || vt::DirectoryExists(stored) || !vt::FileExists(stored))
        return stored;
    problem = wxString::Format(vt::res::kRecordFolderIsAFile, vt::PathString(stored));
    return std::string();
}

std::string CVT4410App::WorkOutDefaultPath() const
{
    const wxString folder = vt::FromUtf8(DefaultRecordFolderHere());
    // One level only; if it fails (no ~/Documents), saving there fails later
    // and says so, rather than a box at every start.
    if (!wxFileName::DirExists(folder)) {
        wxLogNull quiet;
        wxFileName::Mkdir(folder, wxS_DIR_DEFAULT);
    }
    return vt::ToUtf8(folder);
}

bool CVT4410App::ProcessCommandLine()
{
    // A lone file name opens that file; a switch, "-tray" among them, or
    // anything else gives an ordinary new document.
    if (argc == 2 && !argv[1].empty() && argv[1][0] != '-') {
        if (OpenDocumentFile(argv[1]))
            return true;
    }
    return NewDocument();
}

bool CVT4410App::NewDocument()
{
    if (m_doc == nullptr || !m_doc->OnSaveModified())
        return false;
    m_doc->OnNewDocument();
    InitialUpdate();
    return true;
}

bool CVT4410App::OpenDocumentFile(const wxString& path)
{
    if (m_doc == nullptr || !m_doc->OnSaveModified())
        return false;
    wxFileName name(path);
    name.MakeAbsolute();
    if (!m_doc->OnOpenDocument(name.GetFullPath()))
        return false;
    InitialUpdate();
    return true;
}

void CVT4410App::InitialUpdate()
{
    // The form shows the document, the window fits it, and the timer is
    // looked for again, as after every New and Open.
    m_view->OnInitialUpdate();
    m_frame->FitToView();
    m_download->Start(!m_starting);
}

void CVT4410App::UseDevice(vt::DeviceSetup setup) { m_download->UseDevice(std::move(setup)); }

void CVT4410App::ActivateFromOtherStart()
{
    if (m_frame != nullptr)
        m_frame->ActivateFromOtherInstance();
}

void CVT4410App::OnFileNew(wxCommandEvent&) { NewDocument(); }

void CVT4410App::OnFileOpen(wxCommandEvent&)
{
    wxString path;
    if (vt::AskOpenRecordFile(m_frame, vt::FromUtf8(m_settings.DefaultPath()), path))
        OpenDocumentFile(path);
}

void CVT4410App::OnContinueSave(wxCommandEvent&) { m_settings.SetContinueSave(!m_settings.ContinueSave()); }

void CVT4410App::OnHelpBox(wxCommandEvent&)
{
    CHelpBox box;
    if (box.IsLoaded())
        box.ShowModal();
}

void CVT4410App::OnUpdateHelpBox(wxUpdateUIEvent& event) { event.Enable(true); }

void CVT4410App::OnAppAbout(wxCommandEvent&)
{
    CAboutDlg about(m_frame);
    about.ShowModal();
}

void CVT4410App::OnAppExit(wxCommandEvent&)
{
    if (m_frame != nullptr)
        m_frame->RealClose();
}

void CVT4410App::OnPrintSetup(wxCommandEvent& event)
{
    if (m_docManager != nullptr)
        m_docManager->OnPageSetup(event);
}

void CVT4410App::OnViewLibrary(wxCommandEvent&)
{
    if (m_library != nullptr && m_frame != nullptr)
        m_library->ShowWindow(m_frame);
}

bool CVT4410App::ShowLibraryRun(const std::string& path, std::size_t index)
{
    if (m_doc == nullptr || m_view == nullptr || m_frame == nullptr)
        return false;
    // A run of the document on show is just chosen; another file is opened
    // as File > Open does, a modified document offered for saving first.
    const std::string own = m_doc->PathName();
    if (own.empty() || !vt::SameFileAs(own)(path)) {
        if (!OpenDocumentFile(vt::FromUtf8(path)))
            return false;
    }
    m_view->ChooseRecord(index);
    m_frame->ActivateFromOtherInstance();
    return true;
}

void CVT4410App::CompareWithLibraryRun(const std::string& path, std::size_t index)
{
    if (m_doc == nullptr || m_view == nullptr || m_frame == nullptr)
        return;
    vt::RecordList runs;
    std::string message;
    const std::string own = m_doc->PathName();
    m_frame->ShowChart(true);
    if (!own.empty() && vt::SameFileAs(own)(path) && index < m_doc->Records().Count()) {
        m_view->Chart().Compare(m_doc->Records().At(index), long(index), m_view->Form().NameOf(index));
        return;
    }
    if (!vt::LoadRecordFile(path, runs, message) || index >= runs.Count()) {
        vt::MessageDialog(m_frame, vt::FromUtf8(message.empty() ? path : message), vt::res::kAppTitle,
                          wxOK | wxICON_WARNING)
            .ShowModal();
        return;
    }
    m_view->Chart().Compare(runs.At(index), -1, vt::FromUtf8(vt::ListedRecordName(runs.At(index).header, index + 1)));
}

void CVT4410App::OnPrintPreview(wxCommandEvent&)
{
    // The toolkit's own preview command would give its Print button a real
    // printer to talk to; ours closes the preview instead.
    if (m_docManager != nullptr && m_view != nullptr)
        vt::ShowRecordPreview(*m_view, m_frame, m_docManager->GetPageSetupDialogData().GetPrintData());
}
