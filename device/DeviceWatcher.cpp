/*
 * Turns device notices into a decision to connect or disconnect. A udev event passes through
 * ChangeFromUevent, which keeps hid binds and hidraw removals, and the resulting DeviceChange goes
 * to ActionFor. Arrivals are judged by name, removals by comparing paths with the open one. The
 * functions keep no state between calls.
 */
#include "device/DeviceWatcher.h"

#include <cstdio>
#include <cstring>

#include "device/HidLink.h"

namespace vt {

namespace {

// One field of a HID id: hexadecimal digits only, at least one.
bool ParseHex(const std::string& text, std::size_t begin, std::size_t end, unsigned long& value)
{
    // Eight digits fill 32 bits, which unsigned long holds on every platform, so the sum below
    // cannot overflow.
    if (begin >= end || end - begin > 8)
        return false;
    value = 0;
    for (std::size_t i = begin; i < end; ++i) {
        const char c = text[i];
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = unsigned(c - '0');
        else if (c >= 'A' && c <= 'F')
            digit = unsigned(c - 'A' + 10);
        else if (c >= 'a' && c <= 'f')
            digit = unsigned(c - 'a' + 10);
        else
            return false;
        value = value * 16 + digit;
    }
    return true;
}

bool IsTimerHidId(const std::string& name)
{
    const std::size_t first = name.find(':');
    if (first == std::string::npos)
        return false;
    const std::size_t second = name.find(':', first + 1);
    if (second == std::string::npos || name.find(':', second + 1) != std::string::npos)
        return false;
    // Fields compare as numbers, so padding and letter case do not matter: "0003:258A:0003" and
    // "0003:0000258a:00000003" both give 0x258A and 3. The bus must be valid hexadecimal, but its
    // value is not compared.
    unsigned long bus, vendor, product;
    return ParseHex(name, 0, first, bus) && ParseHex(name, first + 1, second, vendor) &&
           ParseHex(name, second + 1, name.size(), product) && vendor == kTimerVendorId &&
           product == kTimerProductId;
}

bool IsTimerInterfaceName(const std::string& name)
{
    char vid[16], pid[16];
    std::snprintf(vid, sizeof vid, "VID_%04X", unsigned(kTimerVendorId));
    std::snprintf(pid, sizeof pid, "PID_%04X", unsigned(kTimerProductId));
    return name.find(vid) != std::string::npos && name.find(pid) != std::string::npos;
}

}  // namespace

bool IsTimerDeviceName(const std::string& name) { return IsTimerHidId(name) || IsTimerInterfaceName(name); }

std::string HidIdName(std::uint16_t vendorId, std::uint16_t productId)
{
    char text[32];
    std::snprintf(text, sizeof text, "0003:%08X:%08X", unsigned(vendorId), unsigned(productId));
    return text;
}

bool ChangeFromUevent(const Uevent& event, DeviceChange& change)
{
    if (event.subsystem == nullptr || event.action == nullptr)
        return false;
    // Clears what a reused object held and sets the interface device type, without which ActionFor
    // returns None.
    change = DeviceChange{};
    if (std::strcmp(event.subsystem, "hid") == 0 && std::strcmp(event.action, "bind") == 0) {
        change.eventType = kDeviceArrival;
        // Without an id the arrival is still reported, but its empty name matches no timer.
        change.name = event.hidId != nullptr ? event.hidId : "";
        return true;
    }
    if (std::strcmp(event.subsystem, "hidraw") == 0 && std::strcmp(event.action, "remove") == 0) {
        change.eventType = kDeviceRemoveComplete;
        change.path = event.devnode != nullptr ? event.devnode : "";
        // ".../0003:258A:0003.0005/hidraw/hidraw3": the parent's name less
        // its instance number.
        const std::string devpath = event.devpath != nullptr ? event.devpath : "";
        const std::size_t node = devpath.rfind("/hidraw/");
        // With node at 0, node - 1 would wrap round and search the whole string. In the example
        // above, the search back from node finds the slash before "0003:258A:0003.0005", and
        // cutting at the dot leaves "0003:258A:0003".
        const std::size_t parent = node == std::string::npos || node == 0 ? std::string::npos
                                                                          : devpath.rfind('/', node - 1);
        if (parent != std::string::npos) {
            const std::string id = devpath.substr(parent + 1, node - parent - 1);
            change.name = id.substr(0, id.find('.'));
        }
        return true;
    }
    return false;
}

DeviceAction ActionFor(const DeviceChange& change, const std::string& openPath)
{
    if (change.deviceType != kDeviceTypeInterface)
        return DeviceAction::None;
    if (change.eventType == kDeviceArrival && IsTimerDeviceName(change.name))
        return DeviceAction::Connect;
    // Two empty paths compare equal, so without the empty check a removal with no path would
    // disconnect a closed link.
    if (change.eventType == kDeviceRemoveComplete && !openPath.empty() && SameDevicePath(change.path, openPath))
        return DeviceAction::Disconnect;
    return DeviceAction::None;
}

bool SameDevicePath(const std::string& a, const std::string& b)
{
    // Folds ASCII letters only, independent of locale; other bytes must match exactly.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i]))
            return false;
    return true;
}

}  // namespace vt
