// The Record box's one platform concern: how much a toolkit measures when
// the box lays itself out.
#pragma once

class wxChoice;

namespace vt {

// The box keeps the size the form gives it, so it need not measure every
// item it holds to fit the widest: only the one it shows. (GTK measures them
// all whenever the box changes, tens of milliseconds a frame once a
// document holds hundreds of records; elsewhere there is nothing to do.)
#ifdef __WXGTK__
void MeasureOnlyTheShownItem(wxChoice& box);
#else
inline void MeasureOnlyTheShownItem(wxChoice&) {}
#endif

}  // namespace vt
