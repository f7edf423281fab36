// The session context behind the CyphaneCtx handle: one channel from its first handshake message
// to its end. It owns the SID, the user ID, the password, the session key and the server
// certificate; the password and key are wiped when it goes. The first 8 bytes are the magic that
// every export checks before it trusts a pointer.
#pragma once

#include "securechannel/SecretBytes.h"

#include <openssl/x509.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace cyphane {

struct SessionKeyRecord {
    std::int32_t suite = 0;
    std::int32_t keyLength = 16;
    std::uint8_t key[16] = {};  // the session secret until the session message is built, then the key

    SessionKeyRecord() = default;
    SessionKeyRecord(const SessionKeyRecord&) = delete;
    SessionKeyRecord& operator=(const SessionKeyRecord&) = delete;
    ~SessionKeyRecord() { OPENSSL_cleanse(key, sizeof key); }
};

struct X509Free {
    void operator()(X509* x) const { X509_free(x); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;

}  // namespace cyphane

// The context stays in the global namespace: the C interface (CyphaneS.h) names it.

struct CyphaneCtx {
    static constexpr char kMagic[8] = "CPH_CTX";

    char magic[8];
    std::int32_t passwordRequested = 0;
    std::int32_t state = 0;
    std::string sid;                               // the s bytes of the server hello
    std::optional<std::string> userId;             // absent when no ID was given
    std::optional<cyphane::SecretBytes> password;  // absent when the given length was 0; zero-terminated
    std::unique_ptr<cyphane::SessionKeyRecord> sessionKey;
    cyphane::X509Ptr serverCert;
    std::string serverCertText;

    CyphaneCtx();
    ~CyphaneCtx();
    CyphaneCtx(const CyphaneCtx&) = delete;
    CyphaneCtx& operator=(const CyphaneCtx&) = delete;

    // True when p points at a live context (null or a foreign pointer gives false).
    static bool IsContext(const void* p);
};
