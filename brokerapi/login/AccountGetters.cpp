/*
 * Answers account queries from the list the login left in the login session. The getters by number
 * check the caller's buffer first, then find the record through ByNumber and copy one text out
 * with CopyField. Failures that go through Fail leave their code in the session's lastError and
 * return 0.
 */
#include "brokerapi/login/AccountGetters.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "brokerapi/base/ApiErrors.h"
#include "brokerapi/base/SessionInfo.h"
#include "brokerapi/requests/LoginSession.h"

namespace vexa {
namespace {

// Copies a fixed-width field, trailing blanks removed, cut to outSize - 1, into the cleared buffer.
void CopyField(const char* field, std::size_t width, char* out, int outSize)
{
    // Clearing first supplies the terminator, since at most outSize - 1 bytes follow. outSize must
    // be at least 1, which the callers ensure by rejecting 40 or less.
    std::memset(out, 0, std::size_t(outSize));
    // strnlen is bounded by the width because a full field has no NUL.
    std::size_t n = strnlen(field, width);
    while (n > 0 && (field[n - 1] == ' '))
        --n;
    n = std::min(n, std::size_t(outSize - 1));
    std::memcpy(out, field, n);
}

}  // namespace

int AccountGetters::Fail(int code, const char* trace) const
{
    ApiErrors::Trace(0, "%s", trace);
    session_.lastError = code;
    return 0;
}

const AccountRecord* AccountGetters::ByNumber(const char* account, bool firstElevenOnly) const
{
    // With firstElevenOnly, an argument that carries more characters after the 11-character number
    // still matches; without it the whole argument must equal the number. A null account finds
    // nothing.
    if (!account)
        return nullptr;
    for (const auto& a : login_.accounts) {
        const std::string number(a.number, 11);
        if (firstElevenOnly ? std::strncmp(number.c_str(), account, 11) == 0 : number == account)
            return &a;
    }
    return nullptr;
}

int AccountGetters::GetAccountListCount() const
{
    return int(login_.accounts.size());
}

int AccountGetters::GetAccountList(int index, char* out, int outSize) const
{
    const auto& accounts = login_.accounts;
    if (accounts.empty())
        return Fail(-12, "계좌리스트가 없습니다.\n");
    if (index < 0 || std::size_t(index) >= accounts.size())
        return Fail(-12, "해당하는 인덱스의 계좌가 없습니다.\n");
    // 12 bytes is the least that holds 11 characters and the terminator left by the memset.
    if (!out || outSize <= 11)
        return Fail(-20, "계좌번호 버퍼의 메모리가 충분하지 않습니다.\n");
    std::memset(out, 0, std::size_t(outSize));
    std::memcpy(out, accounts[std::size_t(index)].number, 11);
    return 1;
}

int AccountGetters::GetAccountName(const char* account, char* out, int outSize) const
{
    if (!out || outSize <= 40)
        return Fail(-20, "계좌명 버퍼의 메모리가 충분하지 않습니다.\n");
    const AccountRecord* a = ByNumber(account, false);
    if (!a)
        return 0;
    CopyField(a->name, sizeof a->name, out, outSize);
    return 1;
}

int AccountGetters::GetAcctDetailName(const char* account, char* out, int outSize) const
{
    if (!out || outSize <= 40)
        return Fail(-20, "계좌상품상세명 버퍼의 메모리가 충분하지 않습니다.\n");
    const AccountRecord* a = ByNumber(account, true);
    if (!a)
        return 0;
    CopyField(a->detailName, sizeof a->detailName, out, outSize);
    return 1;
}

int AccountGetters::GetAcctNickname(const char* account, char* out, int outSize) const
{
    if (!out || outSize <= 40)
        return Fail(-20, "계좌별명 버퍼의 메모리가 충분하지 않습니다.\n");
    const AccountRecord* a = ByNumber(account, true);
    if (!a)
        return 0;
    CopyField(a->nickname, sizeof a->nickname, out, outSize);
    return 1;
}

}  // namespace vexa
