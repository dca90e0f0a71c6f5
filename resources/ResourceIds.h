// The numbers of the program's resources, commands and controls, and the
// names the XRC file gives them. Every name is registered with its number
// before the XRC file is loaded, so XRCID("IDC_RECORD") is 1004.
#pragma once

#include <wx/defs.h>

namespace res {

enum : int {
    // Dialog templates, menus, accelerators and the icon.
    IDD_ABOUTBOX = 100,
    IDD_VT4410_FORM = 101,
    IDR_MAINFRAME = 128,  // menu, accelerator table and icon of the main window
    IDD_HELPBOX = 133,
    IDR_TRAYMENU = 310,

    // Controls of the form and of the help box.
    IDC_LAP_LIST = 1002,
    IDC_RECORD = 1004,
    IDC_DATE = 1005,
    IDC_AVERAGE_TIME = 1006,
    IDC_FASTEST_TIME = 1007,
    IDC_STOP_TIME = 1008,
    IDC_AVERAGE_SPEED = 1009,
    IDC_FASTEST_SPEED = 1010,
    IDC_SLOWEST_SPEED = 1011,
    IDC_HELP_TEXT = 1014,
    IDC_DELETE_RECORD = 1028,
    IDC_AVERAGE_TIME_LABEL = 1029,
    IDC_FASTEST_TIME_LABEL = 1030,
    IDC_STOP_TIME_LABEL = 1031,
    IDC_AVERAGE_SPEED_LABEL = 1032,
    IDC_FASTEST_SPEED_LABEL = 1033,
    IDC_SLOWEST_SPEED_LABEL = 1034,
};

// The toolkit takes window and command ids below 0x7FFF only, while the
// program's commands are numbered from 32772 and the framework's from 57600.
// Such a number loses its top bit (32778 becomes 10, 57608 becomes 24840):
// the ids that result meet no other id of the program or the toolkit. The
// framework's commands that have a stock id use that instead (table below).
constexpr int ToolkitId(int number) { return number & 0x7FFF; }

enum : int {
    // The program's own commands.
    ID_CONTINUE_SAVE = ToolkitId(32772),
    ID_DOWNLOAD = ToolkitId(32773),
    ID_HELP_BOX = ToolkitId(32775),
    ID_EXPORT_TEXT = ToolkitId(32778),
    ID_HIDE_WINDOW = ToolkitId(32781),  // "E&xit": hides to the notification area
    ID_TRAY_RESTORE = ToolkitId(32782),
    ID_TRAY_EXIT = ToolkitId(32783),

    // Framework commands without a stock id; nothing handles the editing
    // and pane keys bound to them, which is the point.
    ID_FILE_PRINT_DIRECT = ToolkitId(57608),
    ID_EDIT_COPY = ToolkitId(57634),
    ID_EDIT_CUT = ToolkitId(57635),
    ID_EDIT_PASTE = ToolkitId(57637),
    ID_EDIT_UNDO = ToolkitId(57643),
    ID_NEXT_PANE = ToolkitId(57680),
    ID_PREV_PANE = ToolkitId(57681),

    // Status bar panes.
    ID_INDICATOR_CAPS = ToolkitId(59137),
    ID_INDICATOR_NUM = ToolkitId(59138),
    ID_INDICATOR_SCRL = ToolkitId(59139),
    AFX_IDW_STATUS_BAR = ToolkitId(59393),
};

// The framework's commands and the toolkit's ids that stand for them.
struct FrameworkCommand {
    int number;       // the framework's command number
    int stockId;      // the toolkit's id used in its place
    const char* name; // its name in the XRC file
};

inline constexpr FrameworkCommand kFrameworkCommands[] = {
    {57600, wxID_NEW, "ID_FILE_NEW"},
    {57601, wxID_OPEN, "ID_FILE_OPEN"},
    {57602, wxID_CLOSE, "ID_FILE_CLOSE"},
    {57603, wxID_SAVE, "ID_FILE_SAVE"},
    {57604, wxID_SAVEAS, "ID_FILE_SAVE_AS"},
    {57606, wxID_PRINT_SETUP, "ID_FILE_PRINT_SETUP"},
    {57607, wxID_PRINT, "ID_FILE_PRINT"},
    {57609, wxID_PREVIEW, "ID_FILE_PRINT_PREVIEW"},
    {57608, ID_FILE_PRINT_DIRECT, "ID_FILE_PRINT_DIRECT"},
    {57634, ID_EDIT_COPY, "ID_EDIT_COPY"},
    {57635, ID_EDIT_CUT, "ID_EDIT_CUT"},
    {57637, ID_EDIT_PASTE, "ID_EDIT_PASTE"},
    {57643, ID_EDIT_UNDO, "ID_EDIT_UNDO"},
    {57664, wxID_ABOUT, "ID_APP_ABOUT"},
    {57665, wxID_EXIT, "ID_APP_EXIT"},
    {57680, ID_NEXT_PANE, "ID_NEXT_PANE"},
    {57681, ID_PREV_PANE, "ID_PREV_PANE"},
};

// The toolkit's id for any command number of the program or the framework.
constexpr int CommandId(int number)
{
    for (const FrameworkCommand& c : kFrameworkCommands)
        if (c.number == number)
            return c.stockId;
    return ToolkitId(number);
}

struct NamedId {
    const char* name;
    int id;
};

// The XRC names of our own resources, commands and controls.
inline constexpr NamedId kResourceNames[] = {
    {"IDD_ABOUTBOX", IDD_ABOUTBOX},
    {"IDD_VT4410_FORM", IDD_VT4410_FORM},
    {"IDR_MAINFRAME", IDR_MAINFRAME},
    {"IDD_HELPBOX", IDD_HELPBOX},
    {"IDR_TRAYMENU", IDR_TRAYMENU},
    {"IDC_LAP_LIST", IDC_LAP_LIST},
    {"IDC_RECORD", IDC_RECORD},
    {"IDC_DATE", IDC_DATE},
    {"IDC_AVERAGE_TIME", IDC_AVERAGE_TIME},
    {"IDC_FASTEST_TIME", IDC_FASTEST_TIME},
    {"IDC_STOP_TIME", IDC_STOP_TIME},
    {"IDC_AVERAGE_SPEED", IDC_AVERAGE_SPEED},
    {"IDC_FASTEST_SPEED", IDC_FASTEST_SPEED},
    {"IDC_SLOWEST_SPEED", IDC_SLOWEST_SPEED},
    {"IDC_HELP_TEXT", IDC_HELP_TEXT},
    {"IDC_DELETE_RECORD", IDC_DELETE_RECORD},
    {"IDC_AVERAGE_TIME_LABEL", IDC_AVERAGE_TIME_LABEL},
    {"IDC_FASTEST_TIME_LABEL", IDC_FASTEST_TIME_LABEL},
    {"IDC_STOP_TIME_LABEL", IDC_STOP_TIME_LABEL},
    {"IDC_AVERAGE_SPEED_LABEL", IDC_AVERAGE_SPEED_LABEL},
    {"IDC_FASTEST_SPEED_LABEL", IDC_FASTEST_SPEED_LABEL},
    {"IDC_SLOWEST_SPEED_LABEL", IDC_SLOWEST_SPEED_LABEL},
    {"ID_CONTINUE_SAVE", ID_CONTINUE_SAVE},
    {"ID_DOWNLOAD", ID_DOWNLOAD},
    {"ID_HELP_BOX", ID_HELP_BOX},
    {"ID_EXPORT_TEXT", ID_EXPORT_TEXT},
    {"ID_HIDE_WINDOW", ID_HIDE_WINDOW},
    {"ID_TRAY_RESTORE", ID_TRAY_RESTORE},
    {"ID_TRAY_EXIT", ID_TRAY_EXIT},
};

}  // namespace res
