#include "app/AppSignals.h"

#include <wx/app.h>
#include <wx/event.h>

namespace vt {

// The session asks before it ends. Hiding the window, which the toolkit's
// own answer would do through the close button's path, would refuse the end
// of the session and leave the settings unwritten: the program really closes
// instead, and refuses only when the user keeps the window.
void CloseOnTerminationRequest(std::function<bool()> close)
{
    if (wxTheApp == nullptr)
        return;
    wxTheApp->Bind(wxEVT_QUERY_END_SESSION, [close = std::move(close)](wxCloseEvent& event) {
        if (!close() && event.CanVeto())
            event.Veto();
    });
}

// The toolkit's own answer would run the exit steps from inside the message
// of whichever top-level window is left (the notification-area icon's, which
// those steps destroy) and end the process there.
void SaveWhenTheSessionEnds(std::function<void()> save)
{
    if (wxTheApp == nullptr)
        return;
    wxTheApp->Bind(wxEVT_END_SESSION, [save = std::move(save)](wxCloseEvent&) { save(); });
}

}  // namespace vt
