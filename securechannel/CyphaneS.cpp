// The ten exports (and the trust-anchor setting) as the broker library calls them: check the
// handle, then hand over to the handshake or the block cipher. Nothing escapes as an exception.
#include "securechannel/CyphaneS.h"

#include "securechannel/BlockCipher.h"
#include "securechannel/ClientHandshake.h"
#include "securechannel/CryptoProvider.h"
#include "securechannel/CyphaneCtx.h"
#include "securechannel/TrustAnchor.h"

#include <new>

using cyphane::BlockCipher;
using cyphane::ClientHandshake;
using cyphane::CryptoProvider;
using cyphane::SessionKeyRecord;
using cyphane::TrustAnchor;

namespace {

// Exactly 1,048,576 bytes still pass; one more gives CY_E_RANGE.
constexpr int kMaxAnchorText = 1 << 20;

// fn receives a reference, so it can rely on a non-null context that carries the magic. Running
// out of memory inside fn comes back as CY_E_RANGE, the same code as a bad length, so a C caller
// sees a return value and not a throw.
template <class Fn>
int Guarded(CyphaneCtx* ctx, Fn&& fn)
{
    if (!CyphaneCtx::IsContext(ctx))
        return CY_E_NOT_A_CONTEXT;
    try {
        return fn(*ctx);
    } catch (const std::bad_alloc&) {
        return CY_E_RANGE;
    }
}

// Adds two gates to Guarded, in this order: no key yields CY_E_NO_SESSION_KEY, and a key in a
// context that is not yet established yields CY_E_STATE. fn is handed the key record alone, not
// the context.
template <class Fn>
int BlockCall(CyphaneCtx* ctx, Fn&& fn)
{
    return Guarded(ctx, [&](CyphaneCtx& c) -> int {
        if (!c.sessionKey)
            return CY_E_NO_SESSION_KEY;
        if (c.state != CY_STATE_ESTABLISHED)
            return CY_E_STATE;
        return fn(*c.sessionKey);
    });
}

}  // namespace

extern "C" {

CyphaneCtx* CY_New_Cyphane_Ctx(void)
{
    // Asking for the provider first makes missing ciphers show up here as a null handle, before a
    // handshake can begin.
    if (!CryptoProvider::Instance())
        return nullptr;
    return new (std::nothrow) CyphaneCtx();
}

void CY_Free_Cyphane_Ctx(CyphaneCtx* ctx)
{
    if (!CyphaneCtx::IsContext(ctx))
        return;
    // The destructor body clears the magic, then the key record and the password cleanse their own
    // bytes as the members go.
    delete ctx;
}

int CYSP_Client_Hello(CyphaneCtx* ctx, char* out, int outSize, int* outLen)
{
    return Guarded(ctx, [&](CyphaneCtx& c) { return ClientHandshake::Hello(c, out, outSize, outLen); });
}

int CYSP_Client_Hello_Re(CyphaneCtx* ctx, const char* in, int inLen)
{
    return Guarded(ctx, [&](CyphaneCtx& c) { return ClientHandshake::HelloRe(c, in, inLen); });
}

int CYSP_Client_ID(CyphaneCtx* ctx, char* out, int outSize, int* outLen, const char* id, int idLen)
{
    return Guarded(ctx, [&](CyphaneCtx& c) { return ClientHandshake::Id(c, out, outSize, outLen, id, idLen); });
}

int CYSP_Client_ID_Re(CyphaneCtx* ctx, const char* in, int inLen)
{
    return Guarded(ctx, [&](CyphaneCtx& c) { return ClientHandshake::IdRe(c, in, inLen); });
}

int CYSP_Client_PWD(CyphaneCtx* ctx, char* out, int outSize, int* outLen, const char* pwd, int pwdLen, int suite)
{
    return Guarded(ctx,
                   [&](CyphaneCtx& c) { return ClientHandshake::Pwd(c, out, outSize, outLen, pwd, pwdLen, suite); });
}

int CYSP_Client_PWD_Re(CyphaneCtx* ctx, const char* in, int inLen)
{
    return Guarded(ctx, [&](CyphaneCtx& c) { return ClientHandshake::PwdRe(c, in, inLen); });
}

int CY_Block_Encrypt(CyphaneCtx* ctx, unsigned char* out, int outSize, int* outLen, const unsigned char* in, int inLen)
{
    return BlockCall(
        ctx, [&](const SessionKeyRecord& key) { return BlockCipher::Encrypt(key, out, outSize, outLen, in, inLen); });
}

int CY_Block_Decrypt(CyphaneCtx* ctx, unsigned char* out, int outSize, int* outLen, const unsigned char* in, int inLen)
{
    return BlockCall(
        ctx, [&](const SessionKeyRecord& key) { return BlockCipher::Decrypt(key, out, outSize, outLen, in, inLen); });
}

int CY_Set_Trust_Anchor(const char* pem, int pemLen)
{
    // Must precede the cast below: -1 as a size_t would be an enormous length. Zero passes and
    // reaches TrustAnchor::Set.
    if (pemLen < 0 || pemLen > kMaxAnchorText)
        return CY_E_RANGE;
    // There is no context for Guarded to check, so this call turns bad_alloc into a code itself.
    try {
        TrustAnchor::Set(pem, static_cast<std::size_t>(pemLen));
    } catch (const std::bad_alloc&) {
        return CY_E_RANGE;
    }
    return CY_OK;
}

}  // extern "C"
