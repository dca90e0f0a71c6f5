// The single instance on Windows: the named mutex and the broadcast
// activation message of SingleInstanceGuard, answered by the main frame.
#include "app/LimitSingleInstance.h"

#include <string>
#include <utility>

#include <wx/app.h>
#include <wx/window.h>

#include "app/SingleInstanceGuard_win.h"
#include "view/Utf8.h"

struct CLimitSingleInstance::Impl {
    explicit Impl(const std::string& name) : guard(name) {}
    vt::SingleInstanceGuard guard;
};

// Built with the application object, before any window: a later start
// knows at once that it is one.
CLimitSingleInstance::CLimitSingleInstance(const wxString& instanceName)
    : m_impl(std::make_unique<Impl>(vt::ToUtf8(instanceName)))
{
}

CLimitSingleInstance::~CLimitSingleInstance() = default;

vt::InstanceRole CLimitSingleInstance::TakeRole()
{
    if (!m_impl->guard.OtherInstanceExists())
        return vt::InstanceRole::First;
    // A posted broadcast gets no answer: the start ends as handed over
    // whatever came of it.
    ActivateOtherInstance();
    return vt::InstanceRole::HandedOver;
}

bool CLimitSingleInstance::ActivateOtherInstance() { return m_impl->guard.BroadcastActivation(); }

void CLimitSingleInstance::ListenForActivation(std::function<void()> activate)
{
    // The broadcast reaches top-level windows: the main frame, hidden or not.
    wxWindow* frame = wxTheApp != nullptr ? wxTheApp->GetTopWindow() : nullptr;
    if (frame != nullptr)
        m_impl->guard.ListenOn(frame->GetHWND(), std::move(activate));
}
