// The reader thread and the session over it, on the simulated timer: what
// arrives and in which order, pauses, opening and not finding the timer, a
// failed read, and letting the device go while a request is in flight.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "TestSupport.h"
#include "device/DeviceReader.h"
#include "device/DeviceWatcher.h"
#include "device/DownloadSession.h"
#include "device/DownloadStream.h"
#include "device/KernelSupport.h"
#include "device/RecordListDocument.h"
#include "device/SimulatedTimer.h"

namespace vt {
namespace {

using namespace vt::test;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using State = DownloadSession::State;

// What a call told besides the bytes: how the download ended, or, with no
// outcome, the open.
using Event = std::optional<DownloadOutcome>;
const Event kOpened = std::nullopt;

constexpr Unit kHeader{0x00, 0x51, 0x03, 0x42, 0x07};
constexpr Unit kLap{0x01, 0x10, 0x20, 0x30, 0x10};
constexpr Unit kSpeed{0x06, 0x00, 0x21, 0x43, 0x21};
const std::string kTimer = SimulatedTimer::kTimerPath;

TEST(DeviceReader, AReadAddsItsBytesAndAPauseWhereTheTimerPaused)
{
    // A read asks until the timer answers empty or its capacity is full; the
    // timer paused when a read brings nothing right after one that ended on
    // an empty answer.
    struct Read {
        std::size_t count, capacity;
    };
    const struct {
        std::string name;
        ReadState before;  // as the batch before left it
        std::vector<Read> reads;
        std::vector<std::size_t> pauses;
        bool sincePauseAfter;
    } cases[] = {
        {"an answer that ends empty is no pause yet", {}, {{5, 126}}, {}, true},
        {"then an empty read is", {}, {{5, 126}, {0, 126}}, {5}, false},
        {"an empty read after a full one is none", {}, {{126, 126}, {0, 126}, {3, 126}}, {}, true},
        {"a connection's first read is empty", {}, {{0, 126}}, {0}, false},
        {"one pause for a long silence", {}, {{3, 126}, {0, 126}, {0, 126}, {4, 126}, {0, 126}}, {3, 7}, false},
        {"the silence began in the batch before", {true, false}, {{0, 126}, {0, 126}, {2, 126}}, {}, true},
        {"a read that ended empty in the batch before", {true, true}, {{0, 126}, {2, 126}}, {0}, true},
        {"bytes before a failed request", {}, {{7, 7}}, {}, true},
        {"a failed request with nothing", {true, false}, {{0, 0}}, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReaderBatch batch;
        ReadState state = c.before;
        std::vector<std::uint8_t> sent;
        for (const Read& r : c.reads) {
            std::vector<std::uint8_t> bytes(r.count);
            for (std::size_t i = 0; i < r.count; ++i)
                bytes[i] = std::uint8_t(sent.size() + i + 1);
            AddRead(batch, bytes.data(), r.count, r.capacity, state);
            sent.insert(sent.end(), bytes.begin(), bytes.end());
        }
        EXPECT_EQ(batch.bytes, sent);
        EXPECT_EQ(batch.pauses, c.pauses);
        EXPECT_EQ(state.sincePause, c.sincePauseAfter);
    }
}

// One connection's wake, as its owner sees it: rung on the reader's thread,
// waited for on the test's.
class Bell {
public:
    void Ring()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_rings;
            m_ringing = true;
            if (m_silenced)
                ++m_late;
        }
        m_rung.notify_all();
    }
    // Waits for a ring until `until`; false when none came.
    bool Wait(Clock::time_point until)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        const bool rung = m_rung.wait_until(lock, until, [this] { return m_ringing; });
        m_ringing = false;
        return rung;
    }
    // The connection was let go: from now on no ring may come.
    void Silence()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_silenced = true;
    }
    int Rings() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_rings;
    }
    int Late() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_late;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_rung;
    bool m_ringing = false;
    bool m_silenced = false;
    int m_rings = 0;
    int m_late = 0;
};

DeviceReader::Options Quiet()
{
    DeviceReader::Options options;
    options.diagnosticSink = [](const char*) {};
    return options;
}

// A session on the simulated timer, the document it fills and a bell for
// each connection. At the end every reader must have let its device go, and
// no wake may have come after its connection was let go.
struct Rig {
    explicit Rig(const DeviceReader::Options& options = Quiet())
    {
        session.SetReaderOptions(options);
        session.SetBackend(sim);
    }
    ~Rig()
    {
        Disconnect();
        EXPECT_TRUE(WaitFor([this] { return session.Released(); })) << "a reader kept its device";
        EXPECT_EQ(sim->OpenHandles(kTimer), 0);
        for (const auto& bell : bells)
            EXPECT_EQ(bell->Late(), 0) << "a wake after the connection was let go";
    }

    void Connect()
    {
        auto bell = std::make_shared<Bell>();
        session.Connect([bell] { bell->Ring(); });
        if (!bells.empty())
            bells.back()->Silence();
        bells.push_back(std::move(bell));
    }
    void Disconnect()
    {
        session.Disconnect();
        if (!bells.empty())
            bells.back()->Silence();
    }

    // Decodes what the reader hands over, waiting for its wake whenever
    // nothing is left, until `done` holds; false when the time is up first.
    bool Pump(const std::function<bool()>& done, std::chrono::seconds timeout = 30s)
    {
        const auto until = Clock::now() + timeout;
        for (;;) {
            const DownloadSession::Progress p = session.Process(document);
            if (p.opened)
                events.push_back(kOpened);
            else if (p.ended)
                events.push_back(p.ended);
            dropped += p.dropped;
            if (done())
                return true;
            if (p.more)
                continue;
            if (bells.empty() || !bells.back()->Wait(until))
                return false;
        }
    }
    // Until the `nth` event of this kind.
    bool PumpUntil(Event event, std::ptrdiff_t nth = 1)
    {
        return Pump([&] { return std::count(events.begin(), events.end(), event) >= nth; });
    }
    std::size_t Entries() const { return document.RecordCount() > 0 ? document.records.At(0).entries.size() : 0; }
    // Whether the document has as many records as `runs`, the last one whole.
    bool HasAll(const RecordList& runs) const
    {
        const std::size_t n = runs.Count();
        return document.RecordCount() == n &&
               document.records.At(n - 1).entries.size() == runs.At(n - 1).entries.size();
    }

    std::shared_ptr<SimulatedTimer> sim = std::make_shared<SimulatedTimer>();
    std::vector<std::shared_ptr<Bell>> bells;
    Settings settings = FolderSettings("D");
    DownloadSession session{settings};
    RecordListDocument document;
    std::vector<Event> events;
    std::size_t dropped = 0;
};

// `records` runs of `laps` laps, every lap of a run a different time.
RecordList Runs(int records, int laps)
{
    std::vector<TimingRecord> runs;
    for (int r = 0; r < records; ++r) {
        TimingRecord run{Header(r % 2 ? 0x09 : 0x00, 0x51, 0x03, 0x42, std::uint8_t(r)), {}};
        for (int i = 0; i < laps; ++i)
            run.entries.push_back(Time(EntryKind::LapTime, unsigned(i % 100), 0, unsigned(i / 60), unsigned(i % 60),
                                       unsigned(r % 100)));
        runs.push_back(run);
    }
    RecordList list;
    list.Assign(runs);
    return list;
}

std::vector<std::uint8_t> StreamOf(const RecordList& runs)
{
    std::vector<std::string> warnings;
    auto stream = EncodeStream(runs, warnings);
    EXPECT_TRUE(warnings.empty());
    return stream;
}

TEST(DeviceReader, TheWholeStreamArrivesInOrder)
{
    const struct {
        std::chrono::microseconds latency;  // of every request
        int records;
        std::size_t maxHeld;
    } cases[] = {
        {0us, 200, std::size_t(1) << 20},  // 100,000 bytes
        {0us, 40, 1},                      // the owner always behind: the reader waits for it
        {1ms, 40, std::size_t(1) << 20},
        {50ms, 2, std::size_t(1) << 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.latency.count()) + " us, " + std::to_string(c.records) + " records, held " +
                     std::to_string(c.maxHeld));
        DeviceReader::Options options = Quiet();
        options.maxHeld = c.maxHeld;
        Rig rig(options);
        const RecordList runs = Runs(c.records, 99);
        rig.sim->SetStream(StreamOf(runs));
        rig.sim->SetLatency(c.latency);
        rig.Connect();
        EXPECT_EQ(rig.session.LinkState(), State::Opening);
        ASSERT_TRUE(rig.Pump([&] { return rig.HasAll(runs); }));
        EXPECT_EQ(rig.document.records, runs);
        EXPECT_EQ(rig.events, std::vector<Event>{kOpened});
        EXPECT_EQ(rig.dropped, 0u);
        EXPECT_EQ(rig.session.LinkState(), State::Open);
    }
}

TEST(DeviceReader, ASilenceDropsTheUnitItCuts)
{
    // The timer sends a unit and two bytes, then answers empty.
    Rig rig;
    auto stream = Units({kHeader, kLap});
    stream.resize(7);
    rig.sim->SetStream(stream);
    rig.Connect();
    ASSERT_TRUE(rig.Pump([&] { return rig.dropped > 0; }));
    EXPECT_EQ(rig.dropped, 2u);
    EXPECT_EQ(rig.document.RecordCount(), 1u);
    EXPECT_EQ(rig.session.Decoder().Held(), 0u);

    // What the timer sends next starts a new unit.
    rig.sim->AppendStream(Units({kSpeed}));
    ASSERT_TRUE(rig.Pump([&] { return rig.Entries() > 0; }));
    EXPECT_EQ(rig.document.records.At(0).entries, LapEntries{EntryFromUnit(kSpeed.data())});
    EXPECT_EQ(rig.dropped, 2u);
}

TEST(DeviceReader, TheOwnerIsWokenOnceUntilItTakesTheNews)
{
    Rig rig;
    const RecordList runs = Runs(2, 99);
    rig.sim->SetStream(StreamOf(runs));
    rig.Connect();
    // The open, then every byte the timer had, and the reader went on past
    // the read that took the last of them: all of it news, never taken.
    ASSERT_TRUE(WaitFor([&] { return rig.sim->Remaining() == 0; }));
    const std::size_t requests = rig.sim->Requests();
    ASSERT_TRUE(WaitFor([&] { return rig.sim->Requests() >= requests + 2; }));
    EXPECT_EQ(rig.bells.back()->Rings(), 1);

    ASSERT_TRUE(rig.Pump([&] { return rig.HasAll(runs); }));
    EXPECT_EQ(rig.document.records, runs);

    // Taken: what comes now wakes the owner again.
    rig.sim->AppendStream(Units({kHeader}));
    ASSERT_TRUE(rig.Pump([&] { return rig.document.RecordCount() == 3; }));
}

TEST(DeviceReader, TheOpenPathIsTheTimersAndItsRemovalDisconnects)
{
    Rig rig;
    const std::size_t other = rig.sim->AddDevice(0x1234, kTimerProductId);  // enumerated first
    const auto watcher = rig.sim->MakeWatcher();
    rig.Connect();
    EXPECT_EQ(rig.session.LinkState(), State::Opening);
    EXPECT_TRUE(rig.session.OpenPath().empty());
    ASSERT_TRUE(rig.PumpUntil(kOpened));
    EXPECT_EQ(rig.session.LinkState(), State::Open);
    EXPECT_TRUE(rig.session.IsConnected());
    EXPECT_EQ(rig.session.OpenPath(), kTimer);
    EXPECT_EQ(rig.sim->OpenHandles(rig.sim->DevicePath(other)), 0);

    // The notice of its removal names the path the session holds.
    rig.sim->Unplug();
    std::vector<DeviceChange> changes;
    watcher->Drain(changes);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(ActionFor(changes[0], rig.session.OpenPath()), DeviceAction::Disconnect);
}

TEST(DeviceReader, NoTimerIsNotFound)
{
    const struct {
        std::string name;
        std::function<void(Rig&)> setUp;
    } cases[] = {
        {"pulled out", [](Rig& rig) { rig.sim->Unplug(); }},
        {"a timer that refuses to open, the other pulled out",
         [](Rig& rig) {
             rig.sim->AddDevice(kTimerVendorId, kTimerProductId, SimulatedTimer::Flaw::RefusesOpen);
             rig.sim->Unplug();
         }},
        {"no device at all", [](Rig& rig) { rig.session.SetBackend(nullptr); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        c.setUp(rig);
        rig.Connect();
        ASSERT_TRUE(rig.PumpUntil(DownloadOutcome::NotFound));
        EXPECT_EQ(rig.events, std::vector<Event>{DownloadOutcome::NotFound});
        EXPECT_EQ(rig.session.LinkState(), State::Closed);
        EXPECT_TRUE(rig.session.OpenPath().empty());
        EXPECT_EQ(rig.sim->Requests(), 0u);
    }
}

TEST(DeviceReader, DisconnectingDuringARequestLetsTheDeviceGoWhenItReturns)
{
    Rig rig;
    rig.sim->SetStream(Units({kHeader, kLap}));
    rig.sim->SetLatency(1s);
    rig.Connect();
    ASSERT_TRUE(rig.PumpUntil(kOpened));
    ASSERT_TRUE(WaitFor([&] { return rig.sim->Requests() > 0; }));

    rig.Disconnect();
    // Back while the request is still in flight: the handle is open yet.
    EXPECT_EQ(rig.sim->OpenHandles(kTimer), 1);
    EXPECT_FALSE(rig.session.Released());
    EXPECT_EQ(rig.session.LinkState(), State::Closed);

    // The thread closes it once the request returns; the bytes that request
    // took from the timer reach no one.
    ASSERT_TRUE(WaitFor([&] { return rig.sim->OpenHandles(kTimer) == 0; }));
    EXPECT_TRUE(WaitFor([&] { return rig.session.Released(); }));
    EXPECT_EQ(rig.sim->Sent(), 10u);
    const DownloadSession::Progress p = rig.session.Process(rig.document);
    EXPECT_FALSE(p.opened);
    EXPECT_EQ(p.ended, std::nullopt);
    EXPECT_FALSE(p.data);
    EXPECT_EQ(rig.document.RecordCount(), 0u);
    EXPECT_EQ(rig.bells.back()->Late(), 0);
}

TEST(DeviceReader, WhatARequestInFlightReadsAfterStopIsNeverTaken)
{
    auto sim = std::make_shared<SimulatedTimer>();
    sim->SetStream(Units({kHeader, kLap}));
    sim->SetLatency(500ms);
    auto bell = std::make_shared<Bell>();
    DeviceReader reader(sim, nullptr, [bell] { bell->Ring(); }, Quiet());
    ReaderBatch batch;
    ASSERT_TRUE(bell->Wait(Clock::now() + 15s));
    ASSERT_TRUE(reader.Take(batch));
    EXPECT_TRUE(batch.opened);
    EXPECT_EQ(batch.openPath, kTimer);
    ASSERT_TRUE(WaitFor([&] { return sim->Requests() > 0; }));

    reader.Stop();
    bell->Silence();
    ASSERT_TRUE(WaitFor([&] { return reader.Released(); }));
    EXPECT_EQ(sim->Sent(), 10u);
    EXPECT_FALSE(reader.Take(batch));
    EXPECT_TRUE(batch.Empty());
    EXPECT_EQ(bell->Late(), 0);
}

// The simulated timer, noting how many handles were open on a path each
// time it is opened.
class WatchedOpens final : public HidBackend {
public:
    explicit WatchedOpens(std::shared_ptr<SimulatedTimer> sim) : m_sim(std::move(sim)) {}
    std::vector<std::string> Enumerate() override { return m_sim->Enumerate(); }
    std::unique_ptr<HidDevice> Open(const std::string& path) override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_openWith.push_back(m_sim->OpenHandles(path));
        }
        return m_sim->Open(path);
    }
    std::vector<int> OpenWith() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_openWith;
    }

private:
    std::shared_ptr<SimulatedTimer> m_sim;
    mutable std::mutex m_mutex;
    std::vector<int> m_openWith;
};

TEST(DeviceReader, ANewConnectionOpensOnceTheOldReaderHasLetGo)
{
    Rig rig;
    const auto watched = std::make_shared<WatchedOpens>(rig.sim);
    rig.session.SetBackend(watched);
    rig.sim->SetLatency(1s);
    rig.Connect();
    ASSERT_TRUE(rig.PumpUntil(kOpened));
    ASSERT_TRUE(WaitFor([&] { return rig.sim->Requests() > 0; }));

    // Plugged in again while the first reader is inside a request.
    rig.Connect();
    EXPECT_EQ(rig.session.LinkState(), State::Opening);
    EXPECT_EQ(rig.sim->OpenHandles(kTimer), 1);
    ASSERT_TRUE(rig.PumpUntil(kOpened, 2));
    EXPECT_EQ(rig.session.LinkState(), State::Open);
    EXPECT_EQ(rig.session.OpenPath(), kTimer);
    EXPECT_EQ(watched->OpenWith(), (std::vector<int>{0, 0})) << "opened while the old handle lived";
}

// The simulated timer, pulled out just before request number `at` (from 1).
class UnplugAt final : public HidBackend {
public:
    UnplugAt(std::shared_ptr<SimulatedTimer> sim, int at) : m_sim(std::move(sim)), m_at(at) {}
    std::vector<std::string> Enumerate() override { return m_sim->Enumerate(); }
    std::unique_ptr<HidDevice> Open(const std::string& path) override
    {
        struct Device final : HidDevice {
            std::unique_ptr<HidDevice> inner;
            UnplugAt* owner = nullptr;
            bool GetAttributes(HidAttributes& a) override { return inner->GetAttributes(a); }
            bool GetCaps(HidCaps& c) override { return inner->GetCaps(c); }
            bool GetInputReport(std::uint8_t* report, std::size_t length, HidFailure& failure) override
            {
                if (++owner->m_requests == owner->m_at)
                    owner->m_sim->Unplug();
                return inner->GetInputReport(report, length, failure);
            }
        };
        auto device = std::make_unique<Device>();
        device->inner = m_sim->Open(path);
        device->owner = this;
        return device->inner ? std::move(device) : nullptr;
    }

private:
    std::shared_ptr<SimulatedTimer> m_sim;
    int m_at;
    std::atomic<int> m_requests{0};
};

TEST(DeviceReader, APulledOutTimerKeepsTheWholeUnitsReadBeforeIt)
{
    // Reports of three bytes; the fifth request finds the timer gone, with
    // two units and two bytes read.
    Rig rig;
    rig.session.SetBackend(std::make_shared<UnplugAt>(rig.sim, 5));
    rig.sim->SetStream(Units({kHeader, kLap, kSpeed, kHeader}));
    rig.sim->SetReportSize(3);
    rig.Connect();
    ASSERT_TRUE(rig.PumpUntil(DownloadOutcome::ReadFailed));
    EXPECT_EQ(rig.events, (std::vector<Event>{kOpened, DownloadOutcome::ReadFailed}));
    EXPECT_EQ(rig.document.records, List({Record(HeaderFromUnit(kHeader.data()), {EntryFromUnit(kLap.data())})}));
    EXPECT_EQ(rig.session.Decoder().Held(), 2u);
    EXPECT_EQ(rig.session.LinkState(), State::Closed);
    EXPECT_EQ(rig.session.Problem(), "");
}

TEST(DeviceReader, ASystemThatCannotMakeTheRequestsSaysWhy)
{
    Rig rig;
    rig.sim->SetStream(Units({kHeader, kLap}));
    rig.sim->SetKernelRelease("5.10.0-23-amd64");
    rig.Connect();
    ASSERT_TRUE(rig.PumpUntil(DownloadOutcome::ReadFailed));
    HidFailure expected;
    DescribeRequestFailure(EINVAL, "5.10.0-23-amd64", expected);
    ASSERT_TRUE(expected.unsupported);
    EXPECT_EQ(rig.session.Problem(), expected.text);
    EXPECT_EQ(rig.document.RecordCount(), 0u);

    // Kept until the next connection.
    rig.sim->SetKernelRelease("");
    rig.Connect();
    EXPECT_EQ(rig.session.Problem(), "");
}

TEST(DeviceReader, AReaderWaitingForItsOwnerIsLetGo)
{
    // An owner that never takes: the reader holds the timer back after its
    // first read, until it is stopped.
    DeviceReader::Options options = Quiet();
    options.maxHeld = 1;
    Rig rig(options);
    rig.sim->SetStream(StreamOf(Runs(2, 99)));
    rig.Connect();
    ASSERT_TRUE(WaitFor([&] { return rig.sim->Sent() > 0; }));
}

// Requests that do not return before the test program ends.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    int arrived = 0;
};
// Never destroyed: a reader may still wait at it while the program ends.
Gate& TheGate()
{
    static Gate* const gate = new Gate;
    return *gate;
}

class OpenTheGateAtTheEnd final : public ::testing::Environment {
public:
    void SetUp() override
    {
        std::lock_guard<std::mutex> lock(TheGate().mutex);
        TheGate().open = false;
    }
    void TearDown() override
    {
        {
            std::lock_guard<std::mutex> lock(TheGate().mutex);
            TheGate().open = true;
        }
        TheGate().changed.notify_all();
    }
};
[[maybe_unused]] ::testing::Environment* const g_gate = ::testing::AddGlobalTestEnvironment(new OpenTheGateAtTheEnd);

// The simulated timer, whose requests wait at the gate.
class StuckRequests final : public HidBackend {
public:
    explicit StuckRequests(std::shared_ptr<SimulatedTimer> sim) : m_sim(std::move(sim)) {}
    std::vector<std::string> Enumerate() override { return m_sim->Enumerate(); }
    std::unique_ptr<HidDevice> Open(const std::string& path) override
    {
        struct Device final : HidDevice {
            std::unique_ptr<HidDevice> inner;
            bool GetAttributes(HidAttributes& a) override { return inner->GetAttributes(a); }
            bool GetCaps(HidCaps& c) override { return inner->GetCaps(c); }
            bool GetInputReport(std::uint8_t* report, std::size_t, HidFailure&) override
            {
                Gate& gate = TheGate();
                std::unique_lock<std::mutex> lock(gate.mutex);
                ++gate.arrived;
                gate.changed.notify_all();
                gate.changed.wait(lock, [&] { return gate.open; });
                report[1] = 0;
                return true;
            }
        };
        auto device = std::make_unique<Device>();
        device->inner = m_sim->Open(path);
        return device->inner ? std::move(device) : nullptr;
    }

private:
    std::shared_ptr<SimulatedTimer> m_sim;
};

TEST(DeviceReader, AReaderStuckInARequestDoesNotHoldTheProgramBack)
{
    auto sim = std::make_shared<SimulatedTimer>();
    Gate& gate = TheGate();
    {
        const Settings settings;
        DownloadSession session(settings);
        session.SetReaderOptions(Quiet());
        session.SetBackend(std::make_shared<StuckRequests>(sim));
        int arrived;
        {
            std::lock_guard<std::mutex> lock(gate.mutex);
            arrived = gate.arrived;
        }
        auto bell = std::make_shared<Bell>();
        session.Connect([bell] { bell->Ring(); });
        {
            std::unique_lock<std::mutex> lock(gate.mutex);
            ASSERT_TRUE(gate.changed.wait_for(lock, 15s, [&] { return gate.arrived > arrived; }));
        }
        session.Disconnect();
        bell->Silence();
        EXPECT_FALSE(session.Released());
    }  // the session is gone, its reader is not
    EXPECT_EQ(sim->OpenHandles(kTimer), 1);
    std::lock_guard<std::mutex> lock(gate.mutex);
    EXPECT_FALSE(gate.open);
}

}  // namespace
}  // namespace vt
