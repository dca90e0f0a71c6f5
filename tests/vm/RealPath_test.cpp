// The real HID path from the console: vtd download through hidapi, hidraw
// and the kernel's uhid driver, in the virtual machine of scripts/vm-test.sh,
// with udevd running and the project's udev rule installed.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>

#include "TestSupport.h"
#include "UhidTimer.h"
#include "core/VtdRun.h"

namespace vt {
namespace {

using namespace vt::test;
using vmtest::UhidTimer;
namespace fs = std::filesystem;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class RealPathTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (::access("/dev/uhid", W_OK) != 0)
            GTEST_SKIP() << "no /dev/uhid here: these tests run in the machine of scripts/vm-test.sh";
    }
    std::string Sample() const { return (kSamples / "timer.bin").string(); }
    // What the simulated timer sends of the same stream, the first `bytes`
    // of it, saved by vtd.
    std::vector<std::uint8_t> Simulated(std::size_t bytes = std::size_t(-1))
    {
        std::vector<std::uint8_t> stream = ReadBytes(Sample());
        stream.resize(std::min(bytes, stream.size()));
        WriteBytes(m_dir / "part.bin", stream);
        const VtdRun run = Vtd(m_dir, "download " + Q(m_dir / "sim.VTD") + " --device " + Q("sim:" + (m_dir / "part.bin")) +
                                          " --folder " + Q(m_dir / "none"));
        EXPECT_EQ(run.status, 0) << run.err;
        return ReadBytes(m_dir / "sim.VTD");
    }
    VtdRun Download(const std::string& extra = "")
    {
        return Vtd(m_dir, "download " + Q(m_dir / "out.VTD") + " --folder " + Q(m_dir / "none") + extra);
    }

    TempDir m_dir;
};

TEST_F(RealPathTest, ADownloadIsByteForByteTheSimulatedOne)
{
    UhidTimer timer(UHID_TIMER_PATH, Sample(), {}, m_dir.Path());
    ASSERT_TRUE(timer.Started());
    const VtdRun run = Download();
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadBytes(m_dir / "out.VTD"), Simulated());

    EXPECT_EQ(timer.Opens(), 1) << timer.Log();
}

// A timer pulled out, a reply that fails and a reply that never comes: the
// runs received are saved, and vtd says what happened.
TEST_F(RealPathTest, ATimerThatStopsHalfWayLeavesTheRunsReceivedSaved)
{
    struct Case {
        const char* what;
        const char* option;
        const char* says;
        double mostSeconds;
    } cases[] = {
        {"pulled out", "--unplug-after", "vtd: the timer could not be read (was it pulled out?).", 10},
        {"a failed reply", "--fail-after", "vtd: the timer could not be read (was it pulled out?).", 10},
        {"no reply", "--silent-after", "vtd: the timer did not answer for 5 seconds.", 12},
    };
    constexpr std::size_t kHalf = 400;  // inside the fourth run
    const std::vector<std::uint8_t> expected = Simulated(kHalf);
    for (const Case& c : cases) {
        // A file of its own each time: written over, the last one would be
        // guarded as the only file holding its runs.
        std::filesystem::remove(m_dir / "out.VTD");
        UhidTimer timer(UHID_TIMER_PATH, Sample(), {c.option, std::to_string(kHalf)}, m_dir.Path());
        ASSERT_TRUE(timer.Started()) << c.what;
        const auto start = std::chrono::steady_clock::now();
        const VtdRun run = Download();
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(run.status, 1) << c.what << ": " << run.err;
        EXPECT_TRUE(Has(run.err, c.says)) << c.what << ": " << run.err;
        EXPECT_TRUE(Has(run.err, "received before it are saved in")) << c.what << ": " << run.err;
        EXPECT_EQ(ReadBytes(m_dir / "out.VTD"), expected) << c.what << ": " << timer.Log();
        EXPECT_LT(took, c.mostSeconds) << c.what << ": nothing hangs";
    }
}

// The rule as the package installs it (copied to /etc/udev/rules.d by the
// machine's script): the node's mode and the seat's tag, and a user who is
// not root either reads the timer or is told why not.
TEST_F(RealPathTest, TheUdevRuleGivesTheTimersNodeItsAccess)
{
    UhidTimer timer(UHID_TIMER_PATH, Sample(), {}, m_dir.Path());
    ASSERT_TRUE(timer.Started());
    const std::string node = timer.Nodes().front();
    struct stat info {};
    ASSERT_EQ(::stat(node.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0660u) << node;
    const std::string properties = m_dir / "udev.txt";
    ASSERT_EQ(vmtest::Run("udevadm info --query=property --name=" + node + " > " + properties), 0);
    EXPECT_TRUE(Has(ReadText(properties), "uaccess")) << ReadText(properties);

    // No seat in this machine grants the tag's access: the user is told.
    fs::permissions(m_dir.Path(), fs::perms::all);
    const std::string out = m_dir / "user.VTD", err = m_dir / "user.txt";
    const int status = vmtest::Run("setpriv --reuid=65534 --regid=65534 --clear-groups " + std::string(VTD_PATH) +
                                   " download " + Q(out) + " --folder " + Q(m_dir / "none") + " 2> " + Q(err));
    const std::string said = ReadText(err);
    EXPECT_TRUE((WIFEXITED(status) && WEXITSTATUS(status) == 0 && ReadBytes(out) == Simulated()) ||
                Has(said, "vtd: no access to the timer: install the udev rule 70-vt4410.rules."))
        << said;
}

}  // namespace
}  // namespace vt
