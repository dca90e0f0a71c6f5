// A command line split into words the way a Windows program receives it, so
// that one command line starts the same program with the same arguments on
// every system.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace launcher {

// The program name first, then the arguments. The name ends at the first
// blank (space, tab) or, when it starts with a double quote, at the next one;
// nothing in it escapes, as a path may end in a backslash. It is empty when
// the line is empty or starts with a blank. The arguments follow the
// Microsoft C runtime: blanks separate, double quotes group, backslashes count
// only before a double quote, and "" inside quotes is a literal quote.
std::vector<std::string> SplitCommandLine(std::string_view commandLine);

}  // namespace launcher
