// One running instance per user. A later start finds the first, asks it to
// come to the front and ends; the first answers through ListenForActivation.
#pragma once

#include <functional>
#include <memory>

#include <wx/string.h>

namespace vt {

// One blank and a braced GUID of our own: every copy of the program uses it.
inline constexpr const char* kInstanceName = " {303B157D-35FF-4E7F-88A9-5C3AE779CB10}";

// What a start of the program is to be.
enum class InstanceRole {
    First,       // the running instance: it holds the lock and answers later starts
    HandedOver,  // another instance was woken; this start ends with success
    Refused,     // it can neither run nor hand over; it has said why
};

}  // namespace vt

class CLimitSingleInstance {
public:
    explicit CLimitSingleInstance(const wxString& instanceName = vt::kInstanceName);
    virtual ~CLimitSingleInstance();
    CLimitSingleInstance(const CLimitSingleInstance&) = delete;
    CLimitSingleInstance& operator=(const CLimitSingleInstance&) = delete;

    // Settles this start once the toolkit is up. An instance that does not
    // answer within about a second is taken over when its lock is free;
    // when nothing works the reason is shown in a message box.
    vt::InstanceRole TakeRole();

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
