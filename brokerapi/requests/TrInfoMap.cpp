/*
 * Keeps the per-TR settings read from the information file and answers which codes must be
 * encrypted or signed. Load rebuilds the map, and Find gives access to a record in place.
 * MustEncrypt and MustSign use fixed lists instead, so neither the file nor the no-signing flag
 * changes their answer.
 */
#include "brokerapi/requests/TrInfoMap.h"

#include "brokerapi/requests/InfoFileFields.h"
#include "platform/text/Lines.h"

#include <span>

namespace vexa {

void TrInfoMap::Load(std::string_view fileText, bool noSigning)
{
    records_.clear();
    for (std::string_view line : ovp::SplitLines(fileText)) {
        if (InfoFileFields::Trim(line).empty())
            continue;
        const auto f = InfoFileFields::Split(line);
        if (f.size() < 10)
            continue;
        // The kind must be exactly one character, as only that one is stored.
        if (f[0].empty() || f[1].size() != 1)
            continue;
        TrInfoRecord r;
        r.code.assign(f[0].substr(0, 20));
        r.kind = f[1][0];
        r.name.assign(f[2].substr(0, 21));
        r.accountOffset = InfoFileFields::Number(f[3]);
        r.encrypt = InfoFileFields::Number(f[4]);
        r.sign = InfoFileFields::Number(f[5]);
        r.perPeriod = InfoFileFields::Number(f[6]);
        r.marketKind = InfoFileFields::Number(f[7]);
        r.baseSeconds = InfoFileFields::Number(f[8]);
        r.tenMinuteLimit = InfoFileFields::Number(f[9]);
        // When a code appears twice, the later line wins.
        records_[r.code] = std::move(r);
    }
    // Makes sure this code has a record even with an empty file: ten sends per second and no
    // ten-minute limit. A line in the file takes precedence.
    if (!Find("c0003")) {
        TrInfoRecord r;
        r.code = "c0003";
        r.kind = ' ';
        r.perPeriod = 10;
        r.marketKind = 9;
        r.baseSeconds = 1;
        records_[r.code] = r;
    }
    // Runs last so that it covers the added record too.
    if (noSigning)
        for (auto& [code, r] : records_)
            r.sign = 0;
}

// The pointer leads into the map, so changes stay, and it is valid only until the next Load.
TrInfoRecord* TrInfoMap::Find(std::string_view code)
{
    auto it = records_.find(code);
    return it == records_.end() ? nullptr : &it->second;
}

const TrInfoRecord* TrInfoMap::Find(std::string_view code) const
{
    auto it = records_.find(code);
    return it == records_.end() ? nullptr : &it->second;
}

namespace {
// The order TRs: account password inside, and signed by the user's certificate.
constexpr std::string_view kOrders[] = {
    "CSPAT00600", "CSPAT00601", "CSPAT00700", "CSPAT00800", "CSPAT03800", "CFOAT00100",
    "CFOAT00200", "CFOAT00300", "CFOAT71200", "CFOAT71300", "CFOAT71400", "CCEAT00100",
    "CCEAT00200", "CCEAT00300", "CEXAT11100", "CEXAT11200", "CEXAT11300",
};
// Login (real, demo, third server kind), certificate login, session force close.
constexpr std::string_view kCredentials[] = {"t0201", "t5201", "MBCZT00200", "t0202", "t0260"};

// Compares whole codes, so a prefix of a listed code does not match.
bool In(std::span<const std::string_view> list, std::string_view code)
{
    for (auto c : list)
        if (c == code)
            return true;
    return false;
}
}  // namespace

bool TrInfoMap::MustEncrypt(std::string_view code)
{
    // Orders are in both checks, so a code that must be signed must also be encrypted.
    return In(kCredentials, code) || In(kOrders, code);
}

bool TrInfoMap::MustSign(std::string_view code)
{
    return In(kOrders, code);
}

}  // namespace vexa
