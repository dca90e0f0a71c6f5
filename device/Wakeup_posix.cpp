/*
 * Makes an event readable through a descriptor: Signal writes a byte into a pipe and Clear reads
 * the pipe empty, so several signals before one Clear count as one.
 */
#include <fcntl.h>
#include <unistd.h>

#include "device/Wakeup.h"

namespace vt {

namespace {

bool MakeNonBlocking(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0 && ::fcntl(fd, F_SETFD, FD_CLOEXEC) == 0;
}

}  // namespace

Wakeup::Wakeup()
{
    int fds[2];
    if (::pipe(fds) != 0)
        return;
    if (!MakeNonBlocking(fds[0]) || !MakeNonBlocking(fds[1])) {
        ::close(fds[0]);
        ::close(fds[1]);
        // Both members stay -1 here, so Signal and Clear do nothing.
        return;
    }
    m_read = fds[0];
    m_write = fds[1];
}

Wakeup::~Wakeup()
{
    if (m_read >= 0)
        ::close(m_read);
    if (m_write >= 0)
        ::close(m_write);
}

void Wakeup::Signal()
{
    if (m_write < 0)
        return;
    const char byte = 1;
    // A full pipe is already readable: losing this byte loses nothing.
    [[maybe_unused]] const ssize_t n = ::write(m_write, &byte, 1);
}

void Wakeup::Clear()
{
    if (m_read < 0)
        return;
    char buffer[64];
    // Ends when the non-blocking read finds the pipe empty.
    while (::read(m_read, buffer, sizeof buffer) > 0) {
    }
}

}  // namespace vt
