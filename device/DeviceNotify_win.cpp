// Device notifications through RegisterDeviceNotificationW.
#include "device/DeviceNotify_win.h"

#include <windows.h>

#include <dbt.h>

// MinGW's HID headers lack the C linkage block the SDK's have.
extern "C" {
#include <hidsdi.h>
}

#include <cstddef>
#include <cwchar>
#include <string>

#include "data/Utf16_win.h"

namespace vt {

namespace {

// The events whose lParam points at a DEV_BROADCAST_HDR; the others carry
// no pointer at all (or 0), so their data is never read.
bool CarriesBroadcast(std::uintptr_t event) { return event >= DBT_DEVICEARRIVAL && event <= DBT_CUSTOMEVENT; }

}  // namespace

void* RegisterHidNotifications(void* window)
{
    DEV_BROADCAST_DEVICEINTERFACE_W filter{};
    filter.dbcc_size = sizeof filter;
    filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    ::HidD_GetHidGuid(&filter.dbcc_classguid);
    return ::RegisterDeviceNotificationW(static_cast<HANDLE>(window), &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
}

bool UnregisterHidNotifications(void* registration)
{
    return registration != nullptr && ::UnregisterDeviceNotification(static_cast<HDEVNOTIFY>(registration));
}

DeviceChange DeviceChangeFromMessage(std::uintptr_t wParam, std::intptr_t lParam)
{
    DeviceChange change;
    change.eventType = static_cast<std::uint32_t>(wParam);
    change.deviceType = 0;
    if (lParam == 0 || !CarriesBroadcast(wParam))
        return change;
    const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(lParam);
    change.deviceType = header->dbch_devicetype;
    if (header->dbch_devicetype != DBT_DEVTYP_DEVICEINTERFACE)
        return change;
    // The name ends at its terminator or at the size the sender gave,
    // whichever comes first.
    const auto* data = reinterpret_cast<const DEV_BROADCAST_DEVICEINTERFACE_W*>(lParam);
    constexpr std::size_t nameOffset = offsetof(DEV_BROADCAST_DEVICEINTERFACE_W, dbcc_name);
    if (data->dbcc_size <= nameOffset)
        return change;
    const std::size_t capacity = (data->dbcc_size - nameOffset) / sizeof(wchar_t);
    change.name = Narrow(data->dbcc_name, wcsnlen(data->dbcc_name, capacity));
    change.path = change.name;
    return change;
}

}  // namespace vt
