// The spin rules' two questions to the system: whether spinning can pay at all, and whether a
// spinner lost its core to another thread.
#include "platform/window/SpinRules.h"

#include <thread>

#include <sched.h>
#include <sys/resource.h>

namespace ovp::detail {

// Asked per thread, at its first wait: whether the thread it waits for can run while it spins is
// a matter of the cores this thread may use. A process-wide answer took whichever thread asked
// first, so one thread held to a single core stopped every spinner of the program, and a
// thread held to one core still spun when another had asked first.
bool SpinningPays()
{
    thread_local const bool pays = [] {
        if (std::thread::hardware_concurrency() <= 1)
            return false;
        cpu_set_t set;
        CPU_ZERO(&set);
        if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) <= 1)
            return false;
        return true;
    }();
    return pays;
}

bool LostCoreToAnotherThread(long& seen)
{
    rusage usage{};
    if (::getrusage(RUSAGE_THREAD, &usage) != 0)
        return true;
    const bool switched = usage.ru_nivcsw != seen;
    seen = usage.ru_nivcsw;
    return switched;
}

}  // namespace ovp::detail
