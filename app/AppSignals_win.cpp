#include "app/AppSignals.h"

// Windows asks through the session messages the frame already answers.
void CloseOnTerminationRequest(std::function<void()>) {}
