#pragma once
// The processor time the calling process has used so far: user and system, every thread, to the
// microsecond, as the kernel accounts it (and as a parent that reaps the process is told).
#include <sys/resource.h>

#include <chrono>

namespace ovp {

inline std::chrono::microseconds ProcessCpu()
{
    rusage use{};
    if (::getrusage(RUSAGE_SELF, &use) != 0)
        return {};
    return std::chrono::seconds(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
           std::chrono::microseconds(use.ru_utime.tv_usec + use.ru_stime.tv_usec);
}

}  // namespace ovp
