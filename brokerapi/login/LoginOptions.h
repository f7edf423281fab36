#pragma once
// What a login was asked for (HNX_Login), kept by the manager for the relogin after a redirect.
namespace vexa {

struct LoginOptions {
    int serverType = 0;  // 0 real, 1 demo, 2 third kind, 8/9 quote-only
    bool quoteOnly = false;
    bool showCertDialogs = false;
};

}  // namespace vexa
