// A request from the system to end the program (SIGTERM, as a session
// logout or `kill` sends it) becomes a real close of the main window, so
// that the usual questions are asked and the settings are written.
#pragma once

#include <functional>

void CloseOnTerminationRequest(std::function<void()> close);
