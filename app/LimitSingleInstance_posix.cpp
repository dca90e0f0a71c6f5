// The single instance on POSIX systems: a lock file held with flock() says
// whether another instance runs, and a local socket beside it carries the
// activation. Both lie in a folder that only this user may enter, so no one
// else can raise the window or take the lock.
#include "app/LimitSingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <wx/evtloop.h>
#include <wx/evtloopsrc.h>
#include <wx/utils.h>

#include "view/MessageDialog.h"
#include "resources/Strings.h"

namespace {

std::string ErrorText(int error) { return std::strerror(error); }

// What keeps the folder at `path` from being ours alone; empty when nothing.
// A link is not followed: what it points to today may change tomorrow.
std::string CheckPrivateFolder(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
            return "is a symbolic link";
        if (error == ENOTDIR)
            return "is not a folder";
        return "cannot be opened (" + ErrorText(error) + ")";
    }
    struct stat st {};
    const bool examined = ::fstat(fd, &st) == 0;
    const int error = errno;
    ::close(fd);
    if (!examined)
        return "cannot be examined (" + ErrorText(error) + ")";
    if (st.st_uid != ::geteuid())
        return "belongs to another user";
    if (const unsigned mode = st.st_mode & 07777; mode != 0700) {
        char text[96];
        std::snprintf(text, sizeof text, (mode & 077) != 0 ? "may be used by other users (mode %04o, not 0700)"
                                                           : "has mode %04o, not 0700",
                      mode);
        return text;
    }
    return {};
}

// The session's runtime folder when it is ours alone, else a folder of our
// own under $TMPDIR or /tmp, named by user id: made when missing, checked
// when already there. Empty, with `problem`, when neither will do.
std::string InstanceFolder(std::string& problem)
{
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && runtime[0] == '/') {
        if (CheckPrivateFolder(runtime).empty())
            return runtime;
    }
    std::string base = "/tmp";
    if (const char* tmp = std::getenv("TMPDIR"); tmp != nullptr && tmp[0] == '/') {
        struct stat st {};
        if (::stat(tmp, &st) == 0 && S_ISDIR(st.st_mode))
            base = tmp;
    }
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    const std::string folder = base + "/VT4410-" + std::to_string(::geteuid());
    if (::mkdir(folder.c_str(), 0700) == 0) {
        // The umask may have taken bits away; none can have been added.
        ::chmod(folder.c_str(), 0700);
    } else if (errno != EEXIST) {
        problem = folder + " cannot be made (" + ErrorText(errno) + ")";
        return {};
    }
    if (std::string wrong = CheckPrivateFolder(folder); !wrong.empty()) {
        problem = folder + " " + wrong;
        return {};
    }
    return folder;
}

bool FillAddress(const std::string& path, sockaddr_un& address)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.data(), path.size());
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
    std::string folder;        // empty when no private folder could be had
    std::string folderProblem;
    std::string lockPath;
    std::string socketPath;
    std::string lockProblem;   // why the lock could not be taken
    bool lockHeld = false;     // by another instance
    int lockFd = -1;           // held: this is the running instance
    int listenFd = -1;
    std::unique_ptr<ActivationHandler> handler;
    wxEventLoopSource* source = nullptr;

    bool TakeLock();
    void Listen();
};

// Kernel locks end with their process, so a lock file left behind by a
// program that ended is simply taken, whatever it says inside.
bool CLimitSingleInstance::Impl::TakeLock()
{
    const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    lockHeld = false;
    if (fd < 0) {
        lockProblem = lockPath + " cannot be opened (" + ErrorText(errno) + ")";
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        lockProblem = lockPath + " is not a regular file";
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        lockHeld = error == EWOULDBLOCK;
        lockProblem = lockPath + " cannot be locked (" + ErrorText(error) + ")";
        return false;
    }
    lockFd = fd;
    // The process id is for people looking; the lock itself decides.
    const std::string pid = std::to_string(::getpid()) + "\n";
    const bool written = ::ftruncate(fd, 0) == 0 && ::pwrite(fd, pid.data(), pid.size(), 0) == ssize_t(pid.size());
    static_cast<void>(written);
    Listen();
    return true;
}

// Listening starts with the lock, long before the window thread watches the
// socket: a later start is queued, not turned away, while this one is still
// starting.
void CLimitSingleInstance::Impl::Listen()
{
    sockaddr_un address;
    if (!FillAddress(socketPath, address)) {
        std::fprintf(stderr, "VT4410: the path %s is too long for a socket; later starts cannot reach this one\n",
                     socketPath.c_str());
        return;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return;
    // We hold the lock, so a socket file left here belongs to a program
    // that ended without removing it.
    ::unlink(address.sun_path);
    const auto fail = [&](const std::string& why, bool bound) {
        std::fprintf(stderr, "VT4410: cannot listen on %s (%s); later starts cannot reach this one\n",
                     socketPath.c_str(), why.c_str());
        if (bound)
            ::unlink(address.sun_path);
        ::close(fd);
    };
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return fail(ErrorText(errno), false);
    // bind() follows the umask: narrow it before anyone may connect.
    struct stat st {};
    if (::chmod(address.sun_path, 0600) != 0 || ::lstat(address.sun_path, &st) != 0 || !S_ISSOCK(st.st_mode) ||
        st.st_uid != ::geteuid() || (st.st_mode & 07777) != 0600)
        return fail("it cannot be made private", true);
    if (::listen(fd, 16) != 0)
        return fail(ErrorText(errno), true);
    listenFd = fd;
}

CLimitSingleInstance::CLimitSingleInstance(const wxString& instanceName) : m_impl(std::make_unique<Impl>())
{
    Impl& s = *m_impl;
    s.folder = InstanceFolder(s.folderProblem);
    if (s.folder.empty())
        return;
    const std::string base = s.folder + "/VT4410" + instanceName.utf8_string();
    s.lockPath = base + ".lock";
    s.socketPath = base + ".socket";
    s.TakeLock();
}

CLimitSingleInstance::~CLimitSingleInstance()
{
    Impl& s = *m_impl;
    delete s.source;
    // The socket goes before the lock is let go: once it is, a new first
    // instance may already have made its own.
    if (s.listenFd >= 0) {
        ::close(s.listenFd);
        ::unlink(s.socketPath.c_str());
    }
    // The lock file stays: removing it could let two starts lock two files.
    if (s.lockFd >= 0)
        ::close(s.lockFd);
}

vt::InstanceRole CLimitSingleInstance::TakeRole()
{
    Impl& s = *m_impl;
    if (s.lockFd >= 0)
        return vt::InstanceRole::First;
    std::string message;
    if (s.folder.empty()) {
        message = "Velotrak cannot start: " + s.folderProblem +
                  ".\nIt keeps its lock in a folder that only you may use: remove that one and start again.";
    } else if (ActivateOtherInstance()) {
        return vt::InstanceRole::HandedOver;
    } else if (s.TakeLock()) {
        // The holder ended while we knocked.
        return vt::InstanceRole::First;
    } else if (s.lockHeld) {
        message = "Velotrak is already running but does not answer (it holds " + s.lockPath +
                  ").\nEnd it and start Velotrak again.";
    } else {
        message = "Velotrak cannot start: " + s.lockProblem + ".";
    }
    std::fprintf(stderr, "VT4410: %s\n", message.c_str());
    vt::MessageDialog(nullptr, wxString(message.c_str(), *wxConvFileName), vt::res::kAppTitle, wxOK | wxICON_ERROR)
        .ShowModal();
    return vt::InstanceRole::Refused;
}

bool CLimitSingleInstance::ActivateOtherInstance()
{
    sockaddr_un address;
    if (m_impl->folder.empty() || !FillAddress(m_impl->socketPath, address))
        return false;
    // The lock and the socket are made together, so a running instance
    // answers at once; a second covers a busy machine. Non-blocking: a
    // queue that a hung instance never empties must not hang this start.
    for (int attempt = 0; attempt < 10; ++attempt) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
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
    Impl& s = *m_impl;
    if (s.listenFd < 0 || s.source != nullptr)
        return;
    s.handler = std::make_unique<ActivationHandler>(s.listenFd, std::move(activate));
    s.source = wxEventLoopBase::AddSourceForFD(s.listenFd, s.handler.get(), wxEVENT_SOURCE_INPUT);
}
