#pragma once
// The account getters of the exports over the login's account list: each clears the caller's
// buffer over the size it gives and copies a field, trailing blanks removed and cut to fit, or
// fails with the last error -12 (no such account) or -20 (buffer too small), kept in the
// session's values. Manager's thread.
namespace vexa {

struct AccountRecord;
struct LoginSession;
struct SessionInfo;

class AccountGetters {
public:
    AccountGetters(const LoginSession& login, SessionInfo& session) : login_(login), session_(session) {}

    int GetAccountListCount() const;
    // The 11-character account number of `index`; 1, or 0 on failure.
    int GetAccountList(int index, char* out, int outSize) const;
    // Name, product detail name and nickname of an account number; 1, or 0 on failure.
    int GetAccountName(const char* account, char* out, int outSize) const;
    int GetAcctDetailName(const char* account, char* out, int outSize) const;
    int GetAcctNickname(const char* account, char* out, int outSize) const;

private:
    int Fail(int code, const char* trace) const;
    const AccountRecord* ByNumber(const char* account, bool firstElevenOnly) const;

    const LoginSession& login_;
    SessionInfo& session_;
};

}  // namespace vexa
