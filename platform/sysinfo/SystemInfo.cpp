#include "platform/sysinfo/SystemInfo.h"

#include <atomic>

#include "platform/sysinfo/LinuxSystemInfo.h"

namespace ovp {
namespace {
std::atomic<const SystemInfo*> g_testInfo{nullptr};
}

const SystemInfo& CurrentSystemInfo()
{
    if (const SystemInfo* info = g_testInfo.load())
        return *info;
    static const LinuxSystemInfo real;
    return real;
}

void SetSystemInfoForTesting(const SystemInfo* info) { g_testInfo.store(info); }

}  // namespace ovp
