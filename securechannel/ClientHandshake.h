// The client side of the three handshake round trips on one context: each builder writes the
// next message, each reply reader checks the server's answer and moves the state on. A failing
// step leaves the context as it was (a failing hello leaves state 10), so no session message can
// be built for a server that did not prove its identity. One thread at a time per context.
#pragma once

#include "securechannel/CyphaneCtx.h"

namespace cyphane {

class ClientHandshake {
public:
    static constexpr int kMaxReply = 16384;
    static constexpr int kMaxField = 16384;

    static int Hello(CyphaneCtx& ctx, char* out, int outSize, int* outLen);
    static int HelloRe(CyphaneCtx& ctx, const char* in, int inLen);
    static int Id(CyphaneCtx& ctx, char* out, int outSize, int* outLen, const char* id, int idLen);
    static int IdRe(CyphaneCtx& ctx, const char* in, int inLen);
    static int Pwd(CyphaneCtx& ctx, char* out, int outSize, int* outLen, const char* pwd, int pwdLen, int suite);
    static int PwdRe(CyphaneCtx& ctx, const char* in, int inLen);
};

}  // namespace cyphane
