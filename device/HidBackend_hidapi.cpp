// The real HID backend on Linux: hidapi over the hidraw driver.
//
// Capabilities: hidapi 0.13.1 offers no report descriptor, only the usage
// page and usage of the top-level collection (hid_get_device_info, which
// reads them from the descriptor in sysfs). Those are taken; the report
// lengths stay 0, as nothing in the program needs them.
#include <hidapi.h>
#include <sys/utsname.h>

#include <cerrno>
#include <chrono>

#include "device/DeviceFactory.h"
#include "device/HidLink.h"
#include "device/KernelSupport.h"

namespace vt {

namespace {

constexpr std::chrono::milliseconds kUnansweredAfter{4500};
constexpr const char* kUnansweredText = "The timer did not answer for 5 seconds.";

class HidapiDevice final : public HidDevice {
public:
    explicit HidapiDevice(hid_device* device) : m_device(device) {}
    ~HidapiDevice() override { hid_close(m_device); }
    HidapiDevice(const HidapiDevice&) = delete;
    HidapiDevice& operator=(const HidapiDevice&) = delete;

    bool GetAttributes(HidAttributes& attributes) override
    {
        const hid_device_info* info = hid_get_device_info(m_device);
        if (info == nullptr)
            return false;
        attributes.vendorId = info->vendor_id;
        attributes.productId = info->product_id;
        attributes.version = info->release_number;
        return true;
    }

    bool GetCaps(HidCaps& caps) override
    {
        const hid_device_info* info = hid_get_device_info(m_device);
        if (info == nullptr)
            return false;
        caps = HidCaps{};
        caps.usagePage = info->usage_page;
        caps.usage = info->usage;
        return true;
    }

    bool GetInputReport(std::uint8_t* report, std::size_t length, HidFailure& failure) override
    {
        errno = 0;
        const auto asked = std::chrono::steady_clock::now();
        if (hid_get_input_report(m_device, report, length) >= 0)
            return true;
        const int code = errno != 0 ? errno : EIO;
        // Kernels before 5.11 refuse the request itself: the kernel's
        // release tells that from a device that failed.
        utsname system;
        DescribeRequestFailure(code, ::uname(&system) == 0 ? system.release : "", failure);
        // The kernel gives up on a device that does not answer after 5 s,
        // with the same error as a device that failed at once.
        if (!failure.unsupported && std::chrono::steady_clock::now() - asked >= kUnansweredAfter) {
            failure.unanswered = true;
            failure.SetText(kUnansweredText);
        }
        return false;
    }

private:
    hid_device* m_device;
};

class HidapiBackend final : public HidBackend {
public:
    HidapiBackend() { hid_init(); }

    std::vector<std::string> Enumerate() override
    {
        std::vector<std::string> paths;
        hid_device_info* list = hid_enumerate(0, 0);
        for (const hid_device_info* d = list; d != nullptr; d = d->next)
            if (d->path != nullptr)
                paths.emplace_back(d->path);
        hid_free_enumeration(list);
        return paths;
    }

    // The list is read from sysfs, which names every device to every user.
    std::vector<HidListing> List() override
    {
        std::vector<HidListing> listings;
        hid_device_info* list = hid_enumerate(0, 0);
        for (const hid_device_info* d = list; d != nullptr; d = d->next) {
            if (d->path == nullptr)
                continue;
            HidListing listing;
            listing.path = d->path;
            listing.identified = true;
            listing.attributes.vendorId = d->vendor_id;
            listing.attributes.productId = d->product_id;
            listing.attributes.version = d->release_number;
            listing.usagePage = d->usage_page;
            listings.push_back(std::move(listing));
        }
        hid_free_enumeration(list);
        return listings;
    }

    std::unique_ptr<HidDevice> Open(const std::string& path) override
    {
        std::string refusal;
        return TryOpen(path, refusal);
    }

    std::unique_ptr<HidDevice> TryOpen(const std::string& path, std::string& refusal) override
    {
        refusal.clear();
        errno = 0;
        hid_device* device = hid_open_path(path.c_str());
        if (device == nullptr) {
            const int code = errno != 0 ? errno : EIO;
            refusal = DescribeOpenRefusal(code);
            return nullptr;
        }
        return std::make_unique<HidapiDevice>(device);
    }
};

}  // namespace

// hid_exit is never called: the process-wide link may close its device
// after this backend is gone, and hidraw needs nothing released at exit.
std::unique_ptr<HidBackend> MakeSystemHidBackend() { return std::make_unique<HidapiBackend>(); }

}  // namespace vt
