// The first text the toolkit measures has Fontconfig read its configuration
// and its font caches, and the window's thread waits for that. Begun on a
// thread of its own before the first window is made, that reading is done
// while the toolkit loads its theme, which needs no fonts.
#pragma once

#include <thread>

namespace vt {

class FontSetup {
public:
    // Starts the reading where the toolkit's fonts come from Fontconfig;
    // elsewhere it does nothing.
    FontSetup();
    // Waits for a reading still going on: the process may not end under it.
    ~FontSetup();
    FontSetup(const FontSetup&) = delete;
    FontSetup& operator=(const FontSetup&) = delete;

private:
    std::thread m_thread;
};

}  // namespace vt
