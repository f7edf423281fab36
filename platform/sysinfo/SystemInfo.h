#pragma once
// What the system reports about the computer it runs on: processor, memory, monitors, operating
// system and network adapters (the broker's usage report and adapter address read these). Callers
// go through CurrentSystemInfo(); tests install a FakeSystemInfo. The answers are read anew on
// each call; monitors() reads Qt's screens and belongs on the GUI thread, the rest on any thread.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ovp {

// The processor's own identification through CPUID (x86 only; `available` false elsewhere).
struct CpuId {
    bool available = false;
    std::string vendor;                 // leaf 0: EBX, EDX, ECX, e.g. "GenuineIntel"
    std::uint32_t signature = 0;        // leaf 1 EAX: stepping, model, family, type, extended model/family
    std::uint32_t maxExtendedLeaf = 0;  // leaf 0x80000000 EAX
    std::string brandString;            // leaves 0x80000002-4, 48 bytes as given (blanks and NULs kept)
};

struct CpuInfo {
    std::string modelName;  // the processor's name as the system shows it ("model name"), trimmed
    CpuId cpuid;
};

struct MonitorRect {
    int left = 0;
    int top = 0;
    int right = 0;  // exclusive, as Windows rectangles
    int bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool operator==(const MonitorRect&) const = default;
};

struct OsInfo {
    std::string prettyName;     // "Debian GNU/Linux 12 (bookworm)"; the kernel name when unknown
    std::string id;             // "debian"
    std::string versionId;      // "12"
    std::string kernelName;     // "Linux"
    std::string kernelRelease;  // "6.1.0-18-amd64"
    std::string machine;        // "x86_64"
};

struct NetworkAdapter {
    std::string name;                           // "eth0", "wlp2s0"
    std::vector<std::uint8_t> hardwareAddress;  // 6 bytes for Ethernet and Wi-Fi; empty when none
    std::string ipv4;                           // the first IPv4 address, dotted; empty when none
    bool wireless = false;
};

class SystemInfo {
public:
    virtual ~SystemInfo() = default;
    virtual CpuInfo cpu() const = 0;
    // Total physical memory in bytes; 0 when unknown.
    virtual std::uint64_t totalMemoryBytes() const = 0;
    // Every monitor's full rectangle, primary first; never empty.
    virtual std::vector<MonitorRect> monitors() const = 0;
    virtual OsInfo os() const = 0;
    // Adapters other than loopback in the system's order; nothing when the table cannot be read.
    virtual std::optional<std::vector<NetworkAdapter>> adapters() const = 0;
};

// The information in force: the real computer's unless a test installed another.
const SystemInfo& CurrentSystemInfo();
// Installs a provider for the whole process (tests only); nullptr restores the real one.
void SetSystemInfoForTesting(const SystemInfo* info);

}  // namespace ovp
