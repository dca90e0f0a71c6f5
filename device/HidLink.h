// A connection to the timer: search, open handle and input-report reader.
// Only reads; nothing is ever sent to the device. One thread uses it: the
// reader's (device/DeviceReader.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "device/HidBackend.h"

namespace vt {

// The timer's USB identifiers.
inline constexpr std::uint16_t kTimerVendorId = 0x258A;
inline constexpr std::uint16_t kTimerProductId = 0x0003;
// The usage page of the timer's own collection (vendor-defined). A composite
// device's keyboard or mouse collection (page 1) shares its identifiers.
inline constexpr std::uint16_t kTimerUsagePage = 0xFF00;

// Writes one diagnostic line where the platform's developers look for it.
void WriteDiagnosticLine(const char* line);

// What gives a user access to the timer on this platform, as a clause that
// follows a colon ("...: install ..."); empty where nothing needs setting up.
const char* TimerAccessAdvice();

// Why the system would not open an interface that its list names as the
// timer, in one sentence for the user; `error` is the errno value of the
// refusal.
std::string DescribeOpenRefusal(int error);

class HidLink {
public:
    static constexpr std::size_t kReportBufferSize = 256;
    static constexpr std::size_t kReportLength = 128;
    static constexpr std::uint8_t kReportId = 0xFE;
    static constexpr std::size_t kMaxReportCount = 126;

    // Where the diagnostic line of a failed request goes: the debugger
    // output on Windows, standard error elsewhere. Tests replace it.
    using DiagnosticSink = void (*)(const char* line);

    explicit HidLink(HidBackend* backend = nullptr) : m_backend(backend) {}
    HidLink(const HidLink&) = delete;
    HidLink& operator=(const HidLink&) = delete;

    // Closes the link first: an open device belongs to the old backend.
    void SetBackend(HidBackend* backend);
    HidBackend* Backend() const { return m_backend; }
    // Null restores the platform's own sink (WriteDiagnosticLine).
    void SetDiagnosticSink(DiagnosticSink sink) { m_sink = sink; }

    // Opens the first collection with the timer's identifiers and usage page.
    bool Open();
    void Close();
    bool IsOpen() const { return m_device != nullptr; }
    // The path of the open device as the backend enumerated it; empty while
    // closed.
    const std::string& OpenPath() const { return m_path; }
    // Why the timer could not be read, for the user: the system cannot make
    // the requests at all (HidFailure::unsupported), or Open found the timer
    // listed but was refused it; empty otherwise. Kept after the link
    // closes, until the next Open.
    const std::string& Problem() const { return m_problem; }

    // Copies up to `capacity` stream bytes to `destination`, asking the
    // device until it has nothing more; `delivered` is always set. False when
    // the device cannot be read (or the link is closed).
    bool Read(std::uint8_t* destination, std::size_t capacity, std::size_t& delivered);

    std::uint16_t vendorId = kTimerVendorId;
    std::uint16_t productId = kTimerProductId;
    HidCaps caps;
    HidAttributes attributes;

private:
    void Report(const HidFailure& failure);

    HidBackend* m_backend;
    std::unique_ptr<HidDevice> m_device;
    std::string m_path;
    std::string m_problem;
    DiagnosticSink m_sink = nullptr;
    std::uint8_t m_reportBuffer[kReportBufferSize] = {};
    std::size_t m_reportPos = 0;  // index into m_reportBuffer
    std::size_t m_reportPending = 0;
};

}  // namespace vt
