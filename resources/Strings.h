// The entries of the string table that the program itself uses, UTF-8.
#pragma once

namespace res {

inline constexpr const char* IDP_OLE_INIT_FAILED =  // 100
    "OLE initialization failed.  Make sure that the OLE libraries are the correct version.";
inline constexpr const char* IDS_CONNECTED = "Connected!";        // 104
inline constexpr const char* AFX_IDS_IDLEMESSAGE = "Disconnected!";  // 57345
inline constexpr const char* AFX_IDS_APP_TITLE = "Velotrak";        // 57344

// The document template string (128): window title, document name,
// new-file name, filter name, filter extension, type identifier, type name.
inline constexpr const char* IDR_MAINFRAME_DOC =
    "Velotrak\n\nVelotrak\nVelotrak Files (*.VTD)\n.VTD\nVelotrak.Document\nVelotrak Document";
inline constexpr const char* kWindowTitle = "Velotrak";
inline constexpr const char* kFilterName = "Velotrak Files (*.VTD)";
inline constexpr const char* kFilterExtension = ".VTD";
inline constexpr const char* kFileTypeName = "Velotrak Document";
inline constexpr const char* kUntitled = "Untitled";

// Settings: the maker's key, the application title and the section.
inline constexpr const char* kRegistryKey = "Quorvane Vuvuvoruzo Co. Ltd.";
inline constexpr const char* kSettingsSection = "Settings";
inline constexpr const char* kDefaultPathEntry = "Default Path";
inline constexpr const char* kContinueSaveEntry = "Continue Save";
inline constexpr const char* kShowChartEntry = "Show Chart";
inline constexpr int kRecentFileCount = 4;

// Status bar indicators.
inline constexpr const char* ID_INDICATOR_CAPS_TEXT = "CAP";
inline constexpr const char* ID_INDICATOR_NUM_TEXT = "NUM";
inline constexpr const char* ID_INDICATOR_SCRL_TEXT = "SCRL";

// Texts of the program's message boxes.
inline constexpr const char* kDeleteRecordQuestion = "Delete %s record?";
inline constexpr const char* kCannotOpenForWriting = "Cannot Open for writing";
inline constexpr const char* kOkToDisconnect = "OK to Disconnect?";

// The status text of "E&xit": it hides the window while an icon in the
// notification area can bring it back, and ends the program otherwise.
inline constexpr const char* kHideWindowHelp = "Hide the window; the program keeps running";
inline constexpr const char* kQuitHelp = "Quit the program";
inline constexpr const char* kDownloadCaption = "Download";
inline constexpr const char* kCannotCopyChart = "The chart could not be put on the clipboard.";
inline constexpr const char* kSaveChangesQuestion = "Save changes to %s?";
inline constexpr const char* kReplaceQuestion = "%s already exists.\nDo you want to replace it?";

// The report's save dialog.
inline constexpr const char* kTextFilter = "Text Files (*.txt)|*.txt";
inline constexpr const char* kTextExtension = ".TXT";

}  // namespace res
