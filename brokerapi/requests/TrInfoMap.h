#pragma once
// The TR information map: per TR code, its header kind, account position, encryption, signing and
// rate limits, parsed from the file the server sends at login. Some TRs carry credentials, the
// account password or an order: for those, encryption is a built-in floor that the file can add
// to but never take away. Filled by the login chain, read by the request core; manager's thread.
#include <map>
#include <string>
#include <string_view>

namespace vexa {

struct TrInfoRecord {
    std::string code;  // at most 20 characters
    char kind = ' ';   // 'A' to 'E'; any other value: no kind header
    std::string name;  // at most 21 characters
    int accountOffset = -1;
    int encrypt = 0;
    int sign = 0;
    int perPeriod = -1;
    int marketKind = 0;
    int baseSeconds = 0;
    int tenMinuteLimit = 0;
};

class TrInfoMap {
public:
    // Replaces the map with the file's lines (CP949 text, line feeds, ten comma-separated fields),
    // then adds the file request's own record when missing and, with `noSigning`, clears every
    // sign flag.
    void Load(std::string_view fileText, bool noSigning);
    void Clear() { records_.clear(); }
    void Put(TrInfoRecord record) { records_[record.code] = std::move(record); }
    TrInfoRecord* Find(std::string_view code);
    const TrInfoRecord* Find(std::string_view code) const;
    std::size_t size() const { return records_.size(); }

    // True for the TRs that may never travel in clear: login, certificate login, session force
    // close and orders. The request core turns encryption on for them whatever it was told.
    static bool MustEncrypt(std::string_view code);
    // True for the order TRs: they are signed whatever the file says, unless the user's id
    // information says the user does not sign.
    static bool MustSign(std::string_view code);

private:
    std::map<std::string, TrInfoRecord, std::less<>> records_;
};

}  // namespace vexa
