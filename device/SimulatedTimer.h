// A stand-in for the timer: presents the timer's identifiers, hands over the
// stream bytes of its runs in input reports as the real one does, and can be
// told to misbehave. Tests, `vtd download --device sim:FILE` and the windowed
// program (VT4410_DEVICE=sim:FILE) all use it.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "device/DeviceWatcher.h"
#include "device/HidBackend.h"

namespace vt {

class SimulatedTimer final : public HidBackend {
public:
    using Clock = std::chrono::steady_clock::time_point (*)();

    // How another presented device fails the link's search.
    enum class Flaw {
        None,
        RefusesOpen,   // held by another program
        NoAttributes,  // its attributes cannot be read
        NoCaps,        // its report descriptor cannot be read
    };

    static constexpr const char* kTimerPath = "sim:timer";

    // Plugged in, with nothing to send.
    SimulatedTimer();
    ~SimulatedTimer() override;
    SimulatedTimer(const SimulatedTimer&) = delete;
    SimulatedTimer& operator=(const SimulatedTimer&) = delete;

    std::vector<std::string> Enumerate() override;
    // Names every device as the Linux list does.
    std::vector<HidListing> List() override;
    std::unique_ptr<HidDevice> Open(const std::string& path) override;
    std::unique_ptr<HidDevice> TryOpen(const std::string& path, std::string& refusal) override;

    // The bytes of the runs it holds, sent from the start.
    void SetStream(std::vector<std::uint8_t> bytes);
    // More runs behind those not yet sent (what is already sent stays sent).
    void AppendStream(const std::vector<std::uint8_t>& bytes);
    // Sends the same stream again from its start.
    void Rewind();
    std::size_t Sent() const;
    std::size_t Remaining() const;

    // Plugging in or out raises an arrival or removal for the watcher. A
    // handle opened before the timer was pulled out stays dead; a timer
    // plugged in again carries on where it stopped.
    void PlugIn();
    void Unplug();
    bool PluggedIn() const;

    // At most this many stream bytes per report (1 to 126; 126 at start).
    void SetReportSize(std::size_t count);
    // The next `count` requests fail. Without data byte 1 stays 0xFF; with
    // data the report is filled as usual and the request fails all the same.
    void FailRequests(std::size_t count, bool withData);
    // Byte 1 of the next report reads `count`, whatever the report carries
    // (at most 126 stream bytes, as ever).
    void SetNextCount(std::uint8_t count);
    // After each record the timer answers empty for this long before it
    // sends the next one (0, the default: no pause).
    void SetPace(std::chrono::milliseconds pace);
    // Every input-report request takes this long, as the real timer's USB
    // transfers do (about 1 ms); 0, the default, answers at once.
    void SetLatency(std::chrono::microseconds latency);
    // Replaces the clock that the pace is measured with (for tests).
    void SetClock(Clock clock);
    // The Linux kernel it is read on, as uname names its release: on one
    // older than 5.11 every request fails as it does there. Empty (at
    // start): a kernel that answers.
    void SetKernelRelease(std::string release);

    // The system refuses the timer itself with this errno value (EACCES: a
    // user without the udev rule); 0, at start, opens it.
    void RefuseOpen(int error);

    // Another HID device, plugged in at once (raising an arrival). It is
    // enumerated before the timer and answers every request empty. Its top
    // collection is the timer's (vendor page 0xFF00, usage 1) unless given.
    std::size_t AddDevice(std::uint16_t vendorId, std::uint16_t productId, Flaw flaw = Flaw::None,
                          std::uint16_t usagePage = 0xFF00, std::uint16_t usage = 0x0001);
    void RemoveDevice(std::size_t id);
    std::string DevicePath(std::size_t id) const;

    // Input-report requests made so far, to any device.
    std::size_t Requests() const;
    // Handles open on a path right now.
    int OpenHandles(const std::string& path) const;

    // A watcher of the changes this timer and its other devices raise from
    // now on; its descriptor is readable while changes wait (on Windows it
    // has none and is polled). One watcher at a time.
    std::unique_ptr<DeviceWatcher> MakeWatcher();

    struct State;

private:
    std::shared_ptr<State> m_state;
};

// The longest pause between records the simulated timer takes.
inline constexpr unsigned long kMaxPaceMs = 60000;

// The pace the environment asks for: VT4410_SIM_PACE_MS in milliseconds, 0
// when unset or empty. Anything but a whole number from 0 to kMaxPaceMs is
// refused with `error` set.
bool PaceFromEnvironment(std::chrono::milliseconds& pace, std::string& error);

// The longest request latency the simulated timer takes.
inline constexpr unsigned long kMaxLatencyMs = 1000;

// The latency the environment asks for: VT4410_SIM_LATENCY_MS in
// milliseconds per input-report request, with the same rules as the pace.
bool LatencyFromEnvironment(std::chrono::milliseconds& latency, std::string& error);

}  // namespace vt
