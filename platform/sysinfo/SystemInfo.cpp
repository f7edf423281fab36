#include "platform/sysinfo/SystemInfo.h"

#include "platform/services/CurrentService.h"
#include "platform/sysinfo/LinuxSystemInfo.h"

namespace ovp {
namespace {
const SystemInfo& Real()
{
    static const LinuxSystemInfo real;
    return real;
}
CurrentService<const SystemInfo> g_service(&Real);
}  // namespace

const SystemInfo& CurrentSystemInfo()
{
    return g_service.get();
}

void SetSystemInfoForTesting(const SystemInfo* info)
{
    g_service.setForTesting(info);
}

}  // namespace ovp
