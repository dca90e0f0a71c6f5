// The HID services the link needs, behind one small interface: the real
// device (hidapi on Linux, the Windows HID services on Windows) and the
// simulated timer implement it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vt {

struct HidAttributes {
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::uint16_t version = 0;
};

// The top-level capabilities of a device's report descriptor.
struct HidCaps {
    std::uint16_t usage = 0;
    std::uint16_t usagePage = 0;
    std::uint16_t inputReportLength = 0;
    std::uint16_t outputReportLength = 0;
    std::uint16_t featureReportLength = 0;
};

// Why an input-report request failed: the system's code and its whole text.
// The system's messages have no useful bound (Windows allows 64 KB), so the
// text allocates; a failed request is rare, and a text that cannot be
// allocated stays empty rather than throwing out of the read.
struct HidFailure {
    unsigned long code = 0;
    // The system cannot make input-report requests at all: `text` then says
    // why in words for the user, in place of the system's message.
    bool unsupported = false;
    // The request went unanswered until the system gave up on it: `text`
    // then says so in words for the user.
    bool unanswered = false;
    std::string text;

    void SetText(std::string_view message) noexcept
    {
        try {
            text.assign(message);
        } catch (...) {
            text.clear();
        }
    }
};

// One opened device. Destroying it closes the device and releases its
// parsed descriptor.
class HidDevice {
public:
    virtual ~HidDevice() = default;
    virtual bool GetAttributes(HidAttributes& attributes) = 0;
    // Takes the parsed report descriptor (held until the device is closed)
    // and reads its capabilities.
    virtual bool GetCaps(HidCaps& caps) = 0;
    // Requests input report `report[0]` of `length` bytes into `report`.
    virtual bool GetInputReport(std::uint8_t* report, std::size_t length, HidFailure& failure) = 0;
};

// A HID interface as the system lists it. Where the list itself names the
// device (`identified`), a timer the system refuses to open can be told
// from any other device the user may not open.
struct HidListing {
    std::string path;
    bool identified = false;
    HidAttributes attributes;
    std::uint16_t usagePage = 0;
};

class HidBackend {
public:
    virtual ~HidBackend() = default;
    // Paths of the present HID device interfaces, in the system's order.
    virtual std::vector<std::string> Enumerate() = 0;
    // The same list with what the system tells of each interface unopened;
    // by default the paths alone.
    virtual std::vector<HidListing> List()
    {
        std::vector<HidListing> listings;
        for (std::string& path : Enumerate())
            listings.push_back(HidListing{std::move(path), false, {}, 0});
        return listings;
    }
    // Opens a path with read and write access, sharing it for reading only;
    // null when the system refuses.
    virtual std::unique_ptr<HidDevice> Open(const std::string& path) = 0;
    // Open, saying why the system refused, in one sentence for the user,
    // where the system tells; `refusal` is left empty otherwise.
    virtual std::unique_ptr<HidDevice> TryOpen(const std::string& path, std::string& refusal)
    {
        refusal.clear();
        return Open(path);
    }
};

}  // namespace vt
