#include "app/AppSignals.h"

#include <csignal>

#include <wx/app.h>

namespace vt {

namespace {

std::function<bool()>& CloseHandler()
{
    static std::function<bool()> handler;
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

void CloseOnTerminationRequest(std::function<bool()> close)
{
    CloseHandler() = std::move(close);
    if (wxTheApp != nullptr)
        wxTheApp->SetSignalHandler(SIGTERM, OnTerminate);
}

void SaveWhenTheSessionEnds(std::function<void()>) {}

}  // namespace vt
