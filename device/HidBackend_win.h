// The real HID backend on Windows: the HID class driver's services and the
// device-setup enumeration of HID interfaces.
#pragma once

#include <memory>

#include "device/HidBackend.h"

namespace vt {

std::unique_ptr<HidBackend> MakeWindowsHidBackend();

}  // namespace vt
