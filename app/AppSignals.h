// A request from the system to end the program (SIGTERM, as a session
// logout or `kill` sends it; the end of the Windows session) becomes a real
// close of the main window, so that the usual questions are asked and the
// settings are written. `close` answers whether the program is ending.
#pragma once

#include <functional>

namespace vt {

void CloseOnTerminationRequest(std::function<bool()> close);

// The session is over (Windows): the system may stop the process as soon
// as this returns, so `save` writes what must outlast it. Elsewhere the
// termination request above already ends the program the ordinary way.
void SaveWhenTheSessionEnds(std::function<void()> save);

}  // namespace vt
