// Saving destroys nothing that is not a file of ours, and reading never waits
// on something that is not a file: the record file, the report and vtd.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>

#include "TestSupport.h"
#include "VtdRun.h"
#include "data/RecordFile.h"
#include "data/TextReport.h"

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

namespace vt {
namespace {

namespace fs = std::filesystem;
using namespace vt::test;

RecordList Runs()
{
    return List({Record(Header(0x00, 0x51, 0x03, 0x42), {Time(EntryKind::LapTime, 1, 0, 1, 2, 3)})});
}

// The names in a folder: a save leaves nothing of its own behind.
std::vector<std::string> Names(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(SafeSave, AFolderIsRefusedAndLeftAsItWas)
{
    TempDir dir;
    fs::create_directory(dir.Path() / "runs.VTD");
    std::string message;
    EXPECT_FALSE(SaveRecordFile(dir / "runs.VTD", Runs(), message));
    EXPECT_NE(message.find("it is a folder"), std::string::npos) << message;
    EXPECT_FALSE(ExportText(dir / "runs.VTD", Runs(), message));
    EXPECT_NE(message.find("it is a folder"), std::string::npos) << message;
    EXPECT_TRUE(fs::is_directory(dir.Path() / "runs.VTD"));
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"runs.VTD"});
}

TEST(SafeSave, ATargetOfTheLongestNameSaves)
{
    // The temporary file's name may not be longer than the target's.
    TempDir dir;
    const std::string name = std::string(255 - 4, 'r') + ".VTD";
    std::string message;
    ASSERT_TRUE(SaveRecordFile(dir / name, Runs(), message)) << message;
    ASSERT_TRUE(SaveRecordFile(dir / name, Runs(), message)) << message;  // and replaces itself
    EXPECT_EQ(ReadBytes(dir.Path() / name), RecordFileBytes(Runs()));
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{name});
}

TEST(SafeRead, AFolderIsRefusedAtOnce)
{
    TempDir dir;
    RecordList records = Runs();
    std::string message;
    EXPECT_FALSE(LoadRecordFile(dir.Path().string(), records, message));
    EXPECT_NE(message.find("it is a folder"), std::string::npos) << message;
    EXPECT_EQ(records, Runs());
}

#ifndef _WIN32

TEST(SafeSave, TheReplacedFileKeepsItsModeOwnerAndGroup)
{
    TempDir dir;
    const std::string path = dir / "runs.VTD";
    std::string message;
    ASSERT_TRUE(SaveRecordFile(path, RecordList(), message)) << message;
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(path.c_str(), 1234, 5678), 0);
    }

    ASSERT_TRUE(SaveRecordFile(path, Runs(), message)) << message;
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    if (root) {
        EXPECT_EQ(st.st_uid, 1234u);
        EXPECT_EQ(st.st_gid, 5678u);
    }
    EXPECT_EQ(ReadBytes(path), RecordFileBytes(Runs()));
}

TEST(SafeSave, APipeTakesTheBytesAndStaysAPipe)
{
    TempDir dir;
    const std::string fifo = dir / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::vector<std::uint8_t> received;
    std::thread reader([&] { received = ReadBytes(fifo); });
    std::string message;
    // The reader may not have opened its end yet: a pipe nobody reads is
    // refused rather than waited on.
    ASSERT_TRUE(WaitFor([&] { return SaveRecordFile(fifo, Runs(), message); }, std::chrono::seconds(5))) << message;
    reader.join();
    EXPECT_EQ(received, RecordFileBytes(Runs()));
    struct stat st {};
    ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"pipe"});
}

TEST(SafeSave, ASocketIsRefusedAndLeftAsItWas)
{
    TempDir dir;
    const std::string path = dir / "sock";
    const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(s, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof address.sun_path);
    std::copy(path.begin(), path.end(), address.sun_path);
    ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    std::string message;
    EXPECT_FALSE(SaveRecordFile(path, Runs(), message));
    EXPECT_NE(message.find("socket"), std::string::npos) << message;
    struct stat st {};
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    ::close(s);
}

TEST(SafeRead, APipeOrADeviceIsRefusedWithoutWaiting)
{
    // Nobody writes to the pipe: opening it for reading the usual way would
    // wait for ever.
    TempDir dir;
    const std::string fifo = dir / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {fifo, std::string("/dev/zero")}) {
        RecordList records = Runs();
        std::string message;
        EXPECT_FALSE(LoadRecordFile(path, records, message)) << path;
        EXPECT_NE(message.find("it is not a file"), std::string::npos) << message;
        EXPECT_EQ(records, Runs());
    }
    const VtdRun run = Vtd(dir, "report " + Q(fifo) + " " + Q(dir / "out.txt"));
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("it is not a file"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(dir.Path() / "out.txt"));
}

TEST(SafeSave, VtdReportIntoACharacterDeviceLeavesItADevice)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "making a device node needs root";
    // A null device of our own, so that a fault cannot replace the system's.
    TempDir dir;
    const std::string node = dir / "null";
    ASSERT_EQ(::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    const VtdRun run = Vtd(dir, "report " + Q((kSamples / "Track-2024-03-15.VTD").string()) + " " + Q(node));
    EXPECT_EQ(run.status, 0) << run.err;
    struct stat st {};
    ASSERT_EQ(::lstat(node.c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    EXPECT_EQ(st.st_rdev, makedev(1, 3));
    EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"null", "stderr.txt"}));
}

// vtd download on the simulated timer, started as a process so that it can
// be sent signals; VT4410_SIM_PACE_MS slows the timer down.
struct Download {
    Download(const TempDir& dir, const std::string& out, const std::string& stream, const char* pace)
    {
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e)
            if (std::string(*e).rfind("VT4410_SIM_PACE_MS=", 0) != 0)
                env.emplace_back(*e);
        env.push_back(std::string("VT4410_SIM_PACE_MS=") + pace);
        std::vector<char*> envp;
        for (std::string& s : env)
            envp.push_back(s.data());
        envp.push_back(nullptr);
        std::string device = "sim:" + stream;
        std::vector<std::string> args{VTD_PATH, "download", out, "--device", device};
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const std::string err = dir / "stderr.txt";
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        EXPECT_EQ(posix_spawn(&pid, VTD_PATH, &actions, nullptr, argv.data(), envp.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        errPath = err;
    }
    // The exit status, or 128 + the signal that ended it.
    int Wait()
    {
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    std::string Err() const { return ReadText(errPath); }

    pid_t pid = -1;
    std::string errPath;
};

TEST(VtdDownloadSignals, AnInterruptSavesWhatArrivedAndLeavesNoTemporaryFile)
{
    // Five runs, one every 300 ms: the signal comes after the first ones.
    const std::string stream = (kSamples / "timer.bin").string();
    for (const auto& [signal, status] : {std::pair{SIGINT, 130}, {SIGTERM, 143}, {SIGHUP, 129}}) {
        TempDir dir;
        fs::create_directory(dir.Path() / "out");
        const std::string out = dir / "out/runs.VTD";
        Download download(dir, out, stream, "300");
        ASSERT_TRUE(WaitFor([&] { return download.Err().find("so far") != std::string::npos; }));
        ::kill(download.pid, signal);
        EXPECT_EQ(download.Wait(), status) << download.Err();
        RecordList saved;
        std::string message;
        ASSERT_TRUE(LoadRecordFile(out, saved, message)) << message;
        EXPECT_GE(saved.Count(), 1u);
        EXPECT_LT(saved.Count(), 5u) << "the signal came before the end";
        EXPECT_NE(download.Err().find("interrupted"), std::string::npos) << download.Err();
        EXPECT_EQ(Names(dir.Path() / "out"), std::vector<std::string>{"runs.VTD"}) << "signal " << signal;
    }

    // Killed outright, it cannot save; it leaves no temporary file either,
    // and an older file stays as it was.
    TempDir dir;
    fs::create_directory(dir.Path() / "out");
    const std::string out = dir / "out/runs.VTD";
    std::string message;
    ASSERT_TRUE(SaveRecordFile(out, Runs(), message)) << message;
    Download download(dir, out, stream, "300");
    ASSERT_TRUE(WaitFor([&] { return download.Err().find("so far") != std::string::npos; }));
    ::kill(download.pid, SIGKILL);
    EXPECT_EQ(download.Wait(), 128 + SIGKILL);
    EXPECT_EQ(Names(dir.Path() / "out"), std::vector<std::string>{"runs.VTD"});
    EXPECT_EQ(ReadBytes(out), RecordFileBytes(Runs()));
}

TEST(VtdDownloadSimulated, ASlowTimerIsHeardToItsEndAndAPartialUnitIsReported)
{
    // Slower than the real timer's two seconds of silence: the simulated
    // timer says itself when it is done. The stream ends three bytes into a
    // sixth unit.
    TempDir dir;
    std::vector<std::uint8_t> stream = Units({{0x00, 0x51, 0x03, 0x42, 0}, {0x01, 0x10, 0x20, 0x30, 0x10}});
    const auto second = Units({{0x09, 0x61, 0x03, 0x42, 0}, {0x01, 0x10, 0x20, 0x30, 0x10}, {0x05, 0x10, 0x20, 0x30, 0x00}});
    stream.insert(stream.end(), second.begin(), second.end());
    stream.insert(stream.end(), {0x01, 0x10, 0x20});
    WriteBytes(dir.Path() / "stream.bin", stream);
    Download download(dir, dir / "runs.VTD", dir / "stream.bin", "2500");
    EXPECT_EQ(download.Wait(), 0) << download.Err();
    RecordList saved;
    std::string message;
    ASSERT_TRUE(LoadRecordFile(dir / "runs.VTD", saved, message)) << message;
    EXPECT_EQ(saved.Count(), 2u) << download.Err();
    EXPECT_NE(download.Err().find("its last 3 bytes were dropped"), std::string::npos) << download.Err();

    // A pace that is not one is refused before anything is read.
    Download refused(dir, dir / "other.VTD", dir / "stream.bin", "99999999999999999999999");
    EXPECT_EQ(refused.Wait(), 1);
    EXPECT_NE(refused.Err().find("VT4410_SIM_PACE_MS"), std::string::npos) << refused.Err();
    EXPECT_FALSE(fs::exists(dir.Path() / "other.VTD"));
}

#endif

}  // namespace
}  // namespace vt
