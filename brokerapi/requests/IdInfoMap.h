#pragma once
// The id information map: per user ID, the no-signing flag, session and daily-login maximums, the
// barred code and the rate-limit exemption, parsed from the file the server sends at login.
// Filled by the login chain, read by the request core; manager's thread.
#include <map>
#include <string>
#include <string_view>

namespace vexa {

struct IdInfoRecord {
    std::string userId;  // at most 23 characters
    int noSigning = 0;
    int maxSessions = 3;
    int maxLoginsPerDay = 100;
    int barredCode = 0;
    int rateLimitExempt = 0;
};

class IdInfoMap {
public:
    // Replaces the map with the file's lines; '#' lines and empty lines are skipped.
    void Load(std::string_view fileText);
    void Clear() { records_.clear(); }
    void Put(IdInfoRecord record) { records_[record.userId] = std::move(record); }
    const IdInfoRecord* Find(std::string_view userId) const;

private:
    std::map<std::string, IdInfoRecord, std::less<>> records_;
};

}  // namespace vexa
