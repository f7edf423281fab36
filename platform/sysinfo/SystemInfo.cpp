/*
 * Keeps the one process-wide slot behind both free functions, so the provider a test installs
 * through one is what the other returns.
 */
#include "platform/sysinfo/SystemInfo.h"

#include "platform/services/CurrentService.h"
#include "platform/sysinfo/LinuxSystemInfo.h"

namespace ovp {
namespace {
CurrentService<const SystemInfo> g_systemInfo(&RealService<const SystemInfo, const LinuxSystemInfo>);
}  // namespace

const SystemInfo& CurrentSystemInfo()
{
    return g_systemInfo.get();
}

void SetSystemInfoForTesting(const SystemInfo* info)
{
    g_systemInfo.setForTesting(info);
}

}  // namespace ovp
