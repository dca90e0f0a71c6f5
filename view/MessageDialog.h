// The program's message boxes, with the icon their style names. GTK no
// longer draws the icon of its own message dialogs, so there the toolkit's
// generic box, which does, stands in; elsewhere the system's box is used.
#pragma once

#include <wx/msgdlg.h>

#ifdef __WXGTK__
#include <wx/generic/msgdlgg.h>
#endif

namespace vt {

#ifdef __WXGTK__
using MessageDialog = wxGenericMessageDialog;
#else
using MessageDialog = wxMessageDialog;
#endif

}  // namespace vt
