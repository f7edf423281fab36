/*
 * Collects processor, memory, screen, system and network facts. The /proc, /sys and os-release
 * files are looked up below root_, so they can come from another directory tree, while CPUID,
 * sysinfo, uname, getifaddrs and the Qt screens describe the running machine whatever root_ is.
 * Queries cache nothing. What cannot be read is left empty or replaced by a fallback, except that
 * adapters() reports a failed listing as no value.
 */
#include "platform/sysinfo/LinuxSystemInfo.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>

#include <QGuiApplication>
#include <QScreen>
#include <QThread>

namespace ovp {
namespace {

constexpr std::string_view kFieldBlanks = " \t\r\n";

std::string TrimField(std::string_view s)
{
    std::size_t first = s.find_first_not_of(kFieldBlanks);
    // For a string of blanks only, substr(npos) below would throw.
    if (first == std::string_view::npos)
        return {};
    return std::string(s.substr(first, s.find_last_not_of(kFieldBlanks) - first + 1));
}

// The value of the first "key<blanks>: value" line of a /proc file.
std::string ProcField(const std::filesystem::path& file, std::string_view key)
{
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        std::size_t colon = line.find(':');
        // The whole key must match, so "model" does not stop at "model name". /proc/cpuinfo
        // repeats its fields for each processor, and the first match wins.
        if (colon != std::string::npos && TrimField(std::string_view(line).substr(0, colon)) == key)
            return TrimField(std::string_view(line).substr(colon + 1));
    }
    return {};
}

// os-release: KEY=value lines, values optionally quoted, with backslash escapes inside quotes.
std::map<std::string, std::string> ReadOsRelease(const std::filesystem::path& root)
{
    std::map<std::string, std::string> fields;
    std::ifstream in(root / "etc/os-release");
    // The copy in usr/lib is read only when the one in etc cannot be opened.
    if (!in)
        in.open(root / "usr/lib/os-release");
    std::string line;
    while (std::getline(in, line)) {
        std::string_view l = line;
        std::size_t eq = l.find('=');
        if (l.starts_with('#') || eq == std::string_view::npos)
            continue;
        std::string key = TrimField(l.substr(0, eq));
        std::string_view raw = l.substr(eq + 1);
        std::string value;
        if (!raw.empty() && (raw.front() == '"' || raw.front() == '\'')) {
            char quote = raw.front();
            // Stops at the closing quote and ignores the rest of the line. Inside double quotes a
            // backslash is dropped and the next character taken as it is, even a quote; inside
            // single quotes a backslash is ordinary text.
            for (std::size_t i = 1; i < raw.size() && raw[i] != quote; ++i) {
                if (raw[i] == '\\' && quote == '"' && i + 1 < raw.size())
                    ++i;
                value += raw[i];
            }
        } else {
            value = TrimField(raw);
        }
        // A key given twice keeps its last value.
        fields[key] = value;
    }
    return fields;
}

CpuId ReadCpuId()
{
    CpuId id;
#if defined(__i386__) || defined(__x86_64__)
    unsigned int a, b, c, d;
    if (!__get_cpuid(0, &a, &b, &c, &d))
        return id;
    id.available = true;
    char vendor[12];
    // Leaf 0 returns the vendor text in the order EBX, EDX, ECX, so d is copied before c.
    std::memcpy(vendor, &b, 4);
    std::memcpy(vendor + 4, &d, 4);
    std::memcpy(vendor + 8, &c, 4);
    id.vendor.assign(vendor, 12);
    // After leaf 0, a holds the highest basic leaf; leaf 1 then overwrites it with the signature.
    if (a >= 1 && __get_cpuid(1, &a, &b, &c, &d))
        id.signature = a;
    id.maxExtendedLeaf = __get_cpuid_max(0x80000000, nullptr);
    if (id.maxExtendedLeaf >= 0x80000004) {
        // Three leaves of four registers with four bytes each make 48 characters; any zero bytes
        // used as padding stay in the string.
        for (unsigned int leaf = 0x80000002; leaf <= 0x80000004; ++leaf) {
            __get_cpuid(leaf, &a, &b, &c, &d);
            for (unsigned int reg : {a, b, c, d})
                id.brandString.append(reinterpret_cast<const char*>(&reg), 4);
        }
    }
#endif
    return id;
}

}  // namespace

LinuxSystemInfo::LinuxSystemInfo(std::filesystem::path root) : root_(std::move(root)) {}

CpuInfo LinuxSystemInfo::cpu() const
{
    CpuInfo info;
    info.modelName = ProcField(root_ / "proc/cpuinfo", "model name");
    if (info.modelName.empty())  // some ARM kernels name the processor only this way
        info.modelName = ProcField(root_ / "proc/cpuinfo", "Processor");
    info.cpuid = ReadCpuId();
    return info;
}

std::uint64_t LinuxSystemInfo::totalMemoryBytes() const
{
    std::string total = ProcField(root_ / "proc/meminfo", "MemTotal");  // "16318480 kB"
    if (!total.empty()) {
        try {
            // stoull stops at the blank before the unit: "16318480 kB" gives 16318480 * 1024 =
            // 16710123520 bytes. Text that is not a number throws, and the sysinfo call below
            // takes over.
            return std::stoull(total) * 1024u;
        } catch (const std::exception&) {}
    }
    struct sysinfo si;
    if (::sysinfo(&si) == 0)
        return static_cast<std::uint64_t>(si.totalram) * si.mem_unit;
    return 0;
}

std::vector<MonitorRect> LinuxSystemInfo::monitors() const
{
    std::vector<MonitorRect> rects;
    // The screens are read on the GUI thread only; a call from another thread gets the fixed
    // rectangle below.
    if (qGuiApp && QThread::currentThread() == qGuiApp->thread()) {
        QList<QScreen*> screens = QGuiApplication::screens();
        // Qt lists the primary screen first on most platforms, but not by promise.
        std::stable_partition(screens.begin(), screens.end(),
                              [](QScreen* s) { return s == QGuiApplication::primaryScreen(); });
        for (QScreen* screen : screens) {
            QRect g = screen->geometry();
            // Right and bottom are exclusive: a screen 1920 wide at 0 ends at 1920, where
            // QRect::right() would give 1919.
            rects.push_back({g.left(), g.top(), g.left() + g.width(), g.top() + g.height()});
        }
    }
    if (rects.empty())
        rects.push_back({0, 0, 1920, 1080});
    return rects;
}

OsInfo LinuxSystemInfo::os() const
{
    OsInfo info;
    struct utsname u;
    if (::uname(&u) == 0) {
        info.kernelName = u.sysname;
        info.kernelRelease = u.release;
        info.machine = u.machine;
    }
    std::map<std::string, std::string> release = ReadOsRelease(root_);
    // operator[] yields an empty string for a missing key, so absent fields need no check.
    info.id = release["ID"];
    info.versionId = release["VERSION_ID"];
    info.prettyName = release["PRETTY_NAME"];
    if (info.prettyName.empty())
        info.prettyName = release["NAME"];
    if (info.prettyName.empty())
        info.prettyName = info.kernelName;
    return info;
}

bool LinuxSystemInfo::isWireless(const std::string& interfaceName) const
{
    // Interface names come from the kernel, but a name must never walk out of the folder.
    if (interfaceName.empty() || interfaceName.find('/') != std::string::npos || interfaceName == "." ||
        interfaceName == "..")
        return false;
    std::error_code ec;
    const std::filesystem::path dir = root_ / "sys/class/net" / interfaceName;
    // Either entry marks the interface as wireless. With ec, exists() returns false on an error
    // instead of throwing.
    return std::filesystem::exists(dir / "wireless", ec) || std::filesystem::exists(dir / "phy80211", ec);
}

// No value means the list could not be read; an empty vector means nothing but loopback was found.
std::optional<std::vector<NetworkAdapter>> LinuxSystemInfo::adapters() const
{
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return std::nullopt;
    std::vector<NetworkAdapter> result;
    // getifaddrs lists an interface once per address, so its entries are merged by name. The
    // returned reference holds only until the next push_back into result.
    auto entry = [&](const char* name) -> NetworkAdapter& {
        for (NetworkAdapter& a : result)
            if (a.name == name)
                return a;
        result.push_back({name, {}, {}, false});
        return result.back();
    };
    for (ifaddrs* ifa = list; ifa; ifa = ifa->ifa_next) {
        if (!ifa->ifa_name || (ifa->ifa_flags & IFF_LOOPBACK))
            continue;
        NetworkAdapter& adapter = entry(ifa->ifa_name);
        // An interface without an address still stays in the result.
        if (!ifa->ifa_addr)
            continue;
        if (ifa->ifa_addr->sa_family == AF_PACKET) {
            const auto* ll = reinterpret_cast<const sockaddr_ll*>(ifa->ifa_addr);
            // sll_addr is declared with 8 bytes, while sll_halen can be larger; the limit keeps
            // the copy inside the array.
            std::size_t len = std::min<std::size_t>(ll->sll_halen, sizeof ll->sll_addr);
            adapter.hardwareAddress.assign(ll->sll_addr, ll->sll_addr + len);
        } else if (ifa->ifa_addr->sa_family == AF_INET && adapter.ipv4.empty()) {
            char text[INET_ADDRSTRLEN] = {};
            const auto* in = reinterpret_cast<const sockaddr_in*>(ifa->ifa_addr);
            if (::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text))
                adapter.ipv4 = text;
        }
    }
    ::freeifaddrs(list);
    for (NetworkAdapter& a : result)
        a.wireless = isWireless(a.name);
    return result;
}

}  // namespace ovp
