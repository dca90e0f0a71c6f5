// launcher NAME [ignored...]: starts NAME and ends at once.
// Exit code 0 when there is no NAME or NAME was started, -1 when it could not be.
#include "Spawn.h"

#include <utility>

namespace {

int Launch(int argc, launcher::NativeChar** argv)
{
    if (argc < 2)
        return 0;
    // Taken as received, quotes and all: the system splits it by the Windows rules.
    launcher::NativeString commandLine = argv[1];
    commandLine += launcher::kExecutableSuffix;
    return launcher::StartProgram(std::move(commandLine)) ? 0 : -1;
}

}  // namespace

#ifdef _WIN32
// wmain, so the name arrives in UTF-16 as the C runtime parsed it, with no code-page loss.
int wmain(int argc, wchar_t** argv)
{
    return Launch(argc, argv);
}
#else
int main(int argc, char** argv)
{
    return Launch(argc, argv);
}
#endif
