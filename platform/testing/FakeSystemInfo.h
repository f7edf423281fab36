#pragma once
// System information for tests: answers whatever the test put in its fields. Set the fields
// before handing it out; read from any thread afterwards.
#include "platform/sysinfo/SystemInfo.h"

namespace ovp {

class FakeSystemInfo final : public SystemInfo {
public:
    CpuInfo cpuInfo;
    std::uint64_t memoryBytes = 8ull << 30;
    std::vector<MonitorRect> monitorRects{{0, 0, 1920, 1080}};
    OsInfo osInfo{"Debian GNU/Linux 12 (bookworm)", "debian", "12", "Linux", "6.1.0", "x86_64"};
    std::optional<std::vector<NetworkAdapter>> adapterTable = std::vector<NetworkAdapter>{};

    CpuInfo cpu() const override { return cpuInfo; }
    std::uint64_t totalMemoryBytes() const override { return memoryBytes; }
    std::vector<MonitorRect> monitors() const override { return monitorRects; }
    OsInfo os() const override { return osInfo; }
    std::optional<std::vector<NetworkAdapter>> adapters() const override { return adapterTable; }
};

}  // namespace ovp
