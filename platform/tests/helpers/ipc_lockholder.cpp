// Takes a single-instance lock and holds it until killed:  ipc_lockholder <lock name> [ready file]
// Creates the ready file once it holds the lock; exits with 3 when another process holds it.
#include <fstream>

#include <unistd.h>

#include "platform/ipc/InstanceLock.h"

int main(int argc, char** argv)
{
    if (argc < 2)
        return 64;
    auto lock = ovp::InstanceLock::TryAcquire(argv[1]);
    if (!lock.held())
        return 3;
    if (argc > 2)
        std::ofstream(argv[2]) << "held\n";
    for (;;)
        ::pause();
}
