/*
 * Plays a HID timer in memory. One State, shared by the SimulatedTimer, its SimHandles and its
 * SimWatcher, holds the device table, the byte stream and the scripted faults. TryOpen finds a
 * present device by path and makes a handle; GetInputReport on it waits out the latency, checks
 * that the device is still there, applies the set failures and copies the next stretch of the
 * stream. Plugging in or out queues a change and signals the wakeup that the watcher drains.
 * State's own methods do not lock: their callers hold the mutex.
 */
#include "device/SimulatedTimer.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "device/DownloadStream.h"
#include "device/HidLink.h"
#include "device/KernelSupport.h"
#include "device/Wakeup.h"

namespace vt {

namespace {

struct SimDevice {
    std::string path;
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    SimulatedTimer::Flaw flaw = SimulatedTimer::Flaw::None;
    std::uint16_t usagePage = kTimerUsagePage;
    std::uint16_t usage = 0x0001;
    int refusal = 0;  // the errno value the system refuses it with; 0 opens
    bool present = true;
    // Unplug and RemoveDevice raise it, and a handle keeps the value it was opened with: opened at
    // 0, it no longer matches once a removal makes it 1, even after PlugIn sets present again.
    unsigned generation = 0;  // counts pluggings, so old handles stay dead
    int openHandles = 0;
};

void Fail(HidFailure& failure, int code)
{
    failure.code = static_cast<unsigned long>(code);
    failure.SetText(std::strerror(code));
}

}  // namespace

// Shared with the handles and the watcher, so that either may outlive the
// timer object (a reader thread closes its device last). The handles are
// used on reader threads while tests steer the timer from theirs: every
// access holds `mutex`.
struct SimulatedTimer::State {
    mutable std::mutex mutex;
    // Entries are never erased, only marked absent, so indices held by handles and callers stay
    // valid while AddDevice lets the vector grow.
    std::vector<SimDevice> devices;  // [0] is the timer

    std::vector<std::uint8_t> stream;
    // Never more than stream.size(), which the subtractions from that size rely on.
    std::size_t sent = 0;
    std::vector<std::size_t> recordStarts;  // offsets of every header after the first

    std::size_t reportSize = HidLink::kMaxReportCount;
    std::size_t failCount = 0;
    bool failWithData = false;
    // -1 means none is set; an int, so that each byte value from 0 to 255 stays distinct from it.
    int nextCount = -1;

    std::chrono::milliseconds pace{0};
    std::chrono::microseconds latency{0};
    Clock clock = &std::chrono::steady_clock::now;
    bool pausing = false;
    std::chrono::steady_clock::time_point resumeAt{};

    std::size_t requests = 0;
    std::string kernelRelease;

    std::unique_ptr<Wakeup> wakeup;  // set while a watcher exists
    std::deque<DeviceChange> changes;

    void Rewind()
    {
        sent = 0;
        pausing = false;
    }

    // Looks at the low four bits of each whole unit's first byte: 0x29 gives 9, a header, and 0x23
    // gives 3, none. Offset 0 is left out, as no pause comes before the first record. The offsets
    // come out ascending, as the binary searches need.
    void FindRecords()
    {
        recordStarts.clear();
        for (std::size_t off = kUnitSize; off + kUnitSize <= stream.size(); off += kUnitSize) {
            const unsigned type = stream[off] & 0x0F;
            if (type == 0 || type == 9)
                recordStarts.push_back(off);
        }
    }

    // With no watcher the change is dropped, not kept for a later one.
    void Raise(std::uint32_t eventType, const SimDevice& device)
    {
        if (!wakeup)
            return;
        DeviceChange change;
        change.eventType = eventType;
        change.name = HidIdName(device.vendorId, device.productId);
        change.path = device.path;
        changes.push_back(std::move(change));
        wakeup->Signal();
    }

    // Stream bytes the next report of the timer carries.
    std::size_t NextReportCount()
    {
        if (pausing) {
            if (clock() < resumeAt)
                return 0;
            pausing = false;
        }
        std::size_t n = std::min(reportSize, stream.size() - sent);
        if (pace.count() > 0) {
            // Under a pace a report stops at the next header, so that AfterSending finds sent
            // exactly on it. upper_bound looks strictly past sent: with headers at units 2 and 5
            // and 2 units sent, the limit is 3 units; lower_bound would give 0 and stall the
            // stream.
            const auto next = std::upper_bound(recordStarts.begin(), recordStarts.end(), sent);
            if (next != recordStarts.end())
                n = std::min(n, *next - sent);
        }
        return n;
    }

    // Starts a pause only when the bytes just sent end where another record begins; after the last
    // record nothing matches. NextReportCount ends the pause on the first request at or after
    // resumeAt.
    void AfterSending()
    {
        if (pace.count() > 0 && std::binary_search(recordStarts.begin(), recordStarts.end(), sent)) {
            pausing = true;
            resumeAt = clock() + pace;
        }
    }
};

namespace {

class SimHandle final : public HidDevice {
public:
    SimHandle(std::shared_ptr<SimulatedTimer::State> state, std::size_t index)
        : m_state(std::move(state)), m_index(index), m_generation(m_state->devices[index].generation)
    {
        ++m_state->devices[m_index].openHandles;  // made under the lock, by Open
    }
    // The lock ends with this body, before m_state is released, so the mutex still exists even if
    // this handle is the last owner of the state.
    ~SimHandle() override
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        --m_state->devices[m_index].openHandles;
    }

    bool GetAttributes(HidAttributes& attributes) override
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        const SimDevice& d = Device();
        if (!Alive() || d.flaw == SimulatedTimer::Flaw::NoAttributes)
            return false;
        attributes.vendorId = d.vendorId;
        attributes.productId = d.productId;
        attributes.version = 0x0100;
        return true;
    }

    bool GetCaps(HidCaps& caps) override
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        if (!Alive() || Device().flaw == SimulatedTimer::Flaw::NoCaps)
            return false;
        caps = HidCaps{};
        caps.usagePage = Device().usagePage;
        caps.usage = Device().usage;
        caps.inputReportLength = HidLink::kReportLength;
        return true;
    }

    // The checks run in order: removed device, old kernel, wrong buffer or report id, set
    // failures. A request turned down by one of the first three uses up neither the failure count
    // nor the stream.
    bool GetInputReport(std::uint8_t* report, std::size_t length, HidFailure& failure) override
    {
        SimulatedTimer::State& s = *m_state;
        // Copied out so that the mutex is free during the wait; held, it would block Unplug and
        // the setters until the transfer ended.
        std::chrono::microseconds latency;
        {
            std::lock_guard<std::mutex> lock(s.mutex);
            ++s.requests;
            latency = s.latency;
        }
        // A real timer's request is a USB control transfer that takes its
        // time: slept, and the last half millisecond waited out, since a
        // sleep on a busy machine overshoots by more than a real transfer
        // would. The timer can be steered meanwhile, as a real one can be
        // pulled out.
        if (latency.count() > 0) {
            const auto done = std::chrono::steady_clock::now() + latency;
            // At 2000 microseconds this sleeps 1500 and the loop waits out 500; at 300 the point
            // has already passed and the loop does it all. Real time counts here, not the clock
            // given to SetClock.
            std::this_thread::sleep_until(done - std::chrono::microseconds(500));
            while (std::chrono::steady_clock::now() < done) {
            }
        }
        std::lock_guard<std::mutex> lock(s.mutex);
        if (!Alive()) {
            Fail(failure, ENODEV);
            return false;
        }
        if (KernelTooOldForInputReports(s.kernelRelease.c_str())) {
            // What hidraw answers there: the ioctl's direction is not one it knows.
            DescribeRequestFailure(EINVAL, s.kernelRelease.c_str(), failure);
            return false;
        }
        if (length < 2 || report[0] != HidLink::kReportId) {
            Fail(failure, EINVAL);  // the timer has no other report
            return false;
        }
        bool fail = false;
        if (s.failCount > 0) {
            --s.failCount;
            if (!s.failWithData) {
                Fail(failure, EIO);
                return false;
            }
            // The bytes still go out and count as sent, so a repeated request gets the ones after
            // them.
            fail = true;
        }

        std::size_t n = 0;
        if (m_index == 0) {
            n = std::min(s.NextReportCount(), length - 2);
            // An empty stream's data() may be null, which memcpy never takes.
            if (n > 0) {
                std::memcpy(report + 2, s.stream.data() + s.sent, n);
                s.sent += n;
                s.AfterSending();
            }
        }
        report[1] = std::uint8_t(n);
        // Changes the count byte alone: n bytes were copied and sent as usual. Used once, then
        // back to -1.
        if (s.nextCount >= 0 && m_index == 0) {
            report[1] = std::uint8_t(s.nextCount);
            s.nextCount = -1;
        }
        if (fail) {
            Fail(failure, EIO);
            return false;
        }
        return true;
    }

private:
    SimDevice& Device() const { return m_state->devices[m_index]; }
    bool Alive() const { return Device().present && Device().generation == m_generation; }

    // Declared before m_generation, whose initializer reads through it.
    std::shared_ptr<SimulatedTimer::State> m_state;
    std::size_t m_index;
    unsigned m_generation;
};

// Receives changes through the state's single wakeup and queue, hence one watcher at a time:
// making another empties the queue and replaces the wakeup.
class SimWatcher final : public DeviceWatcher {
public:
    explicit SimWatcher(std::shared_ptr<SimulatedTimer::State> state) : m_state(std::move(state))
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->changes.clear();
        m_state->wakeup = std::make_unique<Wakeup>();
    }
    ~SimWatcher() override
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->wakeup.reset();
        m_state->changes.clear();
    }

    int FileDescriptor() const override
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        return m_state->wakeup->FileDescriptor();
    }

    // Replaces the caller's list with the waiting changes, oldest first. Clearing the wakeup and
    // emptying the queue share one lock: a change raised before is in this list, one raised after
    // signals again, so none waits without a signal.
    void Drain(std::vector<DeviceChange>& changes) override
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->wakeup->Clear();
        changes.assign(std::make_move_iterator(m_state->changes.begin()),
                       std::make_move_iterator(m_state->changes.end()));
        m_state->changes.clear();
    }

private:
    std::shared_ptr<SimulatedTimer::State> m_state;
};

}  // namespace

SimulatedTimer::SimulatedTimer() : m_state(std::make_shared<State>())
{
    SimDevice timer;
    timer.path = kTimerPath;
    timer.vendorId = kTimerVendorId;
    timer.productId = kTimerProductId;
    m_state->devices.push_back(timer);
}

SimulatedTimer::~SimulatedTimer() = default;

// The timer comes last although it is entry 0, so a caller that goes through the list meets the
// other devices first.
std::vector<std::string> SimulatedTimer::Enumerate()
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    std::vector<std::string> paths;
    for (std::size_t i = 1; i < m_state->devices.size(); ++i)
        if (m_state->devices[i].present)
            paths.push_back(m_state->devices[i].path);
    if (m_state->devices[0].present)
        paths.push_back(m_state->devices[0].path);
    return paths;
}

std::vector<HidListing> SimulatedTimer::List()
{
    std::vector<HidListing> listings;
    // Enumerate locks for itself and the mutex is not recursive, so the lock below is taken for
    // each path after it has returned.
    for (std::string& path : Enumerate()) {
        HidListing listing;
        listing.path = std::move(path);
        std::lock_guard<std::mutex> lock(m_state->mutex);
        for (const SimDevice& d : m_state->devices)
            if (d.path == listing.path) {
                listing.identified = true;
                listing.attributes.vendorId = d.vendorId;
                listing.attributes.productId = d.productId;
                listing.usagePage = d.usagePage;
            }
        listings.push_back(std::move(listing));
    }
    return listings;
}

std::unique_ptr<HidDevice> SimulatedTimer::Open(const std::string& path)
{
    std::string refusal;
    return TryOpen(path, refusal);
}

// The first present device with this path decides. RefusesOpen gives EBUSY whatever its refusal
// field holds; an unknown path or an unplugged device gives ENOENT. On success the refusal text
// stays empty.
std::unique_ptr<HidDevice> SimulatedTimer::TryOpen(const std::string& path, std::string& refusal)
{
    refusal.clear();
    std::lock_guard<std::mutex> lock(m_state->mutex);
    for (std::size_t i = 0; i < m_state->devices.size(); ++i) {
        const SimDevice& d = m_state->devices[i];
        if (d.path != path || !d.present)
            continue;
        const int error = d.flaw == Flaw::RefusesOpen ? EBUSY : d.refusal;
        if (error == 0)
            return std::make_unique<SimHandle>(m_state, i);
        refusal = DescribeOpenRefusal(error);
        return nullptr;
    }
    refusal = DescribeOpenRefusal(ENOENT);
    return nullptr;
}

void SimulatedTimer::RefuseOpen(int error)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->devices[0].refusal = error;
}

void SimulatedTimer::SetStream(std::vector<std::uint8_t> bytes)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->stream = std::move(bytes);
    m_state->FindRecords();
    // Done under the same lock, so that no request sees the old sent against a new, perhaps
    // shorter, stream.
    m_state->Rewind();
}

void SimulatedTimer::AppendStream(const std::vector<std::uint8_t>& bytes)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->stream.insert(m_state->stream.end(), bytes.begin(), bytes.end());
    // Searched afresh from the start, since the new bytes may complete a unit that the old end cut
    // short.
    m_state->FindRecords();
}

void SimulatedTimer::Rewind()
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->Rewind();
}

std::size_t SimulatedTimer::Sent() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->sent;
}
std::size_t SimulatedTimer::Remaining() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->stream.size() - m_state->sent;
}

void SimulatedTimer::PlugIn()
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    SimDevice& timer = m_state->devices[0];
    if (timer.present)
        return;
    timer.present = true;
    m_state->Raise(kDeviceArrival, timer);
}

void SimulatedTimer::Unplug()
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    SimDevice& timer = m_state->devices[0];
    if (!timer.present)
        return;
    timer.present = false;
    ++timer.generation;
    m_state->Raise(kDeviceRemoveComplete, timer);
}

bool SimulatedTimer::PluggedIn() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->devices[0].present;
}

void SimulatedTimer::SetReportSize(std::size_t count)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    // 0 becomes 1, since reports of no bytes would never move the stream on.
    m_state->reportSize = std::clamp<std::size_t>(count, 1, HidLink::kMaxReportCount);
}

// Replaces what is left of an earlier call rather than adding to it; a count of 0 cancels it.
void SimulatedTimer::FailRequests(std::size_t count, bool withData)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->failCount = count;
    m_state->failWithData = withData;
}

void SimulatedTimer::SetNextCount(std::uint8_t count)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->nextCount = count;
}

void SimulatedTimer::SetLatency(std::chrono::microseconds latency)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->latency = latency;
}

void SimulatedTimer::SetPace(std::chrono::milliseconds pace)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->pace = pace;
    // resumeAt was reckoned with the old pace, so a running pause ends now.
    m_state->pausing = false;
}

// The clock is called with the mutex held, so the given function must not call back into this
// timer.
void SimulatedTimer::SetClock(Clock clock)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->clock = clock;
}

void SimulatedTimer::SetKernelRelease(std::string release)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->kernelRelease = std::move(release);
}

std::size_t SimulatedTimer::AddDevice(std::uint16_t vendorId, std::uint16_t productId, Flaw flaw,
                                      std::uint16_t usagePage, std::uint16_t usage)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    SimDevice d;
    // The number equals the id returned below: the first added device finds one entry, becomes
    // sim:device1 and gets id 1. Entries stay after a removal, so no path comes twice.
    d.path = "sim:device" + std::to_string(m_state->devices.size());
    d.vendorId = vendorId;
    d.productId = productId;
    d.flaw = flaw;
    d.usagePage = usagePage;
    d.usage = usage;
    m_state->devices.push_back(d);
    m_state->Raise(kDeviceArrival, d);
    return m_state->devices.size() - 1;
}

// Ignores id 0, the timer, which Unplug handles, and unknown or already removed ids, so a removal
// is raised once.
void SimulatedTimer::RemoveDevice(std::size_t id)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    if (id == 0 || id >= m_state->devices.size() || !m_state->devices[id].present)
        return;
    SimDevice& d = m_state->devices[id];
    d.present = false;
    ++d.generation;
    m_state->Raise(kDeviceRemoveComplete, d);
}

std::string SimulatedTimer::DevicePath(std::size_t id) const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return id < m_state->devices.size() ? m_state->devices[id].path : std::string();
}

std::size_t SimulatedTimer::Requests() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->requests;
}

// Includes handles whose device was removed, until they are destroyed.
int SimulatedTimer::OpenHandles(const std::string& path) const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    int n = 0;
    for (const SimDevice& d : m_state->devices)
        if (d.path == path)
            n += d.openHandles;
    return n;
}

std::unique_ptr<DeviceWatcher> SimulatedTimer::MakeWatcher() { return std::make_unique<SimWatcher>(m_state); }

namespace {

// A whole number of milliseconds from 0 to `limit` in variable `name`; 0
// when unset or empty.
bool MillisecondsFromEnvironment(const char* name, unsigned long limit, std::chrono::milliseconds& value,
                                 std::string& error)
{
    value = std::chrono::milliseconds(0);
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0')
        return true;
    // Digits only, and never more than the limit on the way: strtol would
    // take a sign and blanks, and clamp a huge number without a word.
    unsigned long ms = 0;
    // A character that is no digit sets limit + 1, which ends the loop and is refused: with a
    // limit of 1000, 12x runs 1, 12, 1001. A long number stops once past the limit, 99999 at 9999,
    // so ms never exceeds limit * 10 + 9.
    for (const char* c = text; *c != '\0' && ms <= limit; ++c)
        ms = *c >= '0' && *c <= '9' ? ms * 10 + unsigned(*c - '0') : limit + 1;
    if (ms > limit) {
        error = std::string(name) + " is \"" + text + "\": give a whole number of milliseconds from 0 to " +
                std::to_string(limit) + ".";
        return false;
    }
    value = std::chrono::milliseconds(ms);
    return true;
}

}  // namespace

bool PaceFromEnvironment(std::chrono::milliseconds& pace, std::string& error)
{
    return MillisecondsFromEnvironment("VT4410_SIM_PACE_MS", kMaxPaceMs, pace, error);
}

bool LatencyFromEnvironment(std::chrono::milliseconds& latency, std::string& error)
{
    return MillisecondsFromEnvironment("VT4410_SIM_LATENCY_MS", kMaxLatencyMs, latency, error);
}

}  // namespace vt
