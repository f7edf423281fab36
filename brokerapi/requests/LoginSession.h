#pragma once
// What a login leaves behind for requests: the user ID, the values of the login reply that go
// into every kind header, the login flags and the account list. The login chain fills it; until
// it exists, tests fill it through SetLoginSessionForTesting (not exported). Manager's thread.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vexa {

#pragma pack(push, 1)
// One account of the login's account list: fixed-width text fields without terminator.
struct AccountRecord {
    char number[11];
    char name[40];
    char unused1[5];
    char productCode[3];
    char unused2[1];
    char detailName[40];
    char nickname[40];
};
#pragma pack(pop)
static_assert(sizeof(AccountRecord) == 140);

struct LoginSession {
    std::string userId;  // at most 8 characters
    // Both passwords, kept only while needed: the login password until the chain ends (a
    // redirect logs in again with it), the certificate password for order signing until logout,
    // disconnect or unload. Wiped, never traced or logged.
    std::string password;
    std::string certPassword;
    std::string sessionCode13;  // 13 characters of the login reply
    std::string sessionCode8;   // 8 characters of the login reply
    std::string sessionText20;  // `HNX_GetServerName`
    std::string sessionText15;
    std::string publicAddress;  // dotted, 15 characters at most
    std::string loginTimeText;  // YYYYMMDDhhmmss of the login information
    std::int64_t loginTick = 0;
    std::string sessionCode6;           // 6 characters of the login reply
    std::string publicAddress12;        // "%03d%03d%03d%03d"
    std::string adapterAddress;         // 12 hexadecimal digits
    std::array<std::string, 5> branch;  // branch values 1 to 5
    bool loginInProgress = false;
    bool loginSucceeded = false;
    bool quoteOnly = false;
    std::vector<AccountRecord> accounts;

    // An account with the given fields, blank-padded, for the login chain and tests.
    // Wipes the login password, or both passwords.
    void WipePassword();
    void WipePasswords();

    static AccountRecord MakeAccount(std::string_view number, std::string_view productCode, std::string_view name = {});
};

// The one instance of the process.
LoginSession& Login();
// Test seam: replaces the session values as a finished login would have left them.
void SetLoginSessionForTesting(LoginSession values);

}  // namespace vexa
