// The texts the program's code shows or stores, UTF-8; the window's own
// texts (menus, the form's labels) are in VT4410.xrc.
#pragma once

#include "data/SettingsNames.h"

namespace vt::res {

inline constexpr const char* kConnected = "Connected!";
inline constexpr const char* kIdleMessage = "Disconnected!";
// The program's name: the console tool finds the settings by it too.
using vt::kAppTitle;

// The record file type.
inline constexpr const char* kFilterName = "Velotrak Files (*.VTD)";
inline constexpr const char* kFilterExtension = ".VTD";
inline constexpr const char* kFileTypeName = "Velotrak Document";
inline constexpr const char* kUntitled = "Untitled";

// Settings: the maker's key and the section they are kept under, the names
// of their entries, and how many recent files the File menu lists.
using vt::kRegistryKey;
using vt::kSettingsSection;
using vt::kDefaultPathEntry;
inline constexpr const char* kContinueSaveEntry = "Continue Save";
inline constexpr const char* kShowChartEntry = "Show Chart";
// The sash between the form and the chart: the thousandths of the room
// beyond their least heights that go to the form.
inline constexpr const char* kListShareEntry = "Lap List Share";
inline constexpr int kRecentFileCount = 4;

// Status bar indicators.
inline constexpr const char* kCapsIndicator = "CAP";
inline constexpr const char* kNumIndicator = "NUM";
inline constexpr const char* kScrollIndicator = "SCRL";

// Texts of the program's message boxes.
inline constexpr const char* kDeleteRecordQuestion = "Delete %s record?";
inline constexpr const char* kCannotOpenForWriting = "Cannot Open for writing";
inline constexpr const char* kOkToDisconnect = "OK to Disconnect?";

// The Library window.
inline constexpr const char* kLibraryTitle = "Library";
inline constexpr const char* kLibrarySearchHint = "Search by date, run, time or file";
inline constexpr const char* kLibraryCompare = "Compare";
inline constexpr const char* kLibraryExport = "Export...";
inline constexpr const char* kLibraryExportName = "Library";
inline constexpr const char* kLibraryFolders = "Folders...";
inline constexpr const char* kLibraryFoldersTitle = "Library Folders";
inline constexpr const char* kLibraryFolderHeading = "Folder";
inline constexpr const char* kLibraryRunsHeading = "Runs";
inline constexpr const char* kLibraryFilesHeading = "Files";
inline constexpr const char* kLibraryAddFolder = "Add...";
inline constexpr const char* kLibraryRemoveFolder = "Remove";
inline constexpr const char* kLibraryAddFolderPrompt = "Choose a folder of record files";

// The status text of "E&xit": it hides the window while an icon in the
// notification area can bring it back, and ends the program otherwise.
inline constexpr const char* kHideWindowHelp = "Hide the window; the program keeps running";
inline constexpr const char* kQuitHelp = "Quit the program";
inline constexpr const char* kDownloadCaption = "Download";
inline constexpr const char* kCannotCopyChart = "The chart could not be put on the clipboard.";
inline constexpr const char* kCannotCopyRecord = "The record could not be put on the clipboard.";
inline constexpr const char* kSaveChangesQuestion = "Save changes to %s?";
// Runs already saved: the mark beside the Record box while it is worked
// out (UTF-8), and the question before they are removed.
inline constexpr const char* kCheckingSaved = "Checking\xE2\x80\xA6";
inline constexpr const char* kRemoveSavedRunsQuestion = "Remove the %d runs already saved?";
inline constexpr const char* kRemoveSavedRunQuestion = "Remove the run already saved?";
inline constexpr const char* kReplaceQuestion = "%s already exists.\nDo you want to replace it?";
// After "MCH-0001-15324.VTD holds 5 runs that no other record file holds. "
inline constexpr const char* kReplaceLosingRuns = "Replace it and lose them?";
inline constexpr const char* kReplaceLosingRun = "Replace it and lose the run?";

// In the chart's place while no record is on show: what is true of the
// timer then (UTF-8).
inline constexpr const char* kEmptyChartPrompt = "Plug in the timer, or open a record file (File > Open)";
inline constexpr const char* kReadingTimerPrompt = "Connected: reading the timer\xE2\x80\xA6";
inline constexpr const char* kTimerEmptyPrompt = "Connected: the timer holds no runs. Open a record file (File > Open)";
inline constexpr const char* kRunsRemovedPrompt = "Connected: the timer's runs are all taken out. Open a record file (File > Open)";
// In the chart's place when the window leaves it too little height for a
// plot that can be read.
inline constexpr const char* kChartNeedsRoomPrompt = "Make the window taller to see the chart";

// View > Compare With...: the run to compare with, of this document or of a
// record file.
inline constexpr const char* kCompareCaption = "Compare With";
inline constexpr const char* kComparePrompt = "Compare the run on show with:";
inline constexpr const char* kCompareFileItem = "From a File...";
inline constexpr const char* kCompareFilePrompt = "Compare the run on show with a run of %s:";
inline constexpr const char* kFileHoldsNoRuns = "%s holds no runs.";

// At start, once: the stored record folder is a file.
inline constexpr const char* kRecordFolderIsAFile =
    "The record folder %s is a file, not a folder: Velotrak uses its own folder instead.";

// The reports' save dialogs.
inline constexpr const char* kTextFilter = "Text Files (*.txt)|*.txt";
inline constexpr const char* kTextExtension = ".TXT";
inline constexpr const char* kCsvFilter = "CSV Files (*.csv)|*.csv";
inline constexpr const char* kCsvExtension = ".csv";
// The runs file is proposed beside the laps file: "Track-2024-03-15-runs.csv".
inline constexpr const char* kRunsCsvSuffix = "-runs";

}  // namespace vt::res
