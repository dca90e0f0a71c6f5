#include "app/AppSignals.h"

#include <csignal>

#include <wx/app.h>

namespace {

std::function<void()>& CloseHandler()
{
    static std::function<void()> handler;
    return handler;
}

// wx calls this from its event loop, not from the signal itself, so the
// window may be used here.
void OnTerminate(int)
{
    if (CloseHandler())
        CloseHandler()();
}

}  // namespace

void CloseOnTerminationRequest(std::function<void()> close)
{
    CloseHandler() = std::move(close);
    if (wxTheApp != nullptr)
        wxTheApp->SetSignalHandler(SIGTERM, OnTerminate);
}
