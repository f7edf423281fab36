/*
 * Decides per TR code whether a send may go out now, and counts it if so. Check keeps a ring of
 * send times for the base period and a counter for the ten-minute window. The other methods only
 * read its records, so refused sends never show there.
 */
#include "brokerapi/requests/CTRCountLimiter.h"

#include <algorithm>

#include "platform/clock/Clock.h"

namespace vexa {

int CTRCountLimiter::Check(std::string_view trCode, int perPeriod, int baseSeconds, int tenMinuteLimit)
{
    if (perPeriod > kRing)
        return kTooFast;
    const std::int64_t t = ovp::TickMs();
    auto it = records_.find(trCode);
    if (it == records_.end()) {
        TrCountRecord r;
        r.sendTimes.fill(kUnset);
        r.sendTimes[0] = t;
        r.windowStart = t;
        r.total = 1;
        records_.emplace(std::string(trCode), r);
        return kAllowed;
    }
    TrCountRecord& r = it->second;
    const int previous = r.position;
    r.position = (r.position + 1) % kRing;
    // A refusal must undo the advance, or the next check would not start at the latest counted
    // send.
    auto stepBack = [&] { r.position = (r.position + kRing - 1) % kRing; };

    const std::int64_t period = std::int64_t(std::max(baseSeconds, 1)) * 1000;
    bool allowed = false;
    for (int i = 0, p = previous; i < perPeriod; ++i, p = (p + kRing - 1) % kRing) {
        const std::int64_t sent = r.sendTimes[std::size_t(p)];
        // One old or unset time among the last perPeriod sends proves there is room. With 2 per
        // second and sends at 0 and 400 ms, 900 is refused and 1001 passes. Testing kUnset first
        // avoids an overflowing subtraction.
        if (sent == kUnset || t - sent > period) {
            allowed = true;
            break;
        }
    }
    if (!allowed) {
        stepBack();
        return kTooFast;
    }
    if (tenMinuteLimit > 0) {
        // The window is fixed, not sliding: a send ten minutes or more after its start opens a new
        // one.
        if (t - r.windowStart >= 600000) {
            r.tenMinuteCount = 1;
            r.windowStart = t;
        } else if (r.tenMinuteCount < tenMinuteLimit) {
            ++r.tenMinuteCount;
        } else {
            stepBack();
            return kTenMinuteLimit;
        }
    }
    r.sendTimes[std::size_t(r.position)] = t;
    ++r.total;
    return kAllowed;
}

int CTRCountLimiter::TenMinuteCount(std::string_view trCode) const
{
    auto it = records_.find(trCode);
    return it == records_.end() ? -1 : it->second.tenMinuteCount;
}

int CTRCountLimiter::Total(std::string_view trCode) const
{
    auto it = records_.find(trCode);
    return it == records_.end() ? 0 : it->second.total;
}

std::vector<std::pair<std::string, int>> CTRCountLimiter::Totals() const
{
    std::vector<std::pair<std::string, int>> out;
    out.reserve(records_.size());
    for (const auto& [code, r] : records_)
        out.emplace_back(code, r.total);
    return out;
}

}  // namespace vexa
