// The command line's arguments as UTF-8, whatever the system hands main.
#pragma once

#include <string>
#include <vector>

std::vector<std::string> Utf8Arguments(int argc, char** argv);
