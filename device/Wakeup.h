// A descriptor that an event loop can watch and that becomes readable when
// Signal is called (a self-pipe on POSIX). On Windows there is none:
// FileDescriptor is -1 and the owner is polled instead.
#pragma once

namespace vt {

class Wakeup {
public:
    Wakeup();
    ~Wakeup();
    Wakeup(const Wakeup&) = delete;
    Wakeup& operator=(const Wakeup&) = delete;

    int FileDescriptor() const { return m_read; }
    void Signal();
    // Makes the descriptor unreadable again.
    void Clear();

private:
    int m_read = -1;
    int m_write = -1;
};

}  // namespace vt
