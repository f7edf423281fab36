/*
 * Runs the client side of a login handshake over a CY library context, then encrypts and decrypts
 * blocks with that same context. Renew must come first, then Hello, HelloReply, IdReply and
 * PasswordReply in that order, each reply step taking in the server's answer and the first two
 * also producing the next message to send. Only the last step sets established_, which encrypt and
 * decrypt require. One mutex guards the context and the flag, so calls from different threads take
 * turns.
 */
#include "brokerapi/connection/CSecureChannel.h"

#include <cstring>

#include "securechannel/CyphaneS.h"

namespace vexa {
namespace {

// Cipher suite 5 (SEED-CBC with the digest inside) is the only one the broker uses.
constexpr int kSuite = 5;

// The ID and the password travel as 8-byte fields, blank-padded.
std::string Field8(std::string_view v)
{
    // Longer values are cut, shorter ones padded: "abc" becomes "abc" plus five blanks, so callers
    // can pass a fixed length of 8.
    std::string f(v.substr(0, 8));
    f.resize(8, ' ');
    return f;
}

}  // namespace

CSecureChannel::~CSecureChannel()
{
    Free();
}

bool CSecureChannel::Renew()
{
    std::lock_guard lock(mu_);
    CY_Free_Cyphane_Ctx(ctx_);
    // A new context has no session yet, so encrypt and decrypt refuse until the handshake has run
    // again. If creation fails, ctx_ is null and each handshake step returns false.
    established_ = false;
    ctx_ = CY_New_Cyphane_Ctx();
    return ctx_ != nullptr;
}

void CSecureChannel::Free()
{
    std::lock_guard lock(mu_);
    CY_Free_Cyphane_Ctx(ctx_);
    ctx_ = nullptr;
    established_ = false;
}

bool CSecureChannel::Hello(Bytes& out)
{
    std::lock_guard lock(mu_);
    out.assign(5120, 0);
    int len = 0;
    if (!ctx_ || CYSP_Client_Hello(ctx_, reinterpret_cast<char*>(out.data()), int(out.size()), &len) != CY_OK)
        return false;
    // Trims the buffer to the length written. On failure it keeps its 5120 bytes, so the result
    // must be checked before sending.
    out.resize(std::size_t(len));
    return true;
}

bool CSecureChannel::HelloReply(ByteView in, std::string_view userId, Bytes& idOut)
{
    std::lock_guard lock(mu_);
    if (!ctx_ || CYSP_Client_Hello_Re(ctx_, reinterpret_cast<const char*>(in.data()), int(in.size())) != CY_OK)
        return false;
    const std::string id = Field8(userId);
    idOut.assign(5120, 0);
    int len = 0;
    if (CYSP_Client_ID(ctx_, reinterpret_cast<char*>(idOut.data()), int(idOut.size()), &len, id.data(), 8) != CY_OK)
        return false;
    idOut.resize(std::size_t(len));
    return true;
}

bool CSecureChannel::IdReply(ByteView in, std::string_view password, Bytes& pwdOut)
{
    std::lock_guard lock(mu_);
    // Only negative codes fail here, whereas the other steps accept CY_OK alone.
    if (!ctx_ || CYSP_Client_ID_Re(ctx_, reinterpret_cast<const char*>(in.data()), int(in.size())) < 0)
        return false;
    std::string pwd = Field8(password);
    pwdOut.assign(5120, 0);
    int len = 0;
    const int rc =
        CYSP_Client_PWD(ctx_, reinterpret_cast<char*>(pwdOut.data()), int(pwdOut.size()), &len, pwd.data(), 8, kSuite);
    std::memset(pwd.data(), 0, pwd.size());
    if (rc != CY_OK)
        return false;
    pwdOut.resize(std::size_t(len));
    return true;
}

bool CSecureChannel::PasswordReply(ByteView in)
{
    std::lock_guard lock(mu_);
    if (!ctx_ || CYSP_Client_PWD_Re(ctx_, reinterpret_cast<const char*>(in.data()), int(in.size())) != CY_OK)
        return false;
    established_ = true;
    return true;
}

bool CSecureChannel::established() const
{
    std::lock_guard lock(mu_);
    return established_;
}

bool CSecureChannel::encrypt(ByteView plain, Bytes& out, std::size_t maxOut)
{
    std::lock_guard lock(mu_);
    if (!established_)
        return false;
    out.assign(maxOut, 0);
    int len = 0;
    if (CY_Block_Encrypt(ctx_, out.data(), int(out.size()), &len, plain.data(), int(plain.size())) != CY_OK)
        return false;
    out.resize(std::size_t(len));
    return true;
}

bool CSecureChannel::decrypt(ByteView encrypted, Bytes& out)
{
    std::lock_guard lock(mu_);
    if (!established_)
        return false;
    // Leaves 16 bytes of headroom: 32 encrypted bytes get a 48-byte buffer.
    out.assign(encrypted.size() + 16, 0);
    int len = 0;
    if (CY_Block_Decrypt(ctx_, out.data(), int(out.size()), &len, encrypted.data(), int(encrypted.size())) != CY_OK)
        return false;
    out.resize(std::size_t(len));
    return true;
}

}  // namespace vexa
