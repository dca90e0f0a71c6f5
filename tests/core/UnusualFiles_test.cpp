// Files no timer made, in the record folder, on the command line and on
// standard input: record files whose counts ask for more than memory holds
// while their length honours them (a sparse file costs nothing on disk),
// things that bear a record file's name and are no file, folders that
// cannot be read. Nothing crashes, nothing is lost, each is counted.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#ifndef _WIN32
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "TestSupport.h"
#include "VtdRun.h"
#include "data/RecordFile.h"
#include "data/SavedRuns.h"

namespace vt {
namespace {

using namespace vt::test;
namespace fs = std::filesystem;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

void PutLe32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + std::size_t(i)] = std::uint8_t(value >> (8 * i));
}

// A record file's header declaring `records`, one block declaring
// `entries`, then nothing but a length of `size` bytes (sparse: nothing
// written there).
void WriteSparse(const fs::path& path, std::uint32_t records, std::uint32_t entries, std::uint64_t size)
{
    std::vector<std::uint8_t> bytes = RecordFileBytes(List({Record(Header(0x00, 0x51, 0x03, 0x42), {})}));
    PutLe32(bytes, 20, records);
    PutLe32(bytes, 24, entries);
    WriteBytes(path, bytes);
    fs::resize_file(path, size);
}

constexpr std::uint64_t kGB = 1000000000;

class UnusualFilesTest : public testing::Test {
protected:
    void SetUp() override
    {
        folder = m_dir.Path() / "folder";
        fs::create_directories(folder / "sub");
        good = folder / "good.VTD";
        WriteBytes(good, ReadBytes(kSamples / "Track-2024-03-15.VTD"));
        // Many records, and one record of many entries, each honoured by its
        // length.
        WriteSparse(folder / "records.VTD", 0xFFFFFFFFu, 0, 40 * kGB);
        WriteSparse(folder / "sub" / "entries.VTD", 1, 357000000u, 24 + 10 + 6ull * 357000000u);
    }
    TempDir m_dir;
    fs::path folder, good;
};

TEST_F(UnusualFilesTest, TheLoaderRefusesWhatNoRecordFileCanBeBeforeAllocating)
{
    struct Case {
        fs::path path;
        const char* says;
    } cases[] = {
        {folder / "records.VTD", "is damaged: 40 GB is more than any record file holds."},
        {folder / "sub" / "entries.VTD", "is damaged: 2.1 GB is more than any record file holds."},
    };
    for (const Case& c : cases) {
        RecordList records = List({Record(Header(0x09), {})});
        std::string message;
        EXPECT_FALSE(LoadRecordFile(c.path.string(), records, message)) << c.path;
        EXPECT_TRUE(Has(message, c.says)) << message;
        EXPECT_EQ(records.Count(), 1u) << "left as it was";
    }
}

TEST_F(UnusualFilesTest, TheIndexCountsWhatItSkipsByKindAndReadsTheRest)
{
    // A record file inside a folder named as one, and in a folder whose
    // name is no UTF-8 (a path is bytes on Linux).
    fs::create_directory(folder / "odd.VTD");
    WriteBytes(folder / "odd.VTD" / "inside.VTD", ReadBytes(kSamples / "Road-2024-03-22.VTD"));
    std::size_t files = 2, notFiles = 1, folders = 0;
#ifndef _WIN32
    const fs::path latin1 = folder / fs::path(std::string("caf\xE9"));
    fs::create_directory(latin1);
    WriteBytes(latin1 / "run.VTD", RecordFileBytes(List({Record(Header(0x00, 0x61, 0x03, 0x42), {Entry(0x01)})})));
    ASSERT_EQ(::mkfifo((folder / "pipe.VTD").c_str(), 0600), 0);
    fs::create_symlink(folder / "gone", folder / "dangling.VTD");
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = (folder / "socket.VTD").string();
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socketPath.c_str());
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    files += 1;
    notFiles += 3;
    fs::create_directory(folder / "locked");
    WriteBytes(folder / "locked" / "hidden.VTD", ReadBytes(good));
    fs::permissions(folder / "locked", fs::perms::none);
    if (::geteuid() != 0)
        folders = 1;  // root reads any folder
    else
        files += 1;
#endif
    SavedRunIndex index;
    const SavedRunIndex::Counts counts = index.Refresh(folder.string());
#ifndef _WIN32
    ::close(sock);
    fs::permissions(folder / "locked", fs::perms::owner_all);
#endif
    EXPECT_EQ(counts.files, files);
    EXPECT_EQ(counts.tooLarge, 2u);
    EXPECT_EQ(counts.notFiles, notFiles) << "a folder, a pipe, a socket and a link to nothing named as record files";
    EXPECT_EQ(counts.unreadableFolders, folders);
    const std::string skipped = SkippedText(counts);
    EXPECT_TRUE(Has(skipped, std::to_string(2 + notFiles) + " files skipped: 2 too large, " + std::to_string(notFiles) +
                                 " not a file"))
        << skipped;
    EXPECT_LT(index.MemoryUsed(), std::size_t(1) << 20) << "nothing of what the large files declare is kept";
}

#if defined(__linux__) && !defined(VT_SANITIZED)
// Record files as large as one may be, which a sparse file holds for
// nothing: one run of 178 million entries, which the index reads in pieces,
// and one of a single entry and nothing after it, which the loader reads
// without making room for what follows; in a child whose address space
// allows a quarter of such a file beyond what it has.
TEST_F(UnusualFilesTest, TheLargestRecordFilesTakeLittleMemory)
{
    const fs::path only = m_dir.Path() / "largest";
    fs::create_directory(only);
    const std::uint64_t size = kMostRecordFileBytes - 4;
    WriteSparse(only / "largest.VTD", 1, std::uint32_t((size - 34) / 6), size);
    const fs::path trailing = m_dir.Path() / "trailing.VTD";
    WriteSparse(trailing, 1, 1, size);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::ifstream statm("/proc/self/statm");
        std::size_t pages = 0;
        statm >> pages;
        const rlim_t limit = rlim_t(pages) * rlim_t(::sysconf(_SC_PAGESIZE)) + (rlim_t(256) << 20);
        const rlimit bound{limit, limit};
        if (::setrlimit(RLIMIT_AS, &bound) != 0)
            ::_exit(3);
        try {
            SavedRunIndex index;
            const SavedRunIndex::Counts counts = index.Refresh(only.string());
            if (counts.files != 1 || counts.tooLarge != 0 || counts.damaged != 0)
                ::_exit(1);
            RecordList records;
            std::string message;
            ::_exit(LoadRecordFile(trailing.string(), records, message) && records.Count() == 1 ? 0 : 4);
        } catch (const std::bad_alloc&) {
            ::_exit(2);
        }
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the index did not read it as a record file; 2: memory ran out; 4: the "
                                         "loader could not load the one entry";
}
#endif

TEST_F(UnusualFilesTest, VtdSaysWhatItCannotReadAndSavesTheDownloadBesideSuchFiles)
{
    const VtdRun report = Vtd(m_dir, "report " + Q((folder / "records.VTD").string()) + " " + Q(m_dir / "r.txt"));
    EXPECT_EQ(report.status, 1) << report.err;
    EXPECT_TRUE(Has(report.err, "is damaged: 40 GB is more than any record file holds.")) << report.err;

    // From standard input that never ends: read no further than a record
    // file can be (a gigabyte, more than the sanitizers' builds can spare).
#if !defined(_WIN32) && !defined(VT_SANITIZED)
    const VtdRun endless = Vtd(m_dir, "report - " + Q(m_dir / "e.txt") + " < /dev/zero");
    EXPECT_EQ(endless.status, 1) << endless.err;
    EXPECT_TRUE(Has(endless.err, "vtd: standard input is damaged: it holds more than any record file")) << endless.err;
#endif

    const std::string out = m_dir / "new.VTD";
    const VtdRun download = Vtd(m_dir, "download " + Q(out) + " --new-only --device " +
                                          Q("sim:" + (kSamples / "timer.bin").string()) + " --folder " + Q(folder.string()));
    EXPECT_EQ(download.status, 0) << download.err;
    EXPECT_TRUE(Has(download.err, "vtd: 2 files skipped: 2 too large")) << download.err;
    EXPECT_TRUE(Has(download.err, "vtd: 5 runs: 3 already saved, 2 new")) << download.err;
    RecordList kept;
    std::string message;
    ASSERT_TRUE(LoadRecordFile(out, kept, message)) << message;
    EXPECT_EQ(kept.Count(), 2u) << "the road session's two runs";

    const VtdRun fresh = Vtd(m_dir, "new " + Q(good.string()) + " " + Q(folder.string()) + " " + Q(m_dir / "n.VTD"));
    EXPECT_EQ(fresh.status, 0) << fresh.err;
    EXPECT_TRUE(Has(fresh.err, "vtd: 2 files skipped: 2 too large")) << fresh.err;
}

}  // namespace
}  // namespace vt
