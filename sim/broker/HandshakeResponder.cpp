/*
 * Plays the server's half of a three-message handshake. Answer() unwraps each message, passes its
 * text to the handler for the current step and wraps the handler's reply; the step moves on only
 * after a reply was made. The SID made for the hello is what the identification must quote and
 * what the session key is later derived from, so the steps cannot be reordered. The fault switches
 * alter the replies, not the checks on what arrives.
 */
#include "sim/broker/HandshakeResponder.h"

#include "securechannel/Base64.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>

#include <cstdio>
#include <cstring>
#include <vector>

using cyphane::Base64;

namespace {

// Formats a length as at least five digits and a space, so 32 becomes "00032 ".
std::string LengthField(std::size_t n)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "%05zu ", n);
    return buf;
}

std::string NewSid()
{
    unsigned char raw[16];
    RAND_bytes(raw, sizeof raw);
    static const char kHex[] = "0123456789ABCDEF";
    std::string sid;
    for (unsigned char b : raw) {
        sid += kHex[b >> 4];
        sid += kHex[b & 15];
    }
    return sid;  // 32 characters: the key derivation reads them and the terminating zero
}

// Signs MD5(sid) with PKCS#1 v1.5 padding and returns it in Base64, or an empty string when an
// OpenSSL call fails.
std::string RawSignature(EVP_PKEY* key, const std::string& sid)
{
    unsigned char md5[16];
    unsigned n = 0;
    EVP_Digest(sid.data(), sid.size(), md5, &n, EVP_md5(), nullptr);
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(key, nullptr);
    std::vector<unsigned char> sig(static_cast<std::size_t>(EVP_PKEY_get_size(key)));
    // On input sigLen is the room in the buffer; EVP_PKEY_sign replaces it with the length
    // written.
    std::size_t sigLen = sig.size();
    // No DigestInfo: the client recovers the payload and compares its first 16 bytes.
    const bool ok = ctx && EVP_PKEY_sign_init(ctx) == 1 && EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING) == 1 &&
                    EVP_PKEY_sign(ctx, sig.data(), &sigLen, md5, sizeof md5) == 1;
    EVP_PKEY_CTX_free(ctx);
    return ok ? Base64::Encode(sig.data(), sigLen) : std::string();
}

}  // namespace

HandshakeResponder::HandshakeResponder(const CertifiedKey& server, HandshakeFaults faults)
    : server_(server), faults_(std::move(faults))
{}

HandshakeResponder::~HandshakeResponder()
{
    // OPENSSL_cleanse is used because a plain memset before destruction may be optimised away.
    OPENSSL_cleanse(sessionKey_.data(), sessionKey_.size());
    OPENSSL_cleanse(sealedPassword_.data(), sealedPassword_.size());
}

std::optional<std::string> HandshakeResponder::Answer(std::string_view message)
{
    const std::optional<std::string> text = HandshakeMessage::Unwrap(message);
    if (!text)
        return std::nullopt;
    std::optional<std::string> reply;
    switch (step_) {
    case 0:
        reply = OnHello(*text);
        break;
    case 1:
        reply = OnIdentification(*text);
        break;
    case 2:
        reply = OnSession(*text);
        break;
    // After three answered messages step_ is 3 and everything further is refused.
    default:
        return std::nullopt;
    }
    if (!reply)
        return std::nullopt;
    ++step_;
    return HandshakeMessage::Wrap(*reply, faults_.tag, faults_.damage);
}

std::optional<std::string> HandshakeResponder::OnHello(std::string_view text)
{
    if (text != "HELLO CYSP 3.1\n\n")
        return std::nullopt;
    sid_ = NewSid();
    const std::string pem = faults_.replaceCertText.empty() ? server_.CertPem() : faults_.replaceCertText;
    std::string hello = "SERVER_HELLO\n";
    hello += faults_.dropSidKeyword ? "SIX " : "SID ";
    hello += faults_.badSidLength ? std::string("000A2 ") : LengthField(sid_.size());
    hello += sid_ + "\n";
    // The oversized variant adds 500 to the stated length but sends the same PEM, so the length
    // points beyond what follows it.
    hello += "CERT " + LengthField(faults_.oversizedCertLength ? pem.size() + 500 : pem.size()) + pem + "\n";
    if (faults_.noSignature)
        return hello + "NOSIGNED " + LengthField(0);
    // The fault signs a fresh SID while the hello has already quoted sid_, so the signature is
    // well formed but does not match.
    const std::string signature = RawSignature(server_.key.get(), faults_.signOtherSid ? NewSid() : sid_);
    return hello + "SIGNED " + LengthField(signature.size()) + signature;
}

std::optional<std::string> HandshakeResponder::OnIdentification(std::string_view text)
{
    const std::string prefix = "SID " + sid_ + " ID ";
    // The size test keeps the closing newlines from overlapping the prefix. With a 32-character
    // SID the prefix is 40 characters, so a three-letter user id makes a text of 45, and 45 - 40 -
    // 2 gives back 3.
    if (text.substr(0, prefix.size()) != prefix || text.size() < prefix.size() + 2 ||
        text.substr(text.size() - 2) != "\n\n")
        return std::nullopt;
    userId_ = std::string(text.substr(prefix.size(), text.size() - prefix.size() - 2));
    return faults_.identificationReply;
}

std::optional<std::string> HandshakeResponder::OnSession(std::string_view text)
{
    constexpr std::string_view kPrefix = "SESSION ";
    if (text.substr(0, kPrefix.size()) != kPrefix || text.size() < kPrefix.size() + 2 ||
        text.substr(text.size() - 2) != "\n\n")
        return std::nullopt;
    const std::string_view b64 = text.substr(kPrefix.size(), text.size() - kPrefix.size() - 2);
    const auto sealed = Base64::Decode(b64.data(), b64.size());
    if (!sealed)
        return std::nullopt;
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(server_.key.get(), nullptr);
    std::vector<unsigned char> plain(static_cast<std::size_t>(EVP_PKEY_get_size(server_.key.get())));
    // plainLen goes in as the buffer's capacity and comes out as the length of the decrypted data,
    // without its padding.
    std::size_t plainLen = plain.size();
    const bool ok = ctx && EVP_PKEY_decrypt_init(ctx) == 1 &&
                    EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING) == 1 &&
                    EVP_PKEY_decrypt(ctx, plain.data(), &plainLen, sealed->data(), sealed->size()) == 1;
    EVP_PKEY_CTX_free(ctx);
    // The first 16 bytes are the secret, so anything shorter cannot yield a key, and plainLen - 16
    // below would wrap around.
    if (!ok || plainLen < 16) {
        OPENSSL_cleanse(plain.data(), plain.size());
        return std::nullopt;
    }
    sealedPassword_.assign(reinterpret_cast<const char*>(plain.data()) + 16, plainLen - 16);
    // Same derivation as the client: the secret, then the SID's first 33 bytes, zero-padded.
    unsigned char derivation[16 + 33] = {};
    std::memcpy(derivation, plain.data(), 16);
    // The SID has 32 characters, so the 33rd byte keeps the zero from the initialiser and stands
    // for the terminating zero.
    std::memcpy(derivation + 16, sid_.data(), std::min<std::size_t>(sid_.size(), 33));
    unsigned n = 0;
    EVP_Digest(derivation, sizeof derivation, sessionKey_.data(), &n, EVP_md5(), nullptr);
    OPENSSL_cleanse(derivation, sizeof derivation);
    OPENSSL_cleanse(plain.data(), plain.size());
    // Set only once the key is in place, since the owner's loop takes this flag as leave to read
    // SessionKey().
    established_ = true;
    return faults_.sessionReply;
}
