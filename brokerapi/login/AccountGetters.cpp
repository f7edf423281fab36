#include "brokerapi/login/AccountGetters.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "brokerapi/base/ApiErrors.h"
#include "brokerapi/base/SessionInfo.h"
#include "brokerapi/requests/LoginSession.h"

namespace vexa {
namespace {

int Fail(int code, const char* trace)
{
    ApiErrors::Trace(0, "%s", trace);
    Session().lastError = code;
    return 0;
}

// Copies a fixed-width field, trailing blanks removed, cut to outSize - 1, into the cleared buffer.
void CopyField(const char* field, std::size_t width, char* out, int outSize)
{
    std::memset(out, 0, std::size_t(outSize));
    std::size_t n = strnlen(field, width);
    while (n > 0 && (field[n - 1] == ' '))
        --n;
    n = std::min(n, std::size_t(outSize - 1));
    std::memcpy(out, field, n);
}

const AccountRecord* ByNumber(const char* account, bool firstElevenOnly)
{
    if (!account)
        return nullptr;
    for (const auto& a : Login().accounts) {
        const std::string number(a.number, 11);
        if (firstElevenOnly ? std::strncmp(number.c_str(), account, 11) == 0 : number == account)
            return &a;
    }
    return nullptr;
}

}  // namespace

int GetAccountListCount()
{
    return int(Login().accounts.size());
}

int GetAccountList(int index, char* out, int outSize)
{
    const auto& accounts = Login().accounts;
    if (accounts.empty())
        return Fail(-12, "계좌리스트가 없습니다.\n");
    if (index < 0 || std::size_t(index) >= accounts.size())
        return Fail(-12, "해당하는 인덱스의 계좌가 없습니다.\n");
    if (!out || outSize <= 11)
        return Fail(-20, "계좌번호 버퍼의 메모리가 충분하지 않습니다.\n");
    std::memset(out, 0, std::size_t(outSize));
    std::memcpy(out, accounts[std::size_t(index)].number, 11);
    return 1;
}

int GetAccountName(const char* account, char* out, int outSize)
{
    if (!out || outSize <= 40)
        return Fail(-20, "계좌명 버퍼의 메모리가 충분하지 않습니다.\n");
    const AccountRecord* a = ByNumber(account, false);
    if (!a)
        return 0;
    CopyField(a->name, sizeof a->name, out, outSize);
    return 1;
}

int GetAcctDetailName(const char* account, char* out, int outSize)
{
    if (!out || outSize <= 40)
        return Fail(-20, "계좌상품상세명 버퍼의 메모리가 충분하지 않습니다.\n");
    const AccountRecord* a = ByNumber(account, true);
    if (!a)
        return 0;
    CopyField(a->detailName, sizeof a->detailName, out, outSize);
    return 1;
}

int GetAcctNickname(const char* account, char* out, int outSize)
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
