// HID devices through the Windows HID and device-setup services.
#include "device/HidBackend_win.h"

#include <windows.h>

#include <setupapi.h>

// MinGW's HID headers lack the C linkage block the SDK's have; hidsdi.h
// declares what hidpi.h needs, so it comes first.
extern "C" {
#include <hidsdi.h>

#include <hidpi.h>
}

#include <cstddef>
#include <cwchar>
#include <new>

#include "data/Utf16_win.h"

namespace vt {

// Trims from the end by `length`, so "Failed.\r\n" keeps 7 of its 9 characters and a message of
// line ends alone becomes empty. The conversion can throw; the text is then left empty, so a
// failed read still returns normally.
void SetFailureText(const wchar_t* message, std::size_t length, HidFailure& failure)
{
    while (length > 0 && (message[length - 1] == L'\r' || message[length - 1] == L'\n' || message[length - 1] == L' '))
        --length;
    try {
        failure.text = Narrow(message, length);
    } catch (...) {
        failure.text.clear();
    }
}

namespace {

// The system's whole message for `code` in the user's language. The system
// allocates it: a fixed buffer made FormatMessageW fail outright on a long
// message, leaving no text at all.
void DescribeFailure(DWORD code, HidFailure& failure)
{
    // Set before anything can fail, so the code is reported even when the system has no message
    // for it.
    failure.code = code;
    failure.text.clear();
    wchar_t* message = nullptr;
    // With ALLOCATE_BUFFER the system writes a pointer through the buffer argument, hence the cast
    // of `&message`. IGNORE_INSERTS leaves placeholders such as %1 alone, as no arguments are
    // passed for them. On failure `message` stays null and there is nothing to free.
    const DWORD n = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS |
                                         FORMAT_MESSAGE_ALLOCATE_BUFFER,
                                     nullptr, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                                     reinterpret_cast<wchar_t*>(&message), 0, nullptr);
    if (message == nullptr)
        return;
    SetFailureText(message, n, failure);
    ::LocalFree(message);
}

// Owns the handle and, once GetCaps has fetched it, the parsed descriptor. Copying is deleted
// because two owners would release both twice.
class WinHidDevice final : public HidDevice {
public:
    explicit WinHidDevice(HANDLE handle) : m_handle(handle) {}
    WinHidDevice(const WinHidDevice&) = delete;
    WinHidDevice& operator=(const WinHidDevice&) = delete;

    ~WinHidDevice() override
    {
        if (m_preparsedData != nullptr)
            ::HidD_FreePreparsedData(m_preparsedData);
        ::CloseHandle(m_handle);
    }

    bool GetAttributes(HidAttributes& attributes) override
    {
        HIDD_ATTRIBUTES a{};
        a.Size = sizeof a;
        if (!::HidD_GetAttributes(m_handle, &a))
            return false;
        attributes.vendorId = a.VendorID;
        attributes.productId = a.ProductID;
        attributes.version = a.VersionNumber;
        return true;
    }

    bool GetCaps(HidCaps& caps) override
    {
        // Fetched on the first call and reused afterwards, since a second fetch would leak the
        // first. After a failure the pointer is null again, so the destructor frees nothing and a
        // later call retries.
        if (m_preparsedData == nullptr && !::HidD_GetPreparsedData(m_handle, &m_preparsedData)) {
            m_preparsedData = nullptr;
            return false;
        }
        HIDP_CAPS c{};
        if (::HidP_GetCaps(m_preparsedData, &c) != HIDP_STATUS_SUCCESS)
            return false;
        caps.usage = c.Usage;
        caps.usagePage = c.UsagePage;
        caps.inputReportLength = c.InputReportByteLength;
        caps.outputReportLength = c.OutputReportByteLength;
        caps.featureReportLength = c.FeatureReportByteLength;
        return true;
    }

    bool GetInputReport(std::uint8_t* report, std::size_t length, HidFailure& failure) override
    {
        if (::HidD_GetInputReport(m_handle, report, static_cast<ULONG>(length)))
            return true;
        // GetLastError is read straight after the request, before another system call can
        // overwrite it. On success `failure` is left untouched.
        DescribeFailure(::GetLastError(), failure);
        return false;
    }

private:
    HANDLE m_handle;
    PHIDP_PREPARSED_DATA m_preparsedData = nullptr;  // held while open
};

// Keeps no state between calls. It leaves List and TryOpen at their defaults, so listings carry
// paths alone and a refused open gives no reason.
class WinHidBackend final : public HidBackend {
public:
    std::vector<std::string> Enumerate() override
    {
        std::vector<std::string> paths;
        GUID hidClass;
        ::HidD_GetHidGuid(&hidClass);
        const HDEVINFO set = ::SetupDiGetClassDevsW(&hidClass, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
        if (set == INVALID_HANDLE_VALUE)
            return paths;
        // The index advances on `continue` too, so an interface that cannot be described is
        // skipped and the search goes on. The first failing enumeration call ends the list.
        for (DWORD index = 0;; ++index) {
            SP_DEVICE_INTERFACE_DATA data{};
            data.cbSize = sizeof data;
            if (!::SetupDiEnumDeviceInterfaces(set, nullptr, &hidClass, index, &data))
                break;
            // Asked without a buffer, the call fails but reports the size it needs; the second
            // call below fills a buffer of that size.
            DWORD size = 0;
            ::SetupDiGetDeviceInterfaceDetailW(set, &data, nullptr, 0, &size, nullptr);
            if (size < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W))
                continue;
            // operator new's alignment suits the detail structure.
            std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[size]);
            if (!buffer)
                continue;
            auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(buffer.get());
            // The size of the fixed structure, not of the buffer: the call rejects any other
            // value.
            detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
            if (!::SetupDiGetDeviceInterfaceDetailW(set, &data, detail, size, nullptr, nullptr))
                continue;
            // The path must end inside the buffer the system filled.
            const std::size_t capacity = (size - offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_W, DevicePath)) / sizeof(wchar_t);
            // With DevicePath at offset 4, a 204-byte buffer holds (204 - 4) / 2 = 100 characters.
            // A wcsnlen of 100 then means no terminator was found, and Narrow would read past the
            // end.
            if (capacity == 0 || wcsnlen(detail->DevicePath, capacity) == capacity)
                continue;
            paths.push_back(Narrow(detail->DevicePath));
        }
        ::SetupDiDestroyDeviceInfoList(set);
        return paths;
    }

    std::unique_ptr<HidDevice> Open(const std::string& path) override
    {
        std::wstring wide;
        if (!Widen(path, wide))
            return nullptr;
        // Sharing for reading only makes this fail while another program holds the device open for
        // writing, and keeps later writers out. Without the overlapped flag, requests on the
        // handle block the calling thread until they finish.
        const HANDLE handle = ::CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                            OPEN_EXISTING, 0, nullptr);
        if (handle == INVALID_HANDLE_VALUE)
            return nullptr;
        // The device object closes the handle, so if it cannot be allocated the handle has no
        // owner and is closed here; the caller then gets null.
        std::unique_ptr<HidDevice> device(new (std::nothrow) WinHidDevice(handle));
        if (!device)
            ::CloseHandle(handle);
        return device;
    }
};

}  // namespace

std::unique_ptr<HidBackend> MakeWindowsHidBackend() { return std::make_unique<WinHidBackend>(); }

}  // namespace vt
