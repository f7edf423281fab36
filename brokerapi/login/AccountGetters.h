#pragma once
// The account getters of the exports over the login's account list: each clears the caller's
// buffer over the size it gives and copies a field, trailing blanks removed and cut to fit, or
// fails with the last error -12 (no such account) or -20 (buffer too small). Manager's thread.
namespace vexa {

int GetAccountListCount();
// The 11-character account number of `index`; 1, or 0 on failure.
int GetAccountList(int index, char* out, int outSize);
// Name, product detail name and nickname of an account number; 1, or 0 on failure.
int GetAccountName(const char* account, char* out, int outSize);
int GetAcctDetailName(const char* account, char* out, int outSize);
int GetAcctNickname(const char* account, char* out, int outSize);

}  // namespace vexa
