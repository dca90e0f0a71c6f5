#include "app/FontSetup.h"

#include <fontconfig/fontconfig.h>

namespace vt {

// FcInit is safe beside the toolkit's own first call: whichever finishes
// second finds the configuration in place, or sets its own copy aside.
FontSetup::FontSetup() : m_thread([] { FcInit(); }) {}

FontSetup::~FontSetup()
{
    if (m_thread.joinable())
        m_thread.join();
}

}  // namespace vt
