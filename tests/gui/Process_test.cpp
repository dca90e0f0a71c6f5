// The built program as a process under Xvfb: start-up, the single instance
// and where it keeps its lock, "-tray", a file on the command line, and the
// settings written at exit.
// The window is found with xdotool, the program ended as the session would
// end it (SIGTERM, which closes its window for real).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "TrayHost.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const char* const kSocketName = "VT4410 {303B157D-35FF-4E7F-88A9-5C3AE779CB10}.socket";
const char* const kLockName = "VT4410 {303B157D-35FF-4E7F-88A9-5C3AE779CB10}.lock";

using vt::test::WaitFor;

// Ids of the windows whose whole name is `name`, shown ones only if asked.
std::vector<std::string> Windows(const std::string& name, bool shownOnly)
{
    std::string command = "xdotool search ";
    if (shownOnly)
        command += "--onlyvisible ";
    command += "--name '^" + name + "$' 2>/dev/null";
    std::vector<std::string> ids;
    if (FILE* out = popen(command.c_str(), "r")) {
        char line[64];
        while (std::fgets(line, sizeof line, out) != nullptr)
            ids.emplace_back(line);
        pclose(out);
    }
    return ids;
}

struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
};

Geometry WindowGeometry(const std::string& id)
{
    Geometry g;
    const std::string command = "xdotool getwindowgeometry --shell " + id + " 2>/dev/null";
    if (FILE* out = popen(command.c_str(), "r")) {
        char line[64];
        while (std::fgets(line, sizeof line, out) != nullptr) {
            std::sscanf(line, "X=%d", &g.x);
            std::sscanf(line, "Y=%d", &g.y);
            std::sscanf(line, "WIDTH=%d", &g.width);
            std::sscanf(line, "HEIGHT=%d", &g.height);
        }
        pclose(out);
    }
    return g;
}

// A shown window of the program named `name` whose height is in the range,
// such as the icon in the notification area or an open menu.
std::optional<Geometry> FindWindow(const std::string& name, int minHeight, int maxHeight)
{
    for (const std::string& id : Windows(name, true)) {
        const Geometry g = WindowGeometry(id.substr(0, id.find('\n')));
        if (g.height >= minHeight && g.height <= maxHeight)
            return g;
    }
    return std::nullopt;
}

// Moves the pointer there, lets the toolkit see it, and clicks.
void Click(int x, int y, int button, int times = 1)
{
    const std::string command = "xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) +
                                " sleep 0.3 click --repeat " + std::to_string(times) + " --delay 80 " +
                                std::to_string(button);
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

class ProcessTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_runtime = m_home / "run";
        fs::create_directory(m_runtime);
        fs::permissions(m_runtime, fs::perms::owner_all);
        m_env["HOME"] = m_home.Path().string();
        m_env["XDG_CONFIG_HOME"] = m_home / ".config";
        m_env["XDG_RUNTIME_DIR"] = m_runtime;
        m_env["VT4410_DEVICE"] = "";
    }

    void TearDown() override
    {
        for (pid_t pid : m_started)
            if (::kill(pid, 0) == 0) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
            }
    }

    pid_t Start(const std::vector<std::string>& args)
    {
        std::vector<std::string> envStrings;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry = *e;
            if (!m_env.count(entry.substr(0, entry.find('='))))
                envStrings.push_back(entry);
        }
        for (const auto& [key, value] : m_env)
            if (!value.empty())
                envStrings.push_back(key + "=" + value);
        std::vector<char*> envp;
        for (std::string& s : envStrings)
            envp.push_back(s.data());
        envp.push_back(nullptr);

        std::vector<std::string> argStrings{VT4410_PATH};
        argStrings.insert(argStrings.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& s : argStrings)
            argv.push_back(s.data());
        argv.push_back(nullptr);

        pid_t pid = -1;
        EXPECT_EQ(posix_spawn(&pid, VT4410_PATH, nullptr, nullptr, argv.data(), envp.data()), 0);
        m_started.push_back(pid);
        return pid;
    }

    // Another program, ended with the test.
    pid_t Spawn(const std::vector<std::string>& args)
    {
        std::vector<std::string> strings = args;
        std::vector<char*> argv;
        for (std::string& s : strings)
            argv.push_back(s.data());
        argv.push_back(nullptr);
        pid_t pid = -1;
        EXPECT_EQ(posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0) << args[0];
        m_started.push_back(pid);
        return pid;
    }

    // The exit status, or nothing when it did not end in time.
    std::optional<int> WaitExit(pid_t pid, std::chrono::milliseconds timeout = 15s)
    {
        int status = 0;
        const bool ended = WaitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, timeout);
        if (!ended)
            return std::nullopt;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    // The program has come up once its window or its icon is on screen:
    // neither shows before its start-up is through. Its socket comes much
    // earlier, with the lock, so that later starts queue meanwhile.
    bool WaitReady()
    {
        return WaitFor([&] {
            return fs::exists(m_runtime / kSocketName) &&
                   (!Windows(".* - Velotrak", true).empty() || FindWindow("VT4410", 12, 32).has_value());
        });
    }

    std::optional<int> Terminate(pid_t pid)
    {
        ::kill(pid, SIGTERM);
        return WaitExit(pid);
    }

    // The program's message box: shown, then answered with Return.
    bool AnswerMessageBox()
    {
        std::vector<std::string> boxes;
        if (!WaitFor([&] { return !(boxes = Windows("Velotrak", true)).empty(); }))
            return false;
        const std::string id = boxes.front().substr(0, boxes.front().find('\n'));
        const std::string command = "xdotool windowfocus --sync " + id + " sleep 0.3 key Return";
        return std::system(command.c_str()) == 0;
    }

    std::string Settings() { return vt::test::ReadText(m_home.Path() / ".config/Velotrak.conf"); }

    vt::test::TempDir m_home;
    guitest::TrayHost m_tray;  // a notification area, for the tests that start it
    fs::path m_runtime;
    std::map<std::string, std::string> m_env;
    std::vector<pid_t> m_started;
};

TEST_F(ProcessTest, SecondStartBringsTheFirstToTheFront)
{
    ASSERT_TRUE(m_tray.Start());
    const pid_t first = Start({"-tray"});
    ASSERT_TRUE(WaitReady());
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(Windows("Untitled - Velotrak", true).empty()) << "started hidden";

    const pid_t second = Start({});
    EXPECT_EQ(WaitExit(second), 0) << "the second start hands over and ends";
    EXPECT_FALSE(fs::exists(m_home.Path() / ".config/Velotrak.conf")) << "a start that hands over writes no settings";

    EXPECT_TRUE(WaitFor([] { return Windows("Untitled - Velotrak", true).size() == 1; }));
    EXPECT_EQ(Terminate(first), 0);
}

TEST_F(ProcessTest, OnlyExactlyTrayStartsHidden)
{
    ASSERT_TRUE(m_tray.Start());
    struct Case {
        std::vector<std::string> args;
        bool hidden;
    } cases[] = {
        {{"-tray"}, true},
        {{"-TRAY"}, false},
        {{"-tray "}, false},
        {{"-tray", "extra"}, false},
    };
    for (const Case& c : cases) {
        const pid_t pid = Start(c.args);
        ASSERT_TRUE(WaitReady());
        if (c.hidden) {
            std::this_thread::sleep_for(1s);
            EXPECT_TRUE(Windows("Untitled - Velotrak", true).empty()) << c.args.size();
        } else {
            EXPECT_TRUE(WaitFor([] { return !Windows("Untitled - Velotrak", true).empty(); })) << c.args[0];
        }
        EXPECT_EQ(Terminate(pid), 0);
        EXPECT_FALSE(fs::exists(m_runtime / kSocketName)) << "the socket goes with the program";
    }
}

TEST_F(ProcessTest, TheIconBringsTheWindowBackAndEndsTheProgram)
{
    // Manual procedure: start with -tray on a desktop with a notification
    // area, double-click the icon, then right-click it and choose Exit.
    ASSERT_TRUE(m_tray.Start());
    const pid_t pid = Start({"-tray"});
    std::optional<Geometry> icon;
    ASSERT_TRUE(WaitFor([&] { return (icon = FindWindow("VT4410", 12, 32)).has_value(); })) << "the icon is embedded";
    EXPECT_TRUE(Windows("Untitled - Velotrak", true).empty());

    Click(icon->x + icon->width / 2, icon->y + icon->height / 2, 1, 2);
    EXPECT_TRUE(WaitFor([] { return Windows("Untitled - Velotrak", true).size() == 1; })) << "double click";

    Click(icon->x + icon->width / 2, icon->y + icon->height / 2, 3);
    std::optional<Geometry> menu;
    ASSERT_TRUE(WaitFor([&] { return (menu = FindWindow("VT4410", 40, 200)).has_value(); })) << "the icon's menu";
    // Its second and last item is Exit.
    Click(menu->x + menu->width / 2, menu->y + menu->height * 3 / 4, 1);
    EXPECT_EQ(WaitExit(pid), 0);
    EXPECT_NE(Settings().find("Continue\\ Save=1\n"), std::string::npos) << "settings are written at the end";
}

TEST_F(ProcessTest, WithoutANotificationAreaTrayStartsVisibleAndExitEnds)
{
    // Manual procedure: on a desktop without a notification area, start
    // with -tray: the window shows; choose File > Exit: the program ends.
    const pid_t pid = Start({"-tray"});
    ASSERT_TRUE(WaitFor([] { return Windows("Untitled - Velotrak", true).size() == 1; }));
    const Geometry window = WindowGeometry(Windows("Untitled - Velotrak", true).front());

    Click(window.x + 20, window.y + 10, 1);  // "File" on the menu bar
    std::optional<Geometry> menu;
    ASSERT_TRUE(WaitFor([&] { return (menu = FindWindow("VT4410", 200, 600)).has_value(); })) << "the File menu";
    Click(menu->x + menu->width / 2, menu->y + menu->height - 14, 1);  // its last item, "E&xit"
    EXPECT_EQ(WaitExit(pid), 0);
    EXPECT_NE(Settings().find("[Settings]"), std::string::npos) << "settings are written at the end";
}

TEST_F(ProcessTest, FileOnTheCommandLineOpens)
{
    const pid_t pid = Start({std::string(VT_SOURCE_DIR) + "/samples/Track-2024-03-15.VTD"});
    EXPECT_TRUE(WaitFor([] { return !Windows("Track-2024-03-15.VTD - Velotrak", true).empty(); }));
    EXPECT_EQ(Terminate(pid), 0);
}

TEST_F(ProcessTest, SettingsAreWrittenAtExitAndReadAtTheNextStart)
{
    // The documents folder as the desktop names it; the default record
    // folder is made inside it.
    const fs::path documents = m_home.Path() / "Documents";
    fs::create_directories(m_home.Path() / ".config");
    fs::create_directory(documents);
    std::ofstream(m_home.Path() / ".config/user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n";

    pid_t pid = Start({});
    ASSERT_TRUE(WaitReady());
    EXPECT_TRUE(fs::is_directory(documents / "Velotrak"));
    EXPECT_EQ(Terminate(pid), 0);
    std::string settings = Settings();
    EXPECT_NE(settings.find("[Settings]"), std::string::npos) << settings;
    // The settings file escapes the blanks of its keys.
    EXPECT_NE(settings.find("Default\\ Path=" + (documents / "Velotrak").string() + "\n"), std::string::npos)
        << settings;
    EXPECT_NE(settings.find("Continue\\ Save=1\n"), std::string::npos) << settings;
    EXPECT_NE(settings.find("Show\\ Chart=1\n"), std::string::npos) << "the lap chart is shown at first";

    // A stored folder is used as it stands: not looked up, not created, and
    // written back at exit.
    const fs::path stored = m_home.Path() / "gone/Records";
    std::ofstream(m_home.Path() / ".config/Velotrak.conf")
        << "[Settings]\nDefault\\ Path=" << stored.string() << "\nContinue\\ Save=0\nShow\\ Chart=0\n";
    pid = Start({});
    ASSERT_TRUE(WaitReady());
    EXPECT_EQ(Terminate(pid), 0);
    EXPECT_FALSE(fs::exists(stored.parent_path()));
    settings = Settings();
    EXPECT_NE(settings.find("Default\\ Path=" + stored.string() + "\n"), std::string::npos) << settings;
    EXPECT_NE(settings.find("Continue\\ Save=1\n"), std::string::npos) << "1 at every start";
    EXPECT_NE(settings.find("Show\\ Chart=0\n"), std::string::npos) << "a hidden chart stays hidden";
}

TEST_F(ProcessTest, SimulatedTimerFromTheEnvironmentDownloads)
{
    m_env["VT4410_DEVICE"] = std::string("sim:") + VT_SOURCE_DIR + "/samples/timer.bin";
    const pid_t pid = Start({});
    // The first run that arrives names the untitled document.
    EXPECT_TRUE(WaitFor([] {
        FILE* out = popen("xdotool search --onlyvisible --name '^M(CH|SP)-0001-[0-9]* - Velotrak$' 2>/dev/null", "r");
        char line[64];
        const bool found = out != nullptr && std::fgets(line, sizeof line, out) != nullptr;
        if (out != nullptr)
            pclose(out);
        return found;
    }));
    ::kill(pid, SIGKILL);
    WaitExit(pid);
}

// A file's type and permission bits, without following a link.
mode_t Mode(const fs::path& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

TEST_F(ProcessTest, AStaleLockNamingAnotherRunningProgramIsTakenOver)
{
    // A lock file left by a program that ended, whose process id now
    // belongs to another program.
    const pid_t other = Spawn({"sleep", "60"});
    std::ofstream(m_runtime / kLockName) << other << "\n";
    fs::permissions(m_runtime / kLockName, fs::perms::owner_read | fs::perms::owner_write,
                    fs::perm_options::replace);

    const pid_t first = Start({});
    EXPECT_TRUE(WaitFor([] { return Windows("Untitled - Velotrak", true).size() == 1; })) << "it starts with its window";
    ASSERT_TRUE(WaitReady());
    const pid_t second = Start({});
    EXPECT_EQ(WaitExit(second), 0) << "and answers a later start as the running instance";
    EXPECT_EQ(Terminate(first), 0);
}

TEST_F(ProcessTest, AStartThatCanNeitherRunNorHandOverSaysWhyAndFails)
{
    const fs::path tmp = m_home.Path() / "tmp";
    const fs::path elsewhere = m_home.Path() / "elsewhere";
    fs::create_directories(tmp);
    fs::create_directory(elsewhere);
    fs::permissions(elsewhere, fs::perms::owner_all, fs::perm_options::replace);
    const fs::path privateFolder = tmp / ("VT4410-" + std::to_string(::geteuid()));
    struct Case {
        const char* what;
        std::function<void()> prepare;
    } cases[] = {
        {"the lock is held by a program that does not answer",
         [&] {
             const std::string lock = m_runtime / kLockName;
             Spawn({"flock", lock, "sleep", "60"});
             ASSERT_TRUE(WaitFor([&] {
                 const int fd = ::open(lock.c_str(), O_RDONLY | O_CLOEXEC);
                 const bool held = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0;
                 if (fd >= 0)
                     ::close(fd);
                 return held;
             }));
         }},
        {"no runtime folder, and the private folder is a link to a folder of ours",
         [&] {
             m_env["XDG_RUNTIME_DIR"] = "";
             m_env["TMPDIR"] = tmp;
             fs::create_directory_symlink(elsewhere, privateFolder);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.prepare();
        const pid_t pid = Start({});
        EXPECT_TRUE(AnswerMessageBox());
        EXPECT_TRUE(Windows("Untitled - Velotrak", false).empty()) << "no main window";
        // A failed start-up: the toolkit's entry returns -1.
        EXPECT_EQ(WaitExit(pid), 255) << "it ends once the message is answered";
    }
    EXPECT_TRUE(fs::is_empty(elsewhere)) << "nothing was made through the link";
}

TEST_F(ProcessTest, WithoutARuntimeFolderTheLockAndSocketAreTheUsersAlone)
{
    // No session runtime folder and the widest umask: still no other user
    // may reach the socket or the folder it lies in.
    const fs::path tmp = m_home.Path() / "tmp";
    fs::create_directories(tmp);
    m_env["XDG_RUNTIME_DIR"] = "";
    m_env["TMPDIR"] = tmp;
    const fs::path folder = tmp / ("VT4410-" + std::to_string(::geteuid()));

    const mode_t umask = ::umask(0);
    const pid_t first = Start({});
    ::umask(umask);
    ASSERT_TRUE(WaitFor([&] { return fs::exists(folder / kSocketName); }));
    ASSERT_TRUE(WaitFor([] { return !Windows("Untitled - Velotrak", true).empty(); }));
    struct stat st {};
    ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, ::geteuid());
    EXPECT_EQ(st.st_mode, S_IFDIR | 0700);
    EXPECT_EQ(Mode(folder / kSocketName), S_IFSOCK | 0600);
    EXPECT_EQ(Mode(folder / kLockName), S_IFREG | 0600);
    for (const auto& entry : fs::directory_iterator(m_home.Path()))
        EXPECT_EQ(entry.path().filename().string().find("VT4410"), std::string::npos) << entry.path();

    // A later start finds the folder already there, checks it and hands over.
    ::umask(0);
    const pid_t second = Start({});
    ::umask(umask);
    EXPECT_EQ(WaitExit(second), 0);
    EXPECT_EQ(Terminate(first), 0);
    EXPECT_FALSE(fs::exists(folder / kSocketName)) << "the socket goes with the program";
}

TEST_F(ProcessTest, WithoutADocumentsSettingTheRecordFolderIsInDocuments)
{
    // No user-dirs.dirs: the documents folder is ~/Documents, not the home
    // folder itself. Only the last level is ever made.
    const fs::path documents = m_home.Path() / "Documents";
    for (const bool documentsExist : {true, false}) {
        SCOPED_TRACE(documentsExist ? "with ~/Documents" : "without ~/Documents");
        fs::remove_all(documents);
        fs::remove_all(m_home.Path() / ".config");
        if (documentsExist)
            fs::create_directory(documents);
        const pid_t pid = Start({});
        ASSERT_TRUE(WaitReady());
        EXPECT_EQ(fs::is_directory(documents / "Velotrak"), documentsExist);
        EXPECT_FALSE(fs::exists(m_home.Path() / "Velotrak"));
        EXPECT_EQ(Terminate(pid), 0);
        const std::string settings = Settings();
        EXPECT_NE(settings.find("Default\\ Path=" + (documents / "Velotrak").string() + "\n"), std::string::npos)
            << settings;
    }
}

}  // namespace
