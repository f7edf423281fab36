/*
 * Holds the process's single login session, wipes its passwords and builds blank-padded account
 * records.
 */
#include "brokerapi/requests/LoginSession.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <cstring>

namespace vexa {

LoginSession& Login()
{
    static LoginSession s;
    return s;
}

namespace {
void Wipe(std::string& s)
{
    // The bytes are overwritten before clear sets the size to 0 and the memory may be given back.
    // OPENSSL_cleanse is used because a compiler may drop a plain memset of memory no longer read.
    if (!s.empty())
        OPENSSL_cleanse(s.data(), s.size());
    s.clear();
    s.shrink_to_fit();
}
}  // namespace

void LoginSession::WipePassword()
{
    Wipe(password);
}

void LoginSession::WipePasswords()
{
    Wipe(password);
    Wipe(certPassword);
}

void SetLoginSessionForTesting(LoginSession values)
{
    Login() = std::move(values);
}

AccountRecord LoginSession::MakeAccount(std::string_view number, std::string_view productCode, std::string_view name)
{
    AccountRecord a;
    // Blanks go in first, so short values end padded; longer ones are cut at the field width.
    std::memset(&a, ' ', sizeof a);
    std::memcpy(a.number, number.data(), std::min(number.size(), sizeof a.number));
    std::memcpy(a.productCode, productCode.data(), std::min(productCode.size(), sizeof a.productCode));
    std::memcpy(a.name, name.data(), std::min(name.size(), sizeof a.name));
    return a;
}

}  // namespace vexa
