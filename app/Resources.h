// The program's resources: the XRC file and the icons built into the
// executable, and the accelerator table of the main window.
#pragma once

#include <wx/accel.h>
#include <wx/iconbndl.h>
#include <wx/image.h>

#include <vector>

class wxMenuBar;

namespace vt::res {

// Puts the built-in files where wx can find them ("memory:VT4410.xrc") and
// loads the XRC file. Safe to call more than once. It touches no window and
// may run on a thread of its own while nothing else asks for a resource or a
// built-in file.
bool LoadResources();

// The menu bar `name` of the resources with its menus' titles, each menu
// empty; FillMenuBar puts into each the items the resources give it.
wxMenuBar* MenuBarTitles(const char* name);
void FillMenuBar(wxMenuBar& bar, const char* name);

// The program's icon in all its sizes, decoded from the built-in PNG files.
// The decoding touches no window and may run on any thread once the PNG
// handler is added; the icons are made on the window's thread.
std::vector<wxImage> DecodeProgramIcons();
wxIconBundle ProgramIcons(const std::vector<wxImage>& images);

// The main window's keys: those of the menu bar's items, which the menu
// resource states with their labels, and the few that no item has.
std::vector<wxAcceleratorEntry> MainAcceleratorEntries(const wxMenuBar& menus);
wxAcceleratorTable MainAccelerators(const wxMenuBar& menus);

}  // namespace vt::res
