// Login-chain replies from a hostile server: the first byte picks the reader, the rest is the
// reply data. Every reader must stay inside the data (ASan watches) and keep its counts within
// the records present and 1,000.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "brokerapi/login/LoginBlocks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    namespace login = vexa::login;
    const std::string_view reply(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 8) {
    case 0:
        login::ReadLoginReply(reply);
        break;
    case 1:
        login::ReadType2Reply(reply);
        break;
    case 2: {
        const auto r = login::ReadSessionCount(reply);
        if (r.sessions.size() > login::kMaxCount || (!r.sessions.empty() && 65 + r.sessions.size() * 35 > reply.size()))
            __builtin_trap();
        break;
    }
    case 3:
        login::ReadRedirect(reply);
        break;
    case 4:
        login::ReadNotice(reply);
        break;
    case 5:
        login::ReadCertLoginReply(reply);
        break;
    case 6: {
        const auto r = login::ReadAccountList(reply);
        if (r.accounts.size() > login::kMaxCount ||
            (!r.accounts.empty() && 153 + r.accounts.size() * 203 > reply.size()))
            __builtin_trap();
        int futures = 0, fx = 0;
        login::AccountFlags(r.accounts, futures, fx);
        break;
    }
    default: {
        const std::size_t half = reply.size() / 2;
        login::OutdatedLevel(reply.substr(0, half), reply.substr(half));
        break;
    }
    }
    return 0;
}
