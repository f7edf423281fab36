#include "engine/app/EngineArgs.h"

#include <charconv>

namespace ove {
namespace {

constexpr std::size_t kMaxHost = 253;  // the longest DNS name
constexpr std::size_t kMaxToken = 256;
// An older form of the token on the command line, where every local user can read it in
// /proc/PID/cmdline: such a token is never used, only skipped.
constexpr std::string_view kTokenFlag = "--ui-token=";

bool ReadNumber(std::string_view text, long long lo, long long hi, int& out)
{
    long long v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || v < lo || v > hi)
        return false;
    out = static_cast<int>(v);
    return true;
}

bool PrintableWord(std::string_view text, std::size_t maxLen)
{
    if (text.empty() || text.size() > maxLen)
        return false;
    for (unsigned char c : text)
        if (c <= 0x20 || c == 0x7f)
            return false;
    return true;
}

}  // namespace

std::optional<EngineArgs> ParseEngineArgs(const std::vector<std::string>& args, const char* envToken)
{
    std::vector<std::string_view> positional;
    EngineArgs out;
    for (const auto& a : args) {
        std::string_view v(a);
        if (v.substr(0, kTokenFlag.size()) == kTokenFlag) {
            out.tokenOnCommandLine = true;
            continue;
        }
        if (!v.empty())
            positional.push_back(v);
    }
    if (positional.size() < 3)
        return std::nullopt;
    if (!PrintableWord(positional[0], kMaxHost))
        return std::nullopt;
    out.host = std::string(positional[0]);
    if (!ReadNumber(positional[1], 1, 65535, out.port))
        return std::nullopt;
    if (!ReadNumber(positional[2], 0, 2147483647, out.memberSeq))
        return std::nullopt;
    out.restart = positional.size() > 3 && positional[3] == "1";
    if (envToken)
        out.uiToken = envToken;
    if (!out.uiToken.empty() && !PrintableWord(out.uiToken, kMaxToken))
        out.uiToken.clear();  // an unusable token trusts nobody rather than everybody
    return out;
}

}  // namespace ove
