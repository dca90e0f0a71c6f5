// How long VT4410 takes from exec until its main window is mapped, against
// a minimal wxWidgets frame started the same way in the same run:
//   startup_bench [--runs N] [--tray] [--display] [--program PATH]
// Each round starts the baseline and then the program (with the simulated
// timer, and on the real HID path with no timer present), one after the
// other, so a busy moment of the shared machine hits them alike. The
// programs run on an Xvfb of their own (--display: on $DISPLAY instead),
// with a private HOME and runtime folder; --tray puts trayer's notification
// area on that display first, as on a desktop; --program times another
// build of VT4410 in place of this one.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr auto kMapTimeout = 20s;

struct Program {
    std::string label;
    std::string path;
    std::map<std::string, std::string> env;  // an empty value removes the variable
    std::vector<double> ms;
};

std::vector<std::string> Environment(const std::map<std::string, std::string>& changes)
{
    std::vector<std::string> result;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        if (changes.count(entry.substr(0, entry.find('='))) == 0)
            result.push_back(entry);
    }
    for (const auto& [key, value] : changes)
        if (!value.empty())
            result.push_back(key + "=" + value);
    return result;
}

pid_t Spawn(const std::vector<std::string>& args, const std::map<std::string, std::string>& env, bool quiet)
{
    std::vector<std::string> envStrings = Environment(env);
    std::vector<char*> envp;
    for (std::string& s : envStrings)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> argStrings = args;
    std::vector<char*> argv;
    for (std::string& s : argStrings)
        argv.push_back(s.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (quiet)
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

bool WaitExit(pid_t pid, std::chrono::milliseconds limit)
{
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid)
            return true;
        std::this_thread::sleep_for(5ms);
    }
    return false;
}

// A terminate request closes the program's window as a user would, which may
// ask a question first (a simulated timer stays connected): `grace` later it
// is killed.
void Stop(pid_t pid, std::chrono::milliseconds grace = 10s)
{
    ::kill(pid, SIGTERM);
    if (!WaitExit(pid, grace)) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
}

// Xvfb on a display number of its own choosing.
struct Server {
    pid_t pid = -1;
    std::string display;

    bool Start()
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return false;
        const std::string fd = std::to_string(fds[1]);
        pid = Spawn({"Xvfb", "-displayfd", fd, "-screen", "0", "1280x1024x24", "-noreset", "-nolisten", "tcp"},
                    {}, true);
        ::close(fds[1]);
        if (pid < 0) {
            ::close(fds[0]);
            return false;
        }
        char text[32] = {};
        std::size_t got = 0;
        while (got + 1 < sizeof text) {
            const ssize_t n = ::read(fds[0], text + got, sizeof text - 1 - got);
            if (n <= 0)
                break;
            got += std::size_t(n);
            if (std::memchr(text, '\n', got) != nullptr)
                break;
        }
        ::close(fds[0]);
        const int number = std::atoi(text);
        if (got == 0 || std::strchr(text, '\n') == nullptr)
            return false;
        display = ":" + std::to_string(number);
        return true;
    }
    ~Server()
    {
        if (pid > 0)
            Stop(pid);
    }
};

// A window may be gone by the time it is looked at: that is no reason to end.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

long WindowPid(Display* display, Window window)
{
    static const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success &&
        data != nullptr) {
        if (format == 32 && count == 1)
            pid = *reinterpret_cast<long*>(data);
        XFree(data);
    }
    return pid;
}

// Milliseconds from the spawn until a top-level window of that process is
// mapped; none when it ends or takes too long.
std::optional<double> TimeToMap(Display* display, const Program& program, const std::string& xdisplay,
                                std::chrono::milliseconds grace)
{
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, True);  // nothing older than this start counts

    std::map<std::string, std::string> env = program.env;
    env["DISPLAY"] = xdisplay;
    const auto start = Clock::now();
    const pid_t pid = Spawn({program.path}, env, false);
    if (pid < 0) {
        std::fprintf(stderr, "startup_bench: cannot start %s\n", program.path.c_str());
        return std::nullopt;
    }
    std::optional<double> result;
    const auto end = start + kMapTimeout;
    pollfd pfd{ConnectionNumber(display), POLLIN, 0};
    while (!result && Clock::now() < end) {
        if (XPending(display) == 0) {
            if (::waitpid(pid, nullptr, WNOHANG) == pid) {
                std::fprintf(stderr, "startup_bench: %s ended before its window was shown\n", program.path.c_str());
                return std::nullopt;
            }
            ::poll(&pfd, 1, 20);
            continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        if (event.type != MapNotify || event.xmap.event != root || event.xmap.override_redirect)
            continue;
        const auto mapped = Clock::now();
        if (WindowPid(display, event.xmap.window) == pid)
            result = std::chrono::duration<double, std::milli>(mapped - start).count();
    }
    XSelectInput(display, root, NoEventMask);
    XSync(display, True);
    if (!result)
        std::fprintf(stderr, "startup_bench: %s showed no window in time\n", program.path.c_str());
    Stop(pid, grace);
    return result;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv)
{
    int runs = 15;
    bool ownDisplay = true;
    bool tray = false;
    std::string programPath = VT4410_PATH;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--runs" && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--display") {
            ownDisplay = false;
        } else if (arg == "--program" && i + 1 < argc) {
            programPath = argv[++i];
        } else if (arg == "--tray") {
            tray = true;
        } else {
            std::fprintf(stderr, "usage: %s [--runs N] [--tray] [--display] [--program PATH]\n", argv[0]);
            return 2;
        }
    }

    Server server;
    std::string xdisplay;
    if (ownDisplay) {
        if (!server.Start()) {
            std::fprintf(stderr, "startup_bench: Xvfb did not start\n");
            return 1;
        }
        xdisplay = server.display;
    } else {
        const char* current = std::getenv("DISPLAY");
        if (current == nullptr || *current == '\0') {
            std::fprintf(stderr, "startup_bench: --display needs DISPLAY\n");
            return 1;
        }
        xdisplay = current;
    }
    XSetErrorHandler(IgnoreXError);
    Display* display = XOpenDisplay(xdisplay.c_str());
    if (display == nullptr) {
        std::fprintf(stderr, "startup_bench: cannot open display %s\n", xdisplay.c_str());
        return 1;
    }

    pid_t trayer = -1;
    if (tray) {
        trayer = Spawn({"trayer", "--edge", "bottom", "--align", "right", "--widthtype", "request", "--height", "32",
                        "--SetDockType", "true", "--transparent", "false"},
                       {{"DISPLAY", xdisplay}}, true);
        // Its panel takes the selection that makes the notification area.
        const Atom selection = XInternAtom(display, ("_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(display))).c_str(), False);
        const auto end = Clock::now() + 10s;
        while (XGetSelectionOwner(display, selection) == None && Clock::now() < end)
            std::this_thread::sleep_for(20ms);
        if (trayer < 0 || XGetSelectionOwner(display, selection) == None) {
            std::fprintf(stderr, "startup_bench: trayer gave no notification area\n");
            return 1;
        }
    }

    // Settings and the single-instance lock as a user's, but ours alone.
    char homeTemplate[] = "/tmp/startup_bench.XXXXXX";
    if (::mkdtemp(homeTemplate) == nullptr) {
        std::perror("startup_bench: mkdtemp");
        return 1;
    }
    const fs::path home = homeTemplate;
    fs::create_directories(home / "run");
    ::chmod((home / "run").c_str(), 0700);
    const std::map<std::string, std::string> privateEnv = {
        {"HOME", home.string()},
        {"XDG_RUNTIME_DIR", (home / "run").string()},
        {"XDG_CONFIG_HOME", (home / ".config").string()},
        {"VT4410_DEVICE", ""},
        {"VT4410_SIM_PACE_MS", ""},
    };

    std::vector<Program> programs;
    programs.push_back({"baseline (minimal wxWidgets frame)", VT_BASELINE_PATH, privateEnv, {}});
    programs.push_back({"VT4410, simulated timer", programPath, privateEnv, {}});
    programs.back().env["VT4410_DEVICE"] = std::string("sim:") + VT_SOURCE_DIR + "/samples/timer.bin";
    programs.push_back({"VT4410, HID path, no timer", programPath, privateEnv, {}});

    int status = 0;
    // One round unmeasured: the first start makes the settings and the
    // record folder, and fills the page cache.
    for (int round = -1; round < runs && status == 0; ++round) {
        for (Program& program : programs) {
            // The warm-up closes each program as a user would, so that it
            // writes its settings; later runs need not wait.
            const std::optional<double> ms = TimeToMap(display, program, xdisplay, round < 0 ? 2s : 0s);
            if (!ms) {
                status = 1;
                break;
            }
            if (round >= 0)
                program.ms.push_back(*ms);
        }
    }

    if (trayer > 0)
        Stop(trayer);
    XCloseDisplay(display);
    std::error_code ignored;
    fs::remove_all(home, ignored);
    if (status != 0)
        return status;

    const double baseline = Median(programs.front().ms);
    std::printf("start until the main window is mapped, median of %d runs%s\n", runs,
                tray ? ", notification area present" : "");
    std::printf("%-36s %9s %9s %7s\n", "", "start ms", "base ms", "ratio");
    for (const Program& program : programs) {
        const double ms = Median(program.ms);
        std::printf("%-36s %9.1f %9.1f %7.2f\n", program.label.c_str(), ms, baseline, ms / baseline);
    }
    return 0;
}
