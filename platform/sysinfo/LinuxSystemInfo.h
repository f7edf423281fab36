#pragma once
// System information read from Linux: /proc/cpuinfo and CPUID, /proc/meminfo, Qt's screens,
// uname and os-release, getifaddrs and /sys/class/net. The files are read below a root folder
// ("/" in the product) so a test can hand it a prepared tree.
#include <filesystem>

#include "platform/sysinfo/SystemInfo.h"

namespace ovp {

class LinuxSystemInfo final : public SystemInfo {
public:
    explicit LinuxSystemInfo(std::filesystem::path root = "/");

    CpuInfo cpu() const override;
    std::uint64_t totalMemoryBytes() const override;
    // Without a Qt GUI application, or off its thread, one 1920 x 1080 monitor at the origin.
    std::vector<MonitorRect> monitors() const override;
    OsInfo os() const override;
    std::optional<std::vector<NetworkAdapter>> adapters() const override;

    // Whether the named interface is a wireless one (by its sysfs entries).
    bool isWireless(const std::string& interfaceName) const;

private:
    std::filesystem::path root_;
};

}  // namespace ovp
