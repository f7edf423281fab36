#pragma once
// The machine's time zone for the length of a scope (TZ set and read anew, the old one put back
// after), so that a rule about Korea's hours is tried on machines of other zones. Not thread
// safe: set it while no other thread of the test reads the local time.
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace ovp::test {

// Zones a rule about Korea's hours must not depend on, as POSIX TZ texts (no zone database
// needed): the test's own (empty: TZ as it was), UTC, Bangkok (UTC+7) and New York (with its
// daylight-saving time).
inline constexpr const char* kMachineZones[] = {"", "UTC0", "ICT-7", "EST5EDT,M3.2.0,M11.1.0"};

class MachineZone {
public:
    // An empty zone leaves TZ as it is.
    explicit MachineZone(const char* zone)
    {
        if (const char* old = std::getenv("TZ"))
            saved_ = old;
        if (zone && *zone) {
            ::setenv("TZ", zone, 1);
            ::tzset();
        }
    }
    ~MachineZone()
    {
        if (saved_)
            ::setenv("TZ", saved_->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    MachineZone(const MachineZone&) = delete;
    MachineZone& operator=(const MachineZone&) = delete;

private:
    std::optional<std::string> saved_;
};

}  // namespace ovp::test
