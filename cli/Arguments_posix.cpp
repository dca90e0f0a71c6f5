#include "cli/Arguments.h"

// The arguments arrive as the bytes the user typed; file names are UTF-8.
std::vector<std::string> Utf8Arguments(int argc, char** argv) { return {argv + 1, argv + argc}; }
