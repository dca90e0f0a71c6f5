#include "app/Resources.h"

#include <wx/filesys.h>
#include <wx/fs_mem.h>
#include <wx/menu.h>
#include <wx/mstream.h>
#include <wx/window.h>
#include <wx/xrc/xh_bttn.h>
#include <wx/xrc/xh_comboctrl.h>
#include <wx/xrc/xh_dlg.h>
#include <wx/xrc/xh_listc.h>
#include <wx/xrc/xh_menu.h>
#include <wx/xrc/xh_panel.h>
#include <wx/xrc/xh_stbmp.h>
#include <wx/xrc/xh_sttxt.h>
#include <wx/xrc/xh_text.h>
#include <wx/xml/xml.h>
#include <wx/xrc/xmlres.h>

#include "resources/Embedded.h"

#include <iterator>
#include <memory>
#include <utility>

namespace vt::res {

bool LoadResources()
{
    static bool loaded = false;
    if (loaded)
        return true;

    wxFileSystem::AddHandler(new wxMemoryFSHandler);
    for (const EmbeddedFile* f = kEmbeddedFiles; f->name != nullptr; ++f)
        wxMemoryFSHandler::AddFile(f->name, f->data, f->size);

    // The handlers of the classes the resources hold, not the toolkit's
    // whole set: making every handler took the start half a millisecond.
    // A class new to the resources needs its handler here.
    wxXmlResource& resources = *wxXmlResource::Get();
    // The built-in file never changes: it is not opened again to see whether
    // it did each time a window is made of it.
    resources.SetFlags(resources.GetFlags() | wxXRC_NO_RELOADING);
    resources.AddHandler(new wxMenuBarXmlHandler);
    resources.AddHandler(new wxMenuXmlHandler);
    resources.AddHandler(new wxPanelXmlHandler);
    resources.AddHandler(new wxDialogXmlHandler);
    resources.AddHandler(new wxStaticTextXmlHandler);
    resources.AddHandler(new wxStaticBitmapXmlHandler);
    resources.AddHandler(new wxTextCtrlXmlHandler);
    resources.AddHandler(new wxButtonXmlHandler);
    resources.AddHandler(new wxComboCtrlXmlHandler);
    resources.AddHandler(new wxListCtrlXmlHandler);
    loaded = wxXmlResource::Get()->Load("memory:VT4410.xrc");
    return loaded;
}

namespace {

// The menus of the menu bar `name`, in order.
std::vector<const wxXmlNode*> MenuNodes(const char* name)
{
    std::vector<const wxXmlNode*> menus;
    const wxXmlNode* bar = wxXmlResource::Get()->GetResourceNode(name);
    for (const wxXmlNode* child = bar != nullptr ? bar->GetChildren() : nullptr; child != nullptr;
         child = child->GetNext()) {
        if (child->GetName() == "object" && child->GetAttribute("class") == "wxMenu")
            menus.push_back(child);
    }
    return menus;
}

}  // namespace

wxMenuBar* MenuBarTitles(const char* name)
{
    auto* bar = new wxMenuBar;
    for (const wxXmlNode* menu : MenuNodes(name)) {
        // A title is plain text in the template, as the toolkit would read it.
        wxString title;
        for (const wxXmlNode* child = menu->GetChildren(); child != nullptr; child = child->GetNext()) {
            if (child->GetName() == "label")
                title = child->GetNodeContent();
        }
        bar->Append(new wxMenu, title);
    }
    return bar;
}

void FillMenuBar(wxMenuBar& bar, const char* name)
{
    const std::vector<const wxXmlNode*> menus = MenuNodes(name);
    for (std::size_t i = 0; i < menus.size() && i < bar.GetMenuCount(); ++i)
        wxXmlResource::Get()->LoadObjectRecursively(bar.GetMenu(i), nullptr, menus[i]->GetAttribute("name"), "wxMenu");
}

std::vector<wxImage> DecodeProgramIcons()
{
    std::vector<wxImage> images;
    for (const EmbeddedFile* f = kEmbeddedFiles; f->name != nullptr; ++f) {
        if (!wxString(f->name).EndsWith(".png"))
            continue;
        wxMemoryInputStream in(f->data, f->size);
        wxImage image(in, wxBITMAP_TYPE_PNG);
        if (image.IsOk())
            images.push_back(std::move(image));
    }
    return images;
}

wxIconBundle ProgramIcons(const std::vector<wxImage>& images)
{
    wxIconBundle icons;
    for (const wxImage& image : images) {
        wxIcon icon;
        icon.CopyFromBitmap(wxBitmap(image));
        icons.AddIcon(icon);
    }
    return icons;
}

namespace {

void AddMenuKeys(const wxMenu& menu, std::vector<wxAcceleratorEntry>& entries)
{
    for (const wxMenuItem* item : menu.GetMenuItems()) {
        if (item->IsSubMenu()) {
            AddMenuKeys(*item->GetSubMenu(), entries);
            continue;
        }
        // The item's label states the key; the command is the item's.
        if (const std::unique_ptr<wxAcceleratorEntry> key{item->GetAccel()})
            entries.emplace_back(key->GetFlags(), key->GetKeyCode(), item->GetId());
    }
}

}  // namespace

std::vector<wxAcceleratorEntry> MainAcceleratorEntries(const wxMenuBar& menus)
{
    std::vector<wxAcceleratorEntry> entries;
    for (std::size_t i = 0; i < menus.GetMenuCount(); ++i)
        AddMenuKeys(*menus.GetMenu(i), entries);

    // The keys no menu item shows. Ctrl+Insert copies the record on show as
    // Ctrl+C does; Delete is the form's own key (it deletes only while a
    // record is on show). The other editing and pane keys are taken by a
    // command nothing handles: the form has nothing to edit and no panes, so
    // those keys do nothing.
    static const int swallowed = wxWindow::NewControlId();
    const wxAcceleratorEntry others[] = {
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
    entries.insert(entries.end(), std::begin(others), std::end(others));
    return entries;
}

wxAcceleratorTable MainAccelerators(const wxMenuBar& menus)
{
    const std::vector<wxAcceleratorEntry> entries = MainAcceleratorEntries(menus);
    return wxAcceleratorTable(int(entries.size()), entries.data());
}

}  // namespace vt::res
