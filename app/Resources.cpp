#include "app/Resources.h"

#include <wx/filesys.h>
#include <wx/fs_mem.h>
#include <wx/mstream.h>
#include <wx/window.h>
#include <wx/xrc/xmlres.h>

#include "resources/Embedded.h"

namespace res {

bool LoadResources()
{
    static bool loaded = false;
    if (loaded)
        return true;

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
    // The copy keys copy the record on show; Delete is the form's own key
    // (it deletes only while a record is on show). The other editing and pane keys
    // are taken by a command nothing handles: the form has nothing to edit
    // and no panes, so those keys do nothing.
    static const int swallowed = wxWindow::NewControlId();
    const wxAcceleratorEntry entries[] = {
        {wxACCEL_CTRL, 'N', wxID_NEW},
        {wxACCEL_CTRL, 'O', wxID_OPEN},
        {wxACCEL_CTRL, 'S', wxID_SAVE},
        {wxACCEL_CTRL, 'P', wxID_PRINT},
        {wxACCEL_CTRL, 'C', XRCID("ID_COPY_RECORD")},
        {wxACCEL_CTRL, WXK_INSERT, XRCID("ID_COPY_RECORD")},
        {wxACCEL_CTRL, 'X', swallowed},
        {wxACCEL_SHIFT, WXK_DELETE, swallowed},
        {wxACCEL_CTRL, 'V', swallowed},
        {wxACCEL_SHIFT, WXK_INSERT, swallowed},
        {wxACCEL_CTRL, 'Z', swallowed},
        {wxACCEL_ALT, WXK_BACK, swallowed},
        {wxACCEL_NORMAL, WXK_F6, swallowed},
        {wxACCEL_SHIFT, WXK_F6, swallowed},
    };
    return wxAcceleratorTable(int(std::size(entries)), entries);
}

}  // namespace res
