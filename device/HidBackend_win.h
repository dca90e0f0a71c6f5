// The real HID backend on Windows: the HID class driver's services and the
// device-setup enumeration of HID interfaces.
#pragma once

#include <cstddef>
#include <memory>

#include "device/HidBackend.h"

namespace vt {

std::unique_ptr<HidBackend> MakeWindowsHidBackend();

// A system message as a failure's text: whole, in UTF-8, without its line end.
void SetFailureText(const wchar_t* message, std::size_t length, HidFailure& failure);

}  // namespace vt
