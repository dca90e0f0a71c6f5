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
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace vt {
namespace {

namespace fs = std::filesystem;
using namespace vt::test;

// Built afresh with the same contents at each call, so it serves both as what is saved and as what
// is expected afterwards.
RecordList Runs()
{
    return List({Record(Header(0x00, 0x51, 0x03, 0x42), {Time(EntryKind::LapTime, 1, 0, 1, 2, 3)})});
}

TEST(SafeSave, AFolderIsRefusedAndLeftAsItWas)
{
    TempDir dir;
    // The folder is empty, so a save that began by removing its target could succeed in that. The
    // checks at the end show that the folder is still there and that no temporary file was left
    // beside it.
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
    // 251 letters and the four of the extension make 255 bytes, the usual limit for one name in a
    // folder. A temporary name made by adding a suffix to this one would be too long to create.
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
    // The list starts out filled, so a load that cleared it before finding the folder would fail
    // the last check.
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
    // The first save makes a file without runs. The second then has different contents to write,
    // and the bytes compared at the end prove that the file was replaced.
    ASSERT_TRUE(SaveRecordFile(path, RecordList(), message)) << message;
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    // Giving a file to another owner needs root, so without it the mode alone is checked.
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(path.c_str(), 1234, 5678), 0);
    }

    ASSERT_TRUE(SaveRecordFile(path, Runs(), message)) << message;
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask drops the file type, which st_mode also holds, and keeps the permission bits
    // together with the set-id and sticky bits.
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
    // Opening a pipe for reading waits until a writer opens it, so the reader needs a thread of
    // its own, started before the save.
    std::thread reader([&] { received = ReadBytes(fifo); });
    std::string message;
    // The reader may not have opened its end yet: a pipe nobody reads is
    // refused rather than waited on.
    ASSERT_TRUE(WaitFor([&] { return SaveRecordFile(fifo, Runs(), message); }, std::chrono::seconds(5))) << message;
    // The thread fills the received bytes, so they may be looked at only after the join. The
    // reader comes to its end once the writing side has been closed.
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
    // The path must be shorter than the array so that a zero is left after it: the copy below adds
    // none and relies on the address having been zeroed. The array is small, so a long temporary
    // folder stops the test here.
    ASSERT_LT(path.size(), sizeof address.sun_path);
    std::copy(path.begin(), path.end(), address.sun_path);
    // Binding is what creates the socket's entry in the folder, and it stays there until it is
    // removed by name.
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
    // The two fail differently if opened and read like files: the pipe would block at the open,
    // while /dev/zero opens at once and then never comes to an end.
    for (const std::string& path : {fifo, std::string("/dev/zero")}) {
        RecordList records = Runs();
        std::string message;
        EXPECT_FALSE(LoadRecordFile(path, records, message)) << path;
        EXPECT_NE(message.find("it is not a file"), std::string::npos) << message;
        EXPECT_EQ(records, Runs());
    }
    // The same refusal through vtd, which must also leave no report behind when its input could
    // not be read.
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
    // Being a character device is not enough: the device number must also be the one given to
    // mknod, so the node is still the same device.
    EXPECT_EQ(st.st_rdev, makedev(1, 3));
    // The folder held just the node before vtd ran, and stderr.txt comes from that run. A further
    // name would be a temporary file left behind.
    EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"null", "stderr.txt"}));
}

#endif

}  // namespace
}  // namespace vt
