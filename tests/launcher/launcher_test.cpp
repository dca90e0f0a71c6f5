// The launcher run as a process, the way its callers run it: a probe script
// on the PATH the launcher gets reports what it was started with.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A descriptor the launcher inherits; the programs it starts must not get it.
constexpr int kInheritedFd = 57;

// Each test works in a temporary folder of its own: bin/ is the PATH the launcher gets, work/ its
// current folder. Test and probe talk through files in the folder itself: the probe writes
// "report", waits for "release", then leaves "finished".
class LauncherTest : public ::testing::Test {
protected:
    // Without this an orphaned probe would go to another parent, waitpid would find no child, and
    // AnythingStarted would be false even after a start.
    static void SetUpTestSuite()
    {
        // Whatever the launcher starts becomes our child once the launcher has
        // ended, so a test can see whether anything was started, and reap it.
        ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    }

    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "launcher-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        // The probe prints its folder with pwd -P, symbolic links resolved, so the path it is
        // compared with must be resolved too.
        m_dir = fs::canonical(pattern);
        fs::create_directory(m_dir / "bin");
        fs::create_directory(m_dir / "work");
    }

    void TearDown() override
    {
        // The order matters: "release" lets a waiting probe end, the loop reaps children until
        // none is left, and only then is the folder removed, since a probe still writes "finished"
        // into it.
        Touch("release");
        while (waitpid(-1, nullptr, 0) > 0) {
        }
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }

    void Touch(const std::string& name) { std::ofstream(m_dir / name).flush(); }

    void WriteFile(const std::string& relative, const std::string& text, fs::perms perms)
    {
        std::ofstream(m_dir / relative) << text;
        // This replaces the mode the file was created with, so the umask has no say in whether a
        // script is executable.
        fs::permissions(m_dir / relative, perms);
    }

    // A script in bin/ that writes its arguments, folder, one environment
    // variable and whether it holds the inherited descriptor to "report",
    // then runs until "release" appears and leaves "finished".
    void InstallProbe(const std::string& name)
    {
        const std::string dir = m_dir.string();
        // The script sets its own PATH because the one it inherits holds only bin/, without mv or
        // sleep. The report is moved into place whole, so WaitFor cannot see half of it. The wait
        // is bounded at 1000 rounds of 0.01 s, about ten seconds, so a failed test leaves no probe
        // behind for good.
        WriteFile("bin/" + name,
                  "#!/bin/sh\n"
                  "PATH=/usr/bin:/bin\n"
                  "{\n"
                  "  printf 'args='; for a in \"$@\"; do printf '[%s]' \"$a\"; done; echo\n"
                  "  echo \"cwd=$(pwd -P)\"\n"
                  "  echo \"env=$VT_PROBE\"\n"
                  "  if [ -e /dev/fd/" + std::to_string(kInheritedFd) + " ]; then echo fd=open; else echo fd=closed; fi\n"
                  "} > '" + dir + "/report.tmp'\n"
                  "mv '" + dir + "/report.tmp' '" + dir + "/report'\n"
                  "i=0\n"
                  "while [ ! -e '" + dir + "/release' ] && [ $i -lt 1000 ]; do sleep 0.01; i=$((i+1)); done\n"
                  ": > '" + dir + "/finished'\n",
                  fs::perms::owner_all);
    }

    // Runs the launcher in work/ with PATH=bin and the inherited descriptor
    // open, and returns its exit status once it has ended.
    int RunLauncher(const std::vector<std::string>& args)
    {
        std::vector<std::string> strings{LAUNCHER_PATH};
        strings.insert(strings.end(), args.begin(), args.end());
        // The pointers are taken once the list of strings is complete; adding another string later
        // could move them. All of this is built before the fork, leaving the child only plain
        // system calls.
        std::vector<char*> argv;
        for (auto& s : strings)
            argv.push_back(s.data());
        argv.push_back(nullptr);
        std::string path = "PATH=" + (m_dir / "bin").string();
        std::string probe = "VT_PROBE=passed on";
        char* envp[] = {path.data(), probe.data(), nullptr};
        const std::string work = (m_dir / "work").string();
        const std::string leak = (m_dir / "bin").string();

        pid_t pid = fork();
        if (pid == 0) {
            int fd = open(leak.c_str(), O_RDONLY);
            // dup2 gives a descriptor without close-on-exec, so the launcher really inherits it.
            // Exit codes 100 and 101 tell a failed set-up from the 0 and 255 the tests expect.
            if (chdir(work.c_str()) != 0 || fd < 0 || dup2(fd, kInheritedFd) < 0)
                _exit(100);
            execve(argv[0], argv.data(), envp);
            _exit(101);
        }
        int status = 0;
        // Only the launcher itself is reaped here; what it started stays for AnythingStarted to
        // find. -1000 lies outside the 0 to 255 of an exit status.
        if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
            return -1000;
        return WEXITSTATUS(status);
    }

    bool WaitFor(const std::string& name)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!fs::exists(m_dir / name)) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    std::string Read(const std::string& name)
    {
        // A file that cannot be opened reads as an empty string.
        std::ifstream in(m_dir / name);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    // True while some process the launcher started is alive or unreaped.
    static bool AnythingStarted() { return waitpid(-1, nullptr, WNOHANG) != -1; }

    fs::path m_dir;
};

TEST_F(LauncherTest, NoArgumentEndsWithZeroAndStartsNothing)
{
    InstallProbe("probe");
    EXPECT_EQ(RunLauncher({}), 0);
    // waitpid answers 0 for a child still running and -1 only when there is no child at all.
    EXPECT_FALSE(AnythingStarted());
    EXPECT_FALSE(fs::exists(m_dir / "report"));
}

TEST_F(LauncherTest, StartedProgramGoesOnRunningAfterTheLauncherEnded)
{
    InstallProbe("probe");
    ASSERT_EQ(RunLauncher({"probe"}), 0);
    ASSERT_TRUE(WaitFor("report"));

    EXPECT_TRUE(AnythingStarted());
    // The probe cannot have finished yet, as "release" is created only on the next line.
    EXPECT_FALSE(fs::exists(m_dir / "finished"));
    Touch("release");
    EXPECT_TRUE(WaitFor("finished"));
}

TEST_F(LauncherTest, ProgramGetsTheLaunchersFolderAndEnvironmentButNoOtherDescriptor)
{
    InstallProbe("probe");
    // With "release" there beforehand the probe ends right after its report.
    Touch("release");
    ASSERT_EQ(RunLauncher({"probe"}), 0);
    ASSERT_TRUE(WaitFor("report"));
    EXPECT_EQ(Read("report"), "args=\n"
                              "cwd=" + (m_dir / "work").string() + "\n"
                              "env=passed on\n"
                              "fd=closed\n");
}

TEST_F(LauncherTest, FirstArgumentIsSplitAtBlanksAndTheRestIgnored)
{
    InstallProbe("probe");
    Touch("release");
    const struct {
        std::vector<std::string> args;
        std::string seen;
    } cases[] = {
        {{"probe a  b\tc"}, "args=[a][b][c]\n"},
        {{"probe\tx  "}, "args=[x]\n"},
        {{"probe one", "two", "three four"}, "args=[one]\n"},
        {{"probe", "ignored"}, "args=\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front());
        // The last case's report must go first, or WaitFor would accept it at once.
        fs::remove(m_dir / "report");
        ASSERT_EQ(RunLauncher(c.args), 0);
        ASSERT_TRUE(WaitFor("report"));
        // Keeps the first line with its newline: for "args=[x]" the newline is at 8, so 9
        // characters are compared.
        EXPECT_EQ(Read("report").substr(0, Read("report").find('\n') + 1), c.seen);
    }
}

TEST_F(LauncherTest, QuotedProgramPathWithABlankStarts)
{
    InstallProbe("probe");
    fs::create_directory(m_dir / "my tools");
    // The copies still report to the same place, as the script holds absolute paths. "my tools" is
    // reached by full path, "my probe" through the PATH.
    fs::copy_file(m_dir / "bin" / "probe", m_dir / "my tools" / "probe");
    fs::copy_file(m_dir / "bin" / "probe", m_dir / "bin" / "my probe");
    Touch("release");
    const std::string path = (m_dir / "my tools" / "probe").string();
    const struct {
        std::string commandLine;
        std::string seen;
    } cases[] = {
        {"\"" + path + "\"", "args=\n"},
        {"\"" + path + "\" \"x y\" a\\\"b", "args=[x y][a\"b]\n"},
        {"\"my probe\" \"\"", "args=[]\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.commandLine);
        fs::remove(m_dir / "report");
        ASSERT_EQ(RunLauncher({c.commandLine}), 0);
        ASSERT_TRUE(WaitFor("report"));
        EXPECT_EQ(Read("report").substr(0, Read("report").find('\n') + 1), c.seen);
    }
}

TEST_F(LauncherTest, ProgramThatCannotBeStartedGives255AndStartsNothing)
{
    InstallProbe("probe");
    WriteFile("bin/plain", "#!/bin/sh\n", fs::perms::owner_read | fs::perms::owner_write);
    WriteFile("bin/noprogram", "echo not a program\n", fs::perms::owner_all);
    fs::create_directory(m_dir / "bin" / "folder");
    // Leading blanks make the program name empty, so "  probe" fails although probe is on the
    // PATH; "./probe" is looked for in work/, which has none. "noprogram" is executable but lacks
    // a #! line, so 255 also shows that no shell is tried for it.
    for (std::string name :
         {"missing", "", "  \t ", "  probe", "\"\"", "plain", "noprogram", "folder", "./probe"}) {
        SCOPED_TRACE("[" + name + "]");
        // An empty argument is an error, unlike no argument at all, which gives 0.
        EXPECT_EQ(RunLauncher({name}), 255);
        EXPECT_FALSE(AnythingStarted());
    }
    EXPECT_FALSE(fs::exists(m_dir / "report"));
}

}  // namespace
