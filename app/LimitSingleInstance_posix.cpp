// The single instance on POSIX systems: a lock file says whether another
// instance runs, and a local socket beside it carries the activation.
#include "app/LimitSingleInstance.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <wx/evtloop.h>
#include <wx/evtloopsrc.h>
#include <wx/filename.h>
#include <wx/snglinst.h>
#include <wx/utils.h>

namespace {

// A per-user folder: the session's runtime folder when there is one, else
// the home folder.
wxString InstanceFolder()
{
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime != '\0') {
        struct stat st {};
        if (::stat(runtime, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid())
            return wxString::FromUTF8(runtime);
    }
    return wxGetHomeDir();
}

bool FillAddress(const wxString& path, sockaddr_un& address)
{
    const wxScopedCharBuffer bytes = path.utf8_str();
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (bytes.length() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, bytes.data(), bytes.length());
    return true;
}

class ActivationHandler : public wxEventLoopSourceHandler {
public:
    ActivationHandler(int fd, std::function<void()> activate) : m_fd(fd), m_activate(std::move(activate)) {}

    void OnReadWaiting() override
    {
        bool any = false;
        for (;;) {
            const int client = ::accept(m_fd, nullptr, nullptr);
            if (client < 0)
                break;
            ::close(client);
            any = true;
        }
        if (any && m_activate)
            m_activate();
    }
    void OnWriteWaiting() override {}
    void OnExceptionWaiting() override {}

private:
    int m_fd;
    std::function<void()> m_activate;
};

}  // namespace

struct CLimitSingleInstance::Impl {
    wxSingleInstanceChecker checker;
    wxString socketPath;
    int listenFd = -1;
    std::unique_ptr<ActivationHandler> handler;
    wxEventLoopSource* source = nullptr;
    bool otherExists = false;
};

CLimitSingleInstance::CLimitSingleInstance(const wxString& instanceName) : m_impl(std::make_unique<Impl>())
{
    const wxString folder = InstanceFolder();
    const wxString base = "VT4410" + instanceName;
    m_impl->socketPath = folder + wxFILE_SEP_PATH + base + ".socket";
    // A lock that cannot be made counts as no other instance: the program
    // then starts as the first.
    if (m_impl->checker.Create(base + ".lock", folder))
        m_impl->otherExists = m_impl->checker.IsAnotherRunning();
}

CLimitSingleInstance::~CLimitSingleInstance()
{
    delete m_impl->source;
    if (m_impl->listenFd >= 0) {
        ::close(m_impl->listenFd);
        ::unlink(m_impl->socketPath.utf8_str());
    }
}

bool CLimitSingleInstance::OtherInstanceExists() const { return m_impl->otherExists; }

bool CLimitSingleInstance::ActivateOtherInstance()
{
    sockaddr_un address;
    if (!FillAddress(m_impl->socketPath, address))
        return false;
    // The first instance may still be starting: give it a few seconds to
    // open its socket.
    for (int attempt = 0; attempt < 50; ++attempt) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        if (connected)
            return true;
        wxMilliSleep(100);
    }
    return false;
}

void CLimitSingleInstance::ListenForActivation(std::function<void()> activate)
{
    if (m_impl->listenFd >= 0)
        return;
    sockaddr_un address;
    if (!FillAddress(m_impl->socketPath, address))
        return;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return;
    // We hold the lock, so a socket file left here belongs to a program
    // that ended without removing it.
    ::unlink(address.sun_path);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 8) != 0) {
        ::close(fd);
        return;
    }
    m_impl->listenFd = fd;
    m_impl->handler = std::make_unique<ActivationHandler>(fd, std::move(activate));
    m_impl->source = wxEventLoopBase::AddSourceForFD(fd, m_impl->handler.get(), wxEVENT_SOURCE_INPUT);
}
