#include "Spawn.h"

#include "CommandLine.h"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

extern char** environ;

namespace launcher {

const NativeChar kExecutableSuffix[] = "";

namespace {

void SetCloseOnExec(int fd)
{
    int flags = fcntl(fd, F_GETFD);
    if (flags != -1 && !(flags & FD_CLOEXEC))
        fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
}

// Whatever the launcher inherited beyond 0, 1 and 2 stays with the launcher,
// as Windows passes no handles to the program either.
void KeepInheritedDescriptors()
{
    if (DIR* dir = opendir("/dev/fd")) {
        while (dirent* entry = readdir(dir)) {
            char* end = nullptr;
            long fd = std::strtol(entry->d_name, &end, 10);
            if (end != entry->d_name && *end == '\0' && fd > 2)
                SetCloseOnExec(static_cast<int>(fd));
        }
        closedir(dir);
        return;
    }
    // No /dev/fd (Linux without /proc): try every number up to the limit.
    rlimit limit{};
    rlim_t last = 1024;
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        last = limit.rlim_cur;
    for (rlim_t fd = 3; fd < last && fd < 1u << 20; ++fd)
        SetCloseOnExec(static_cast<int>(fd));
}

}  // namespace

bool StartProgram(NativeString commandLine)
{
    std::vector<std::string> words = SplitCommandLine(commandLine);
    if (words.front().empty())
        return false;
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    KeepInheritedDescriptors();
    // glibc (since 2.24) reports a failed exec through the result, so a
    // program that cannot be found or run is never mistaken for a started one.
    pid_t pid;
    return posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0;
}

}  // namespace launcher
