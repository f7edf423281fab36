/*
 * Parses the id information text into records keyed by user ID and looks them up; each Load starts
 * from an empty map.
 */
#include "brokerapi/requests/IdInfoMap.h"

#include "brokerapi/requests/InfoFileFields.h"
#include "platform/text/Lines.h"

namespace vexa {

void IdInfoMap::Load(std::string_view fileText)
{
    records_.clear();
    for (std::string_view line : ovp::SplitLines(fileText)) {
        if (line.empty() || line.front() == '#')
            continue;
        const auto f = InfoFileFields::Split(line);
        if (f.size() < 6 || f[0].empty())
            continue;
        IdInfoRecord r;
        // The cut ID is also the key, so Find with more than 23 characters finds nothing.
        r.userId.assign(f[0].substr(0, 23));
        r.noSigning = InfoFileFields::Number(f[1]);
        r.maxSessions = InfoFileFields::Number(f[2]);
        // Number gives 0 for an empty or invalid field too, so a maximum of 0 cannot be set from
        // the file.
        if (r.maxSessions == 0)
            r.maxSessions = 3;
        r.maxLoginsPerDay = InfoFileFields::Number(f[3]);
        if (r.maxLoginsPerDay == 0)
            r.maxLoginsPerDay = 100;
        r.barredCode = InfoFileFields::Number(f[4]);
        r.rateLimitExempt = InfoFileFields::Number(f[5]);
        // A later line for the same ID replaces the earlier one.
        records_[r.userId] = std::move(r);
    }
}

const IdInfoRecord* IdInfoMap::Find(std::string_view userId) const
{
    auto it = records_.find(userId);
    return it == records_.end() ? nullptr : &it->second;
}

}  // namespace vexa
