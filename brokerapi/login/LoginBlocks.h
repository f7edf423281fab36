#pragma once
// The request blocks the login chain sends for itself and the readers of the replies it gets.
// Blocks are blank-filled, texts left-aligned and cut to their fields. Every reader is bounded by
// the reply's length: a field beyond the data reads as blanks (or is absent), and every count
// from the server is capped by the records the data holds and by 1,000. Pure; any thread.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "brokerapi/base/SessionCloseList.h"
#include "brokerapi/requests/LoginSession.h"

namespace vexa::login {

inline constexpr std::size_t kMaxCount = 1000;

// Blank-filled field writer.
void Put(std::string& block, std::size_t at, std::string_view text, std::size_t width);
// `width` bytes of `data` from `at`, blanks where the data ends.
std::string Field(std::string_view data, std::size_t at, std::size_t width);
// A field with trailing blanks and zero bytes removed.
std::string Trimmed(std::string_view data, std::size_t at, std::size_t width);
// A decimal number at `at` (leading blanks, digits up to the first other byte), 0 when none.
long Number(std::string_view data, std::size_t at, std::size_t width);

std::size_t BoundedCount(long count, std::size_t dataSize, std::size_t first, std::size_t size);

std::string SessionCountBlock(std::string_view userId, char media);
std::string RedirectBlock(std::string_view userId, char media, std::string_view localAddress);
std::string RealLoginBlock(std::string_view userId, std::string_view password, char quoteFlag, char media,
                           std::string_view localAddress);
std::string DemoLoginBlock(std::string_view userId, std::string_view password);
std::string Type2LoginBlock(std::string_view mediaCode, std::string_view userId, std::string_view password,
                            std::string_view address, std::string_view code);
std::string NoticeBlock(bool version);
std::string ForceCloseBlock(std::string_view userId, const SessionEntry& entry);
std::string CloseConfirmBlock(const SessionEntry& entry);
// '1' no certificate, '2' wrong certificate password, '3' signed (with the signature).
std::string CertLoginBlock(char letter, std::string_view userId, std::string_view sessionCode, std::string_view dn,
                           std::string_view serial, std::string_view signature);
std::string AccountListBlock(std::string_view userId, char media, bool freeCapture);
std::string LoginInfoBlock(std::string_view userId, char quoteFlag, char media, std::string_view sessionCode6,
                           std::string_view publicAddress, std::string_view localAddress,
                           std::string_view sessionText15);
// Session packet 'O' and the user's 'G' registration text (11 bytes).
std::string SessionPacket(std::string_view userId, std::string_view loginTime, std::string_view sessionCode6);
std::string UserRegistration(std::string_view sessionCode6, std::string_view userId);

struct LoginReply {
    char letter = '\0';
    std::string message;  // bytes 1 to 80, trailing blanks removed
    char freeMember = ' ';
    std::string code13, code6, dn, serial, text20, text15, publicAddress, code8;
    int wrongPasswordCount = 0;
    bool IsFreeMember() const { return freeMember == '1' || freeMember == 'Y'; }
};
LoginReply ReadLoginReply(std::string_view data);

struct Type2Reply {
    char letter = '\0';
    std::string message;
    std::string branch[5];
};
Type2Reply ReadType2Reply(std::string_view data);

struct SessionCountReply {
    long loginsToday = 0;
    long openSessions = 0;
    std::vector<SessionEntry> sessions;  // bounded by the data and 1,000
};
SessionCountReply ReadSessionCount(std::string_view data);

struct RedirectReply {
    bool redirect = false;
    std::string code, server;
};
RedirectReply ReadRedirect(std::string_view data);

// Notice and version replies: nothing for a reply under 40 bytes; texts only from 1,136 bytes.
struct NoticeReply {
    bool ignored = true;
    bool hasTexts = false;
    std::string first, second, third;
};
NoticeReply ReadNotice(std::string_view data);

struct CertLoginReply {
    char letter = '\0';
    int wrongPasswordCount = 0;
    char second = '\0';
    std::string message;
};
CertLoginReply ReadCertLoginReply(std::string_view data);

struct AccountListReply {
    bool tooShort = true;                 // 5 bytes or fewer
    char result = '\0';                   // byte 29
    long count = 0;                       // as the server wrote it
    std::vector<AccountRecord> accounts;  // bounded by the data and 1,000
};
AccountListReply ReadAccountList(std::string_view data);
// Product group "055"/"999" sets the overseas-futures flag, "056" the FX flag.
void AccountFlags(const std::vector<AccountRecord>& accounts, int& overseasFutures, int& fx);

// The version check: both texts comma-separated numbers. -1 when either is empty or their comma
// counts differ; else the outdated level, 0 when the library is up to date, 1 to 4 the first part
// where the library's number is lower.
int OutdatedLevel(std::string_view libraryVersion, std::string_view requiredVersion);

}  // namespace vexa::login
