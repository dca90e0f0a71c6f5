#include "device/Wakeup.h"

namespace vt {

// The window's event loop cannot watch a descriptor on Windows; whoever
// owns the source polls it.
Wakeup::Wakeup() = default;
Wakeup::~Wakeup() = default;
void Wakeup::Signal() {}
void Wakeup::Clear() {}

}  // namespace vt
