// The entries of the string table that the program itself uses, UTF-8.
#pragma once

namespace res {

inline constexpr const char* kConnected = "Connected!";
inline constexpr const char* kIdleMessage = "Disconnected!";
// The program's name: the window's caption, its message boxes' and its settings'.
inline constexpr const char* kAppTitle = "Velotrak";

// The record file type.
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
