#include "platform/os/ShortSlices.h"

#include <cstdint>

#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace ovp {
namespace {

// The kernel's struct sched_attr (its first version, 56 bytes), which the C library does not
// declare before glibc 2.41, nor wrap the calls that take it; the kernel's own header clashes with
// the C library's sched.h.
struct SchedAttr {
    std::uint32_t size;
    std::uint32_t policy;
    std::uint64_t flags;
    std::int32_t nice;
    std::uint32_t priority;
    std::uint64_t runtime;
    std::uint64_t deadline;
    std::uint64_t period;
    std::uint32_t utilMin;
    std::uint32_t utilMax;
};
static_assert(sizeof(SchedAttr) == 56);
constexpr std::uint64_t kResetOnFork = 0x01;  // SCHED_FLAG_RESET_ON_FORK

bool ReadSchedAttr(SchedAttr& attr)
{
    attr = {};
    return ::syscall(SYS_sched_getattr, 0, &attr, sizeof attr, 0) == 0;
}

}  // namespace

bool AskShortSlices()
{
    SchedAttr attr;
    if (!ReadSchedAttr(attr))
        return false;
    if (attr.policy != SCHED_OTHER && attr.policy != SCHED_BATCH)
        return true;  // the user's own policy stays
    attr.size = sizeof attr;
    attr.flags = kResetOnFork;
    attr.runtime = std::uint64_t(std::chrono::nanoseconds(kShortSlice).count());
    return ::syscall(SYS_sched_setattr, 0, &attr, 0) == 0;
}

std::chrono::microseconds ThreadSlice()
{
    SchedAttr attr;
    if (!ReadSchedAttr(attr))
        return {};
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::nanoseconds(attr.runtime));
}

}  // namespace ovp
