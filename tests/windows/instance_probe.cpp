// A later start of the program, as far as the single-instance guard goes:
// instance_probe NAME creates the guard under NAME and, when another
// instance holds it, broadcasts the activation message.
// Exit codes: 0 another instance was found and the broadcast was sent;
// 1 no other instance; 2 another instance, but the broadcast failed;
// 3 no name given.
#include <cstdio>
#include <cstring>

#include "app/SingleInstanceGuard_win.h"

int main(int argc, char** argv)
{
    if (argc != 2)
        return 3;
    const vt::SingleInstanceGuard guard(argv[1]);
    std::printf("message=%u error=%u mutex=%d\n", unsigned(guard.ActivateMessage()), unsigned(guard.CreateError()),
                guard.HoldsMutex() ? 1 : 0);
    if (!guard.OtherInstanceExists())
        return 1;
    return guard.BroadcastActivation() ? 0 : 2;
}
