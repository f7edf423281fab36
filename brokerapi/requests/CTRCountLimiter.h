#pragma once
// Request-rate limits per TR code: how many sends a base period allows, and how many ten minutes
// allow. Send times are 64-bit monotonic milliseconds from the platform clock (a test installs a
// ManualClock); a time never set counts as old, whatever the clock reads. Used on the manager's
// thread only; no lock.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vexa {

class CTRCountLimiter {
public:
    enum Result { kAllowed = 0, kTooFast = 1, kTenMinuteLimit = 2 };

    // Counts the send when allowed.
    int Check(std::string_view trCode, int perPeriod, int baseSeconds, int tenMinuteLimit);
    // Sends counted in the TR's current ten-minute window; -1 when the TR was never sent.
    int TenMinuteCount(std::string_view trCode) const;
    // All sends of the TR; 0 when never sent (read by the usage report).
    int Total(std::string_view trCode) const;
    // Every counted TR code with its total, in code order (the usage report's entries).
    std::vector<std::pair<std::string, int>> Totals() const;

private:
    static constexpr int kRing = 100;
    static constexpr std::int64_t kUnset = INT64_MIN;
    struct TrCountRecord {
        std::array<std::int64_t, kRing> sendTimes;
        int position = 0;
        int tenMinuteCount = 1;
        std::int64_t windowStart = 0;
        int total = 0;
    };
    std::map<std::string, TrCountRecord, std::less<>> records_;
};

}  // namespace vexa
