// The names the windowed program's settings are kept under. The console
// tool reads the record folder and the library folders by them too, so they
// are written here once.
#pragma once

namespace vt {

// The program's name: the window's caption, its message boxes' and its settings'.
inline constexpr const char* kAppTitle = "Velotrak";
// The maker's key: the registry key above the program's on Windows.
inline constexpr const char* kRegistryKey = "Quorvane Vuvuvoruzo Co. Ltd.";
inline constexpr const char* kSettingsSection = "Settings";
inline constexpr const char* kDefaultPathEntry = "Default Path";
// The library folders: how many, and each by its number ("Library Folder 1").
inline constexpr const char* kLibraryFoldersEntry = "Library Folders";
inline constexpr const char* kLibraryFolderEntry = "Library Folder";

}  // namespace vt
