// A timer on uhid for a test: plugged in when made (the process started and
// its hidraw node in place, udev done with it), pulled out when destroyed.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace vmtest {

inline std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Lines of the timer's log that are exactly `line`.
inline int CountLines(const std::string& log, const std::string& line)
{
    int count = 0;
    std::istringstream in(log);
    for (std::string l; std::getline(in, l);)
        count += l == line ? 1 : 0;
    return count;
}

inline int Run(const std::string& command) { return std::system(command.c_str()); }

class UhidTimer {
public:
    // `options` as uhid_timer takes them, then the file to send.
    UhidTimer(const std::string& program, const std::string& file, std::vector<std::string> options,
              const std::filesystem::path& folder)
    {
        static int made = 0;
        m_tag = "vt" + std::to_string(::getpid()) + "x" + std::to_string(++made);
        m_log = folder / (m_tag + ".log");
        std::vector<std::string> args = {program, "--log", m_log.string(), "--tag", m_tag};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back(file);
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (::posix_spawn(&m_pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        WaitForNodes(1);
    }
    ~UhidTimer() { Unplug(); }
    UhidTimer(const UhidTimer&) = delete;
    UhidTimer& operator=(const UhidTimer&) = delete;

    bool Started() const { return m_pid > 0 && !m_nodes.empty(); }
    // The hidraw nodes of its timers, once the kernel and udev made them.
    const std::vector<std::string>& Nodes() const { return m_nodes; }
    std::string Log() const { return ReadAll(m_log); }
    int Opens(int timer = 1) const { return CountLines(Log(), "open " + std::to_string(timer)); }
    bool Sent(std::size_t bytes, int timer = 1) const
    {
        return CountLines(Log(), "sent " + std::to_string(timer) + " " + std::to_string(bytes)) > 0;
    }

    // Pulls the timers out and waits until udev is done with it.
    void Unplug()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGTERM);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
        Run("udevadm settle --timeout=10");
    }

    // Waits for `count` nodes of this timer's tag.
    void WaitForNodes(std::size_t count)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (m_pid > 0 && std::chrono::steady_clock::now() < deadline) {
            m_nodes.clear();
            std::error_code error;
            for (const auto& entry : std::filesystem::directory_iterator("/sys/class/hidraw", error)) {
                const std::string uevent = ReadAll(entry.path() / "device" / "uevent");
                if (uevent.find("HID_UNIQ=" + m_tag + "-") != std::string::npos &&
                    std::filesystem::exists("/dev/" + entry.path().filename().string()))
                    m_nodes.push_back("/dev/" + entry.path().filename().string());
            }
            if (m_nodes.size() >= count) {
                Run("udevadm settle --timeout=10");
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

private:
    pid_t m_pid = -1;
    std::string m_tag;
    std::filesystem::path m_log;
    std::vector<std::string> m_nodes;
};

}  // namespace vmtest
