// The link's search and its input-report reader, against the simulated timer.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <numeric>

#include "TestSupport.h"
#include "device/HidLink.h"
#include "device/SimulatedTimer.h"

namespace vt {
namespace {

// Drives a HidLink against a simulated system that holds one timer by default and any devices a
// test adds. A test arranges devices, stream and failures on the simulator, opens the link, reads
// through it, then compares the bytes, the number of requests, the open handles and the link's
// problem text. The link reports failures to a plain function, so its lines gather in this global,
// which the fixture empties before a test starts. Where the wording of a failure matters, a small
// backend whose requests fail on demand stands in for the simulator.
std::vector<std::string> g_lines;
void CollectLine(const char* line) { g_lines.emplace_back(line); }

// Steps of 7 run through all 256 byte values before repeating, since 7 and 256 share no factor. A
// lost, doubled or shifted byte therefore shows in a comparison: 1, 8, 15, up to 253 at index 36,
// then 4.
std::vector<std::uint8_t> Sequence(std::size_t n)
{
    std::vector<std::uint8_t> bytes(n);
    for (std::size_t i = 0; i < n; ++i)
        bytes[i] = std::uint8_t(i * 7 + 1);
    return bytes;
}

// Builds the line the sink should receive for a system error: the code in lower-case hex, the
// system's text for it, and CR LF.
std::string ExpectedLine(int code)
{
    char line[300];
    std::snprintf(line, sizeof line, "(0x%x) : %s\r\n", unsigned(code), std::strerror(code));
    return line;
}

class HidLinkTest : public ::testing::Test {
protected:
    // The global outlives a single test, so lines left by an earlier one would otherwise be
    // counted here.
    void SetUp() override
    {
        g_lines.clear();
        link.SetDiagnosticSink(&CollectLine);
    }

    // Reads with the given capacity and returns what was delivered.
    std::vector<std::uint8_t> ReadSome(std::size_t capacity, bool expectOk = true)
    {
        // The 16 spare bytes past the capacity are there to catch an overrun, and the odd start
        // value of delivered shows whether Read sets it at all.
        std::vector<std::uint8_t> out(capacity + 16, 0xAB);
        std::size_t delivered = 12345;
        EXPECT_EQ(link.Read(out.data(), capacity, delivered), expectOk);
        EXPECT_LE(delivered, capacity);
        // Nothing is written past what was delivered.
        for (std::size_t i = delivered; i < out.size(); ++i)
            EXPECT_EQ(out[i], 0xAB) << "byte " << i;
        // The smaller of the two keeps the result within the capacity even when the check above
        // has failed.
        out.resize(std::min(delivered, capacity));
        return out;
    }

    // Must stay declared before the link, which holds its address: members are destroyed in
    // reverse order, so the link goes first.
    SimulatedTimer sim;
    HidLink link{&sim};
};

TEST_F(HidLinkTest, OpensOnlyTheTimerAndClosesWhatItExamined)
{
    // Enumerated before the timer: wrong product, wrong vendor, and three
    // timers that fail a step of the search.
    const std::size_t otherProduct = sim.AddDevice(kTimerVendorId, 0x0004);
    const std::size_t otherVendor = sim.AddDevice(0x1234, kTimerProductId);
    const std::size_t held = sim.AddDevice(kTimerVendorId, kTimerProductId, SimulatedTimer::Flaw::RefusesOpen);
    const std::size_t noAttributes = sim.AddDevice(kTimerVendorId, kTimerProductId, SimulatedTimer::Flaw::NoAttributes);
    const std::size_t noCaps = sim.AddDevice(kTimerVendorId, kTimerProductId, SimulatedTimer::Flaw::NoCaps);
    sim.SetStream({1, 2, 3});

    ASSERT_TRUE(link.Open());
    EXPECT_TRUE(link.IsOpen());
    EXPECT_EQ(sim.OpenHandles(SimulatedTimer::kTimerPath), 1);
    // The refused device never gave a handle; the others may have been opened to be examined, and
    // must have been closed again.
    for (std::size_t id : {otherProduct, otherVendor, held, noAttributes, noCaps})
        EXPECT_EQ(sim.OpenHandles(sim.DevicePath(id)), 0) << sim.DevicePath(id);
    EXPECT_EQ(link.attributes.vendorId, kTimerVendorId);
    EXPECT_EQ(link.attributes.productId, kTimerProductId);
    EXPECT_EQ(link.caps.usagePage, 0xFF00);
    EXPECT_EQ(ReadSome(10), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_TRUE(g_lines.empty()) << "skipped devices are not reported";

    link.Close();
    EXPECT_FALSE(link.IsOpen());
    EXPECT_EQ(sim.OpenHandles(SimulatedTimer::kTimerPath), 0);
}

TEST_F(HidLinkTest, WithoutTheTimerNothingOpens)
{
    sim.AddDevice(kTimerVendorId, 0x0004);
    sim.AddDevice(0x1234, kTimerProductId);
    sim.Unplug();
    EXPECT_FALSE(link.Open());
    EXPECT_FALSE(link.IsOpen());
    EXPECT_EQ(sim.OpenHandles(sim.DevicePath(1)) + sim.OpenHandles(sim.DevicePath(2)), 0);
    std::uint8_t byte;
    // Starts away from zero, so the check below proves that Read clears the count even with no
    // device open.
    std::size_t delivered = 7;
    EXPECT_FALSE(link.Read(&byte, 1, delivered));
    EXPECT_EQ(delivered, 0u);
    EXPECT_EQ(sim.Requests(), 0u);

    // A link built without a backend has nothing to search, and must say so by returning false.
    HidLink noBackend;
    EXPECT_FALSE(noBackend.Open());
}

TEST_F(HidLinkTest, TheFirstMatchingDeviceInEnumerationOrderIsTaken)
{
    // An added device is enumerated ahead of the built-in timer, so two full matches compete and
    // the earlier one wins.
    const std::size_t first = sim.AddDevice(kTimerVendorId, kTimerProductId);
    ASSERT_TRUE(link.Open());
    EXPECT_EQ(sim.OpenHandles(sim.DevicePath(first)), 1);
    EXPECT_EQ(sim.OpenHandles(SimulatedTimer::kTimerPath), 0);
}

TEST_F(HidLinkTest, KeyboardAndMouseCollectionsOfTheTimerArePassedOver)
{
    // A composite device: its keyboard, mouse and consumer-control
    // collections carry the timer's identifiers and come first.
    const auto collection = [&](std::uint16_t usagePage, std::uint16_t usage) {
        return sim.AddDevice(kTimerVendorId, kTimerProductId, SimulatedTimer::Flaw::None, usagePage, usage);
    };
    const std::size_t keyboard = collection(0x0001, 0x0006);
    const std::size_t mouse = collection(0x0001, 0x0002);
    const std::size_t consumer = collection(0x000C, 0x0001);
    sim.SetStream({1, 2, 3});

    ASSERT_TRUE(link.Open());
    EXPECT_EQ(link.OpenPath(), SimulatedTimer::kTimerPath);
    EXPECT_EQ(sim.OpenHandles(SimulatedTimer::kTimerPath), 1);
    for (std::size_t id : {keyboard, mouse, consumer})
        EXPECT_EQ(sim.OpenHandles(sim.DevicePath(id)), 0) << sim.DevicePath(id);
    EXPECT_EQ(link.caps.usagePage, kTimerUsagePage);
    EXPECT_EQ(ReadSome(10), (std::vector<std::uint8_t>{1, 2, 3}));

    // Without the timer's own collection there is nothing to open.
    sim.Unplug();
    // The link is still open from above; a search that fails must not leave the former path
    // behind.
    EXPECT_FALSE(link.Open());
    EXPECT_TRUE(link.OpenPath().empty());
}

TEST_F(HidLinkTest, ATimerTheSystemRefusesIsNamedWithTheReason)
{
    // Only a refused interface the list names as the timer's own collection
    // is worth telling the user about.
    struct Case {
        const char* what;
        std::uint16_t vendorId, productId, usagePage;
        // False unplugs the built-in timer, leaving the refusing device as the sole candidate.
        bool timerOpens;
        bool told;
    };
    const Case cases[] = {
        {"the timer's own collection, no other timer", kTimerVendorId, kTimerProductId, kTimerUsagePage, false, true},
        {"another timer opens", kTimerVendorId, kTimerProductId, kTimerUsagePage, true, false},
        {"the timer's keyboard collection", kTimerVendorId, kTimerProductId, 0x0001, false, false},
        {"another vendor's device", 0x1234, kTimerProductId, kTimerUsagePage, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh system for each case, so that refusing devices do not pile up from one case to
        // the next.
        SimulatedTimer system;
        HidLink searching{&system};
        system.AddDevice(c.vendorId, c.productId, SimulatedTimer::Flaw::RefusesOpen, c.usagePage);
        if (!c.timerOpens)
            system.Unplug();
        EXPECT_EQ(searching.Open(), c.timerOpens);
        // The flawed device refuses with EBUSY, so the text expected is the one for that code; an
        // empty problem means the user is told nothing.
        EXPECT_EQ(searching.Problem(), c.told ? DescribeOpenRefusal(EBUSY) : "");
    }

    // A user the system may not give the timer to is told what gives access.
    sim.RefuseOpen(EACCES);
    // The refusal now applies to the built-in timer too, until it is lifted with 0 below.
    EXPECT_FALSE(link.Open());
    const std::string problem = link.Problem();
    // Searching backwards from position 0 can match nowhere but at the start, which makes this a
    // test of the prefix.
    EXPECT_EQ(problem.rfind("No access to the timer", 0), 0u) << problem;
#ifndef _WIN32
    EXPECT_NE(problem.find("udev rule 70-vt4410.rules"), std::string::npos) << problem;
#endif
    EXPECT_TRUE(g_lines.empty()) << "said once, by whoever shows it";
    sim.RefuseOpen(0);
    EXPECT_TRUE(link.Open());
    EXPECT_EQ(link.Problem(), "") << "gone once the timer opens";

    // A code other than the one for missing access gets the general sentence, with the system's
    // own reason in it.
    EXPECT_EQ(DescribeOpenRefusal(EBUSY), std::string("The timer cannot be opened: ") + std::strerror(EBUSY) + ".");
}

TEST_F(HidLinkTest, TheOpenPathIsKeptWhileOpen)
{
    const std::size_t second = sim.AddDevice(kTimerVendorId, kTimerProductId);
    EXPECT_TRUE(link.OpenPath().empty());
    ASSERT_TRUE(link.Open());
    EXPECT_EQ(link.OpenPath(), sim.DevicePath(second));
    sim.RemoveDevice(second);
    // Opening again without closing searches anew: the first device is gone, so the path must
    // change to the built-in timer's.
    ASSERT_TRUE(link.Open());
    EXPECT_EQ(link.OpenPath(), SimulatedTimer::kTimerPath);
    link.Close();
    EXPECT_TRUE(link.OpenPath().empty());
}

TEST_F(HidLinkTest, AnEmptyReportEndsTheReadAtOnce)
{
    ASSERT_TRUE(link.Open());
    EXPECT_TRUE(ReadSome(100).empty());
    // One request for 100 bytes: an empty answer is taken as the end for now, and the link does
    // not ask again to fill the buffer.
    EXPECT_EQ(sim.Requests(), 1u);
}

TEST_F(HidLinkTest, ReadKeepsRequestingUntilTheDeviceHasNothing)
{
    // Reports of 7 bytes split units and cut the stream anywhere.
    const auto stream = Sequence(300);
    sim.SetStream(stream);
    sim.SetReportSize(7);
    ASSERT_TRUE(link.Open());
    EXPECT_EQ(ReadSome(1000), stream);
    // 42 reports of 7 bytes make 294, one more brings the last 6, and the empty one that ends the
    // read makes 44 requests.
    EXPECT_EQ(sim.Requests(), 300 / 7 + 1 + 1);  // 43 full, one of 6, one empty
}

TEST_F(HidLinkTest, ACapacityUsedUpMidReportLeavesTheRestForTheNextCall)
{
    const auto stream = Sequence(200);  // reports of 126 and 74
    sim.SetStream(stream);
    ASSERT_TRUE(link.Open());

    // The whole report of 126 bytes is fetched, 50 are delivered, and 76 stay in the link.
    const auto first = ReadSome(50);
    EXPECT_EQ(sim.Requests(), 1u);
    const auto second = ReadSome(76);  // exactly the rest of the first report: no new request
    EXPECT_EQ(sim.Requests(), 1u);
    const auto third = ReadSome(1000);
    // The second request brings the 74 bytes left, the third comes back empty and ends the read.
    EXPECT_EQ(sim.Requests(), 3u);

    std::vector<std::uint8_t> all = first;
    all.insert(all.end(), second.begin(), second.end());
    all.insert(all.end(), third.begin(), third.end());
    EXPECT_EQ(all, stream);
}

TEST_F(HidLinkTest, ReopeningDropsThePendingRestOfAReport)
{
    sim.SetStream(Sequence(20));
    ASSERT_TRUE(link.Open());
    ReadSome(5);
    ASSERT_TRUE(link.Open());  // as an arrival while open does
    // The first request had already taken all 20 bytes from the simulator, so the new handle has
    // nothing to give. Had the link kept its rest, 15 stale bytes would be put in front of a new
    // download.
    EXPECT_TRUE(ReadSome(100).empty()) << "the 15 pending bytes belonged to the old handle";
}

TEST_F(HidLinkTest, ACountAbove126IsTakenAs126)
{
    // The device cannot send more than 126 bytes in a 128-byte report; with
    // a larger count, bytes past the report (0xFF) would leak into the stream.
    for (std::uint8_t count : {std::uint8_t(127), std::uint8_t(200), std::uint8_t(255)}) {
        SCOPED_TRACE(int(count));
        SimulatedTimer timer;
        HidLink l(&timer);
        const auto stream = Sequence(300);
        timer.SetStream(stream);
        timer.SetNextCount(count);
        ASSERT_TRUE(l.Open());
        // Larger than the stream, so that surplus bytes would show: a count of 127 taken at its
        // word would give 301 bytes, with a 0xFF after the first 126.
        std::vector<std::uint8_t> out(400);
        std::size_t delivered = 0;
        ASSERT_TRUE(l.Read(out.data(), out.size(), delivered));
        out.resize(delivered);
        EXPECT_EQ(out, stream);
    }
}

TEST_F(HidLinkTest, AFailedRequestThatBroughtDataIsUsed)
{
    const auto stream = Sequence(130);
    sim.SetStream(stream);
    sim.FailRequests(1, /*withData=*/true);
    ASSERT_TRUE(link.Open());
    EXPECT_EQ(ReadSome(1000), stream);
    // The data is used and Read succeeds, yet the failure still reaches the sink, once.
    EXPECT_EQ(g_lines, std::vector<std::string>{ExpectedLine(EIO)});
}

TEST_F(HidLinkTest, AFailedRequestWithNothingEndsTheReadWithFalse)
{
    sim.SetStream(Sequence(130));
    ASSERT_TRUE(link.Open());
    ReadSome(100);  // 26 bytes of the first report stay pending

    sim.FailRequests(1, /*withData=*/false);
    // The rest of the earlier report is copied out first; then the next request fails. A caller
    // must therefore use the delivered count even when Read returns false.
    const auto pending = ReadSome(1000, /*expectOk=*/false);
    EXPECT_EQ(pending.size(), 26u) << "the pending bytes are still delivered and counted";
    EXPECT_EQ(g_lines, std::vector<std::string>{ExpectedLine(EIO)});

    // The device answers again: the stream carries on behind the lost request.
    EXPECT_EQ(ReadSome(1000).size(), 4u);
}

TEST_F(HidLinkTest, APulledOutTimerCannotBeRead)
{
    sim.SetStream(Sequence(10));
    ASSERT_TRUE(link.Open());
    sim.Unplug();
    EXPECT_TRUE(ReadSome(100, /*expectOk=*/false).empty());
    sim.PlugIn();  // the old handle stays dead
    EXPECT_TRUE(ReadSome(100, /*expectOk=*/false).empty());
    // Two reads on the dead handle, two lines: the failure is reported again on each call.
    EXPECT_EQ(g_lines, (std::vector<std::string>{ExpectedLine(ENODEV), ExpectedLine(ENODEV)}));

    ASSERT_TRUE(link.Open());
    // The failed reads consumed nothing, so the stream arrives from its first byte.
    EXPECT_EQ(ReadSome(100), Sequence(10));
}

TEST_F(HidLinkTest, AKernelTooOldForInputReportsIsSaidInOneLine)
{
    const std::string message =
        "The timer needs Linux 5.11 or later, not 5.10.0-23-amd64.";
    sim.SetStream(Sequence(10));
    sim.SetKernelRelease("5.10.0-23-amd64");
    // Opening succeeds on an old kernel; the lack shows at the first request for an input report.
    ASSERT_TRUE(link.Open());
    EXPECT_TRUE(link.Problem().empty());
    EXPECT_TRUE(ReadSome(100, /*expectOk=*/false).empty());
    // This line carries no error code in front, unlike that of an ordinary failure.
    EXPECT_EQ(g_lines, std::vector<std::string>{message + "\r\n"});
    EXPECT_EQ(link.Problem(), message);
    link.Close();
    EXPECT_EQ(link.Problem(), message) << "the view reads it after the link closed";

    // An ordinary failure is no such problem, and the next opening forgets it.
    sim.SetKernelRelease("5.11.0-49-generic");
    // Closing kept the message; it is opening that clears it.
    ASSERT_TRUE(link.Open());
    EXPECT_TRUE(link.Problem().empty());
    sim.FailRequests(1, /*withData=*/false);
    g_lines.clear();
    ReadSome(100, /*expectOk=*/false);
    EXPECT_EQ(g_lines, std::vector<std::string>{ExpectedLine(EIO)});
    EXPECT_TRUE(link.Problem().empty());
    EXPECT_EQ(ReadSome(100), Sequence(10));
}

// A device whose every request fails with the given text.
class FailingDevice final : public HidDevice {
public:
    explicit FailingDevice(std::string text, bool unanswered = false) : m_text(std::move(text)), m_unanswered(unanswered) {}
    bool GetAttributes(HidAttributes& a) override
    {
        // Identifiers and usage page are those the search looks for, so that Open succeeds and the
        // failure comes with the first request.
        a.vendorId = kTimerVendorId;
        a.productId = kTimerProductId;
        return true;
    }
    bool GetCaps(HidCaps& caps) override
    {
        caps.usagePage = kTimerUsagePage;
        return true;
    }
    // Leaves the buffer untouched, which the link has to take as a failure that brought no data.
    bool GetInputReport(std::uint8_t*, std::size_t, HidFailure& failure) override
    {
        failure.code = 0x1F;
        failure.unanswered = m_unanswered;
        failure.SetText(m_text);
        return false;
    }

private:
    std::string m_text;
    bool m_unanswered;
};

class FailingBackend final : public HidBackend {
public:
    explicit FailingBackend(std::string text, bool unanswered = false) : m_text(std::move(text)), m_unanswered(unanswered) {}
    // One made-up path is enough, as Open ignores it and hands a new device to the caller.
    std::vector<std::string> Enumerate() override { return {"failing"}; }
    std::unique_ptr<HidDevice> Open(const std::string&) override
    {
        return std::make_unique<FailingDevice>(m_text, m_unanswered);
    }

private:
    std::string m_text;
    bool m_unanswered;
};

// A request the system gave up on is the user's to hear of, as well as the
// developer's line; one that failed at once is only the line.
TEST_F(HidLinkTest, ARequestThatWentUnansweredIsTheLinksProblem)
{
    for (bool unanswered : {false, true}) {
        FailingBackend backend("The timer did not answer for 5 seconds.", unanswered);
        HidLink failing(&backend);
        failing.SetDiagnosticSink(&CollectLine);
        // SetUp runs once for the whole test, so the second round must clear the lines itself.
        g_lines.clear();
        ASSERT_TRUE(failing.Open());
        std::uint8_t out[16];
        std::size_t delivered = 0;
        EXPECT_FALSE(failing.Read(out, sizeof out, delivered));
        // The sink gets its line in both rounds; the flag decides just whether the user hears of
        // it too.
        EXPECT_EQ(g_lines.size(), 1u);
        EXPECT_EQ(failing.Problem(), unanswered ? "The timer did not answer for 5 seconds." : "") << unanswered;
    }
}

TEST_F(HidLinkTest, TheLineCarriesTheSystemsWholeMessage)
{
    // Longer than any fixed buffer the message once went through.
    std::string text;
    // The length, not the counter, ends the loop. The numbered parts and the distinct ending would
    // reveal a cut or a repeated piece.
    for (int i = 0; text.size() < 1000; ++i)
        text += "part " + std::to_string(i) + " of a long message from the system; ";
    text += "the end.";
    FailingBackend backend(text);
    HidLink failing(&backend);
    failing.SetDiagnosticSink(&CollectLine);
    ASSERT_TRUE(failing.Open());
    std::uint8_t out[16];
    std::size_t delivered = 0;
    EXPECT_FALSE(failing.Read(out, sizeof out, delivered));
    EXPECT_EQ(g_lines, std::vector<std::string>{"(0x1f) : " + text + "\r\n"});
}

#ifndef _WIN32
TEST_F(HidLinkTest, TheDefaultSinkIsStandardError)
{
    // A null sink selects the default one, replacing the collector that SetUp installed.
    link.SetDiagnosticSink(nullptr);
    sim.FailRequests(1, false);
    ASSERT_TRUE(link.Open());
    ::testing::internal::CaptureStderr();
    ReadSome(10, false);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), ExpectedLine(EIO));
}
#endif

}  // namespace
}  // namespace vt
