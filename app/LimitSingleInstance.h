// One running instance per user. A later start finds the first, asks it to
// come to the front and ends; the first answers through ListenForActivation.
#pragma once

#include <functional>
#include <memory>

#include <wx/string.h>

// One blank and a braced GUID of our own: every copy of the program uses it.
inline constexpr const char* kInstanceName = " {303B157D-35FF-4E7F-88A9-5C3AE779CB10}";

class CLimitSingleInstance {
public:
    explicit CLimitSingleInstance(const wxString& instanceName = kInstanceName);
    virtual ~CLimitSingleInstance();
    CLimitSingleInstance(const CLimitSingleInstance&) = delete;
    CLimitSingleInstance& operator=(const CLimitSingleInstance&) = delete;

    // True when another instance of this user's was already running when
    // this one was created.
    bool OtherInstanceExists() const;

    // Asks the running instance to come to the front; false when it could
    // not be reached.
    bool ActivateOtherInstance();

    // From now on every later start runs `activate` on this program's
    // window thread.
    void ListenForActivation(std::function<void()> activate);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
