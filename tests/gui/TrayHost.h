// A notification area for the window tests: trayer on the test's display,
// as a desktop panel would hold one. Under bare Xvfb there is none.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

extern char** environ;

namespace guitest {

class TrayHost {
public:
    TrayHost() = default;
    TrayHost(const TrayHost&) = delete;
    TrayHost& operator=(const TrayHost&) = delete;
    ~TrayHost() { Stop(); }

    // Starts trayer and waits until its panel is on screen; false when it
    // does not come up.
    bool Start()
    {
        if (m_pid > 0)
            return true;
        char* argv[] = {const_cast<char*>("trayer"),      const_cast<char*>("--edge"),
                        const_cast<char*>("bottom"),      const_cast<char*>("--align"),
                        const_cast<char*>("right"),       const_cast<char*>("--widthtype"),
                        const_cast<char*>("request"),     const_cast<char*>("--height"),
                        const_cast<char*>("32"),          const_cast<char*>("--SetDockType"),
                        const_cast<char*>("true"),        const_cast<char*>("--transparent"),
                        const_cast<char*>("false"),       nullptr};
        if (posix_spawnp(&m_pid, "trayer", nullptr, nullptr, argv, environ) != 0) {
            m_pid = -1;
            return false;
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!PanelShown()) {
            if (std::chrono::steady_clock::now() > deadline) {
                Stop();
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    void Stop()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

private:
    static bool PanelShown()
    {
        FILE* out = popen("xdotool search --onlyvisible --class '^trayer$' 2>/dev/null", "r");
        if (out == nullptr)
            return false;
        char line[64];
        const bool found = std::fgets(line, sizeof line, out) != nullptr;
        pclose(out);
        return found;
    }

    pid_t m_pid = -1;
};

// The window tests' own notification area, up from before the program
// starts (defined by gui_main.cpp).
TrayHost& TestTrayHost();

}  // namespace guitest
