#include "app/Resources.h"

#include <wx/filesys.h>
#include <wx/fs_mem.h>
#include <wx/mstream.h>
#include <wx/xrc/xmlres.h>

#include "resources/Embedded.h"
#include "resources/ResourceIds.h"

namespace res {

bool LoadResources()
{
    static bool loaded = false;
    if (loaded)
        return true;

    // Names first: the loader would otherwise hand out fresh numbers.
    for (const NamedId& n : kResourceNames)
        wxXmlResource::GetXRCID(n.name, n.id);
    for (const FrameworkCommand& c : kFrameworkCommands)
        wxXmlResource::GetXRCID(c.name, c.stockId);

    wxFileSystem::AddHandler(new wxMemoryFSHandler);
    for (const EmbeddedFile* f = kEmbeddedFiles; f->name != nullptr; ++f)
        wxMemoryFSHandler::AddFile(f->name, f->data, f->size);

    wxXmlResource::Get()->InitAllHandlers();
    loaded = wxXmlResource::Get()->Load("memory:VT4410.xrc");
    return loaded;
}

wxIconBundle ProgramIcons()
{
    wxIconBundle icons;
    for (const EmbeddedFile* f = kEmbeddedFiles; f->name != nullptr; ++f) {
        if (!wxString(f->name).EndsWith(".png"))
            continue;
        wxMemoryInputStream in(f->data, f->size);
        wxImage image(in, wxBITMAP_TYPE_PNG);
        if (image.IsOk()) {
            wxIcon icon;
            icon.CopyFromBitmap(wxBitmap(image));
            icons.AddIcon(icon);
        }
    }
    return icons;
}

wxAcceleratorTable MainAccelerators()
{
    // The editing and pane keys are bound to commands nothing handles: the
    // form has nothing to edit and no panes, so those keys do nothing.
    const wxAcceleratorEntry entries[] = {
        {wxACCEL_CTRL, 'N', wxID_NEW},
        {wxACCEL_CTRL, 'O', wxID_OPEN},
        {wxACCEL_CTRL, 'S', wxID_SAVE},
        {wxACCEL_CTRL, 'P', wxID_PRINT},
        {wxACCEL_NORMAL, WXK_DELETE, IDC_DELETE_RECORD},
        {wxACCEL_CTRL, 'C', ID_EDIT_COPY},
        {wxACCEL_CTRL, WXK_INSERT, ID_EDIT_COPY},
        {wxACCEL_CTRL, 'X', ID_EDIT_CUT},
        {wxACCEL_SHIFT, WXK_DELETE, ID_EDIT_CUT},
        {wxACCEL_CTRL, 'V', ID_EDIT_PASTE},
        {wxACCEL_SHIFT, WXK_INSERT, ID_EDIT_PASTE},
        {wxACCEL_CTRL, 'Z', ID_EDIT_UNDO},
        {wxACCEL_ALT, WXK_BACK, ID_EDIT_UNDO},
        {wxACCEL_NORMAL, WXK_F6, ID_NEXT_PANE},
        {wxACCEL_SHIFT, WXK_F6, ID_PREV_PANE},
    };
    return wxAcceleratorTable(int(std::size(entries)), entries);
}

}  // namespace res
