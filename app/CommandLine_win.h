// The command line as Windows keeps it: one string, not an argument list.
// "-tray" must be the whole of what follows the program's name, so the
// string itself is compared, trailing blanks and all.
#pragma once

#include <string>

namespace vt {

// What follows the program's name, as the C runtime hands it to WinMain:
// the name (quoted, or up to the first blank) and the blanks after it are
// skipped; the rest is kept as it stands.
std::wstring CommandLineTail(const wchar_t* commandLine);

// The same for this process's command line, in UTF-8.
std::string ProcessCommandLineTail();

}  // namespace vt
