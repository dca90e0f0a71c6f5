#include "view/RecordBox.h"

#include <dlfcn.h>

#include <wx/choice.h>

namespace vt {

void MeasureOnlyTheShownItem(wxChoice& box)
{
    // The GTK calls are looked up in the running program, which has the
    // toolkit loaded already: no GTK headers are needed to build. Without
    // any of them the box measures as before.
    using TypeId = unsigned long;
    using GetChild = void* (*)(void*);
    using CellViewType = TypeId (*)();
    using IsA = int (*)(void*, TypeId);
    using SetProperties = void (*)(void*, const char*, ...);
    const auto getChild = reinterpret_cast<GetChild>(dlsym(RTLD_DEFAULT, "gtk_bin_get_child"));
    const auto cellViewType = reinterpret_cast<CellViewType>(dlsym(RTLD_DEFAULT, "gtk_cell_view_get_type"));
    const auto isA = reinterpret_cast<IsA>(dlsym(RTLD_DEFAULT, "g_type_check_instance_is_a"));
    const auto set = reinterpret_cast<SetProperties>(dlsym(RTLD_DEFAULT, "g_object_set"));
    if (getChild == nullptr || cellViewType == nullptr || isA == nullptr || set == nullptr || box.GetHandle() == nullptr)
        return;
    // A combo box without an entry shows its item in a cell view, which by
    // default fits the whole model.
    void* view = getChild(box.GetHandle());
    if (view != nullptr && isA(view, cellViewType()))
        set(view, "fit-model", 0, static_cast<const char*>(nullptr));
}

}  // namespace vt
