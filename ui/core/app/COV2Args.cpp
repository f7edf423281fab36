/*
 * Checks the first three tokens before converting any, so a refused command line yields nothing
 * rather than a partly filled result.
 */
#include "ui/core/app/COV2Args.h"

#include <algorithm>

#include "common/numbers/DecimalParse.h"

namespace ovui {
namespace {
constexpr std::size_t kMaxHost = 253;

bool UsableHost(const std::string& host)
{
    // Taking each byte as unsigned keeps those from 0x80 up from comparing below the space where
    // char is signed.
    return !host.empty() && host.size() <= kMaxHost &&
           std::none_of(host.begin(), host.end(), [](unsigned char c) { return c <= ' ' || c == 0x7f; });
}
}  // namespace

std::optional<COV2Args> ParseCommandLine(const std::vector<std::string>& args)
{
    if (args.size() < 3 || !UsableHost(args[0]) || args[1].empty() || args[2].empty())
        return std::nullopt;
    COV2Args out;
    out.relayHost = args[0];
    out.relayPort = ov::ParseDecimalInt32(args[1]);
    out.memberSeq = ov::ParseDecimalInt32(args[2]);
    return out;
}

}  // namespace ovui
