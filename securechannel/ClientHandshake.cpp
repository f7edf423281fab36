/*
 * Runs the client's handshake as a chain of steps that share one context, with ctx.state deciding
 * which step may come next: Hello, HelloRe, Id, IdRe, Pwd, PwdRe. Builders compose a text and pass
 * it to WriteMessage, while reply readers get their checked text from ReadReply. HelloRe proves
 * the server through its certificate and its signature over the SID. Pwd later seals a fresh
 * secret to that certificate's key and derives the session key from the secret and the SID. Steps
 * after Hello change the context last, once nothing more can fail.
 */
#include "securechannel/ClientHandshake.h"

#include "securechannel/Base64.h"
#include "securechannel/CryptoProvider.h"
#include "securechannel/CyphaneS.h"
#include "securechannel/DigestHeader.h"
#include "securechannel/TrustAnchor.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <cstring>
#include <string_view>
#include <vector>

namespace cyphane {

namespace {

constexpr std::string_view kHelloText = "HELLO CYSP 3.1\n\n";
constexpr int kIdentificationArea = 256;
constexpr std::size_t kSidDerivationBytes = 33;

struct PkeyCtxFree {
    void operator()(EVP_PKEY_CTX* c) const { EVP_PKEY_CTX_free(c); }
};
using PkeyCtxPtr = std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree>;

// Writes header (HAS-160) + text + a zero into out; outSize is already known to be >= 4096.
int WriteMessage(const std::uint8_t* text, std::size_t textLen, char* out, int outSize, int* outLen)
{
    auto* o = reinterpret_cast<std::uint8_t*>(out);
    int headerLen = 0;
    if (int rc =
            DigestHeader::BuildDigestHeader(o, outSize, headerLen, text, static_cast<int>(textLen), DigestHeader::kHas);
        rc != CY_OK)
        return rc;
    // The extra 1 is the terminating zero, which is written but not counted in *outLen.
    if (static_cast<std::size_t>(headerLen) + textLen + 1 > static_cast<std::size_t>(outSize))
        return CY_E_BUFFER;
    std::memcpy(o + headerLen, text, textLen);
    o[headerLen + textLen] = 0;
    *outLen = headerLen + static_cast<int>(textLen);
    return CY_OK;
}

// The common front of the three reply readers: state, length, then the checked header. The
// text lands in a zero-filled buffer one byte longer than the reply, so it is always terminated.
int ReadReply(const CyphaneCtx& ctx, int neededState, const char* in, int inLen, std::vector<std::uint8_t>& text)
{
    if (ctx.state != neededState)
        return CY_E_STATE;
    // A null pointer is accepted for an empty reply and refused when a length comes with it.
    if (inLen < 0 || inLen > ClientHandshake::kMaxReply || (!in && inLen > 0))
        return CY_E_RANGE;
    text.assign(static_cast<std::size_t>(inLen) + 1, 0);
    int textLen = 0;
    DigestRecord record;
    if (int rc = DigestHeader::ParseDigestHeader(text.data(), inLen + 1, textLen, record,
                                                 reinterpret_cast<const std::uint8_t*>(in), inLen);
        rc != CY_OK)
        return rc;
    // Cuts the zero fill away, so readers are bounded by size() and not by a terminator.
    text.resize(static_cast<std::size_t>(textLen));
    return CY_OK;
}

// The server's answers are C texts: the first zero byte ends them, whatever the message length
// says (a peer may count its terminator in the length), and the token is read before it.
std::string_view FirstToken(const std::vector<std::uint8_t>& text)
{
    std::string_view t(reinterpret_cast<const char*>(text.data()), text.size());
    // Without a zero byte find gives npos and the whole text stays. A blank text ends in an empty
    // view, which matches no expected token.
    t = t.substr(0, t.find('\0'));
    constexpr std::string_view kSeparators = " \t\r\n";
    const std::size_t start = t.find_first_not_of(kSeparators);
    if (start == std::string_view::npos)
        return {};
    const std::size_t end = t.find_first_of(kSeparators, start);
    return t.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

// A reader over the server hello text: every field is bounded by the text, whatever its length
// field claims.
class HelloReader {
public:
    explicit HelloReader(std::string_view text) : text_(text) {}

    // Moves forward on a match alone. After a mismatch the position is unchanged, so the caller
    // can try another word at the same place.
    bool Keyword(std::string_view word)
    {
        if (text_.substr(pos_, word.size()) != word)
            return false;
        pos_ += word.size();
        return true;
    }

    // A "%05d " length and the bytes it counts; -1018 when either runs past the text.
    int Field(std::string_view& field)
    {
        const int len = DigestHeader::ParseLengthField(text_.data() + pos_, text_.size() - pos_);
        if (len < 0)
            return len;
        // Steps over five digits and a space: for "00032 " the field is the 32 bytes that follow.
        pos_ += 6;
        if (static_cast<std::size_t>(len) > text_.size() - pos_)
            return CY_E_DIGEST;
        field = text_.substr(pos_, static_cast<std::size_t>(len));
        pos_ += static_cast<std::size_t>(len);
        return CY_OK;
    }

    // Skips one byte whatever it is. At the end of the text it does nothing, because a position
    // past the end would make substr in Keyword throw.
    void SkipSeparator()
    {
        if (pos_ < text_.size())
            ++pos_;
    }

private:
    // A view, not a copy: the reply buffer must outlive the reader and the fields taken from it.
    std::string_view text_;
    std::size_t pos_ = 0;
};

// Recovers the signed bytes with the certificate's RSA key and compares them with the MD5 of the
// SID. No signature digest is set on the OpenSSL context, so recovery returns the unpadded payload
// as it is and the comparison is made here.
int VerifyServerSignature(X509* cert, std::string_view sid, std::string_view signatureBase64)
{
    const CryptoProvider* crypto = CryptoProvider::Instance();
    auto signature = Base64::Decode(signatureBase64.data(), signatureBase64.size());
    EVP_PKEY* key = X509_get0_pubkey(cert);
    // The size 128 is also that of the recovered buffer below. Base64 of such a signature is 172
    // characters. The key is borrowed from the certificate and must not be freed.
    if (!signature || signature->size() != 128 || !key || !EVP_PKEY_is_a(key, "RSA") || EVP_PKEY_get_size(key) != 128)
        return CY_E_BAD_SIGNATURE;
    PkeyCtxPtr pctx(EVP_PKEY_CTX_new_from_pkey(crypto->LibCtx(), key, nullptr));
    std::uint8_t recovered[128];
    std::size_t recoveredLen = sizeof recovered;
    // Type-1 padding (at least eight 0xFF bytes) is checked by OpenSSL's PKCS#1 v1.5 unpadding.
    if (!pctx || EVP_PKEY_verify_recover_init(pctx.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(pctx.get(), RSA_PKCS1_PADDING) != 1 ||
        EVP_PKEY_verify_recover(pctx.get(), recovered, &recoveredLen, signature->data(), signature->size()) != 1) {
        // OpenSSL's error queue belongs to the thread; entries left here could be taken for the
        // failure of a later, unrelated call.
        ERR_clear_error();
        return CY_E_BAD_SIGNATURE;
    }
    std::uint8_t sidDigest[16];
    crypto->Md5Digest(sid.data(), sid.size(), sidDigest);
    if (recoveredLen < 16 || std::memcmp(recovered, sidDigest, 16) != 0)
        return CY_E_BAD_SIGNATURE;
    return CY_OK;
}

}  // namespace

// Accepts a context in whatever state it is and begins the handshake again. The state is reset
// before the arguments are checked, so even a call with bad arguments ends an earlier session's
// state.
int ClientHandshake::Hello(CyphaneCtx& ctx, char* out, int outSize, int* outLen)
{
    ctx.state = CY_STATE_HELLO_STARTED;
    if (!outLen)
        return CY_E_RANGE;
    // Too small a buffer is answered with the size needed in *outLen, so this test comes before
    // the one for a null out: a caller may ask for the size first.
    if (outSize < CY_MIN_MESSAGE_BUFFER) {
        *outLen = CY_MIN_MESSAGE_BUFFER;
        return CY_E_BUFFER;
    }
    if (!out)
        return CY_E_RANGE;
    if (int rc = WriteMessage(reinterpret_cast<const std::uint8_t*>(kHelloText.data()), kHelloText.size(), out, outSize,
                              outLen);
        rc != CY_OK)
        return rc;
    ctx.state = CY_STATE_HELLO_WRITTEN;
    return CY_OK;
}

// Reads SID, CERT and SIGNED in this fixed order. The certificate is checked before the signature,
// since the signature is worth no more than the key that verifies it. The three fields are views
// into textBytes and are copied into the context before it goes away.
int ClientHandshake::HelloRe(CyphaneCtx& ctx, const char* in, int inLen)
{
    std::vector<std::uint8_t> textBytes;
    if (int rc = ReadReply(ctx, CY_STATE_HELLO_WRITTEN, in, inLen, textBytes); rc != CY_OK)
        return rc;
    HelloReader reader(std::string_view(reinterpret_cast<const char*>(textBytes.data()), textBytes.size()));
    if (!reader.Keyword("SERVER_HELLO\n") || !reader.Keyword("SID "))
        return CY_E_UNEXPECTED;
    std::string_view sid, certText, signature;
    if (int rc = reader.Field(sid); rc != CY_OK)
        return rc;
    reader.SkipSeparator();
    if (!reader.Keyword("CERT "))
        return CY_E_UNEXPECTED;
    if (int rc = reader.Field(certText); rc != CY_OK)
        return rc;
    reader.SkipSeparator();
    X509Ptr cert;
    if (int rc = TrustAnchor::Check(std::string(certText), cert); rc != CY_OK) {
        ERR_clear_error();
        return rc;
    }
    // The failed match consumed nothing, so NOSIGNED is looked for at the same position and gets
    // its own error code.
    if (!reader.Keyword("SIGNED "))
        return reader.Keyword("NOSIGNED ") ? CY_E_NOT_SIGNED : CY_E_UNEXPECTED;
    if (int rc = reader.Field(signature); rc != CY_OK)
        return rc;
    if (int rc = VerifyServerSignature(cert.get(), sid, signature); rc != CY_OK)
        return rc;
    // Only a proven server reaches the context: a failed hello leaves nothing to build on.
    ctx.sid.assign(sid);
    ctx.serverCertText.assign(certText);
    ctx.serverCert = std::move(cert);
    ctx.state = CY_STATE_SERVER_HELLO;
    return CY_OK;
}

// Sends the SID back together with the user id. A null or empty id is sent as nothing after " ID "
// and leaves ctx.userId without a value.
int ClientHandshake::Id(CyphaneCtx& ctx, char* out, int outSize, int* outLen, const char* id, int idLen)
{
    if (ctx.state != CY_STATE_SERVER_HELLO)
        return CY_E_STATE;
    if (outSize < 0 || outSize > kMaxField || idLen < 0 || idLen > kMaxField || !outLen)
        return CY_E_RANGE;
    if (outSize < CY_MIN_MESSAGE_BUFFER) {
        *outLen = CY_MIN_MESSAGE_BUFFER;
        return CY_E_BUFFER;
    }
    if (!out)
        return CY_E_RANGE;
    std::optional<std::string> userId;
    if (id && idLen > 0)
        userId.emplace(id, static_cast<std::size_t>(idLen));
    // The peer reads both as C texts, so each ends at its first zero byte.
    const std::string sidText(ctx.sid.c_str());
    const std::string idText(userId ? userId->c_str() : "");
    const std::string text = "SID " + sidText + " ID " + idText + "\n\n";
    // The fixed words and newlines take 10 characters, so a 32-character SID leaves room for an id
    // of 213: 10 + 32 + 213 = 255.
    if (text.size() >= kIdentificationArea)
        return CY_E_RANGE;
    if (int rc = WriteMessage(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), out, outSize, outLen);
        rc != CY_OK)
        return rc;
    // Keeps the id with its full given length, even where the message stopped at a zero byte.
    ctx.userId = std::move(userId);
    ctx.state = CY_STATE_ID_WRITTEN;
    return CY_OK;
}

// Expects the server to ask for the password. Success is the literal 1 here, where the other steps
// return CY_OK.
int ClientHandshake::IdRe(CyphaneCtx& ctx, const char* in, int inLen)
{
    std::vector<std::uint8_t> text;
    if (int rc = ReadReply(ctx, CY_STATE_ID_WRITTEN, in, inLen, text); rc != CY_OK)
        return rc;
    if (FirstToken(text) != "PWD")
        return CY_E_UNEXPECTED;
    ctx.passwordRequested = 1;
    ctx.state = CY_STATE_PASSWORD_ASKED;
    return 1;
}

// Seals a random 16-byte secret and the password under the server's RSA key, then turns the same
// secret into the session key. The suite does not travel in the message; it is stored in the key
// record, where BlockCipher chooses the cipher by it.
int ClientHandshake::Pwd(CyphaneCtx& ctx, char* out, int outSize, int* outLen, const char* pwd, int pwdLen, int suite)
{
    if (ctx.state != CY_STATE_PASSWORD_ASKED)
        return CY_E_STATE;
    if (outSize < 0 || outSize > kMaxField || pwdLen < 0 || pwdLen > kMaxField || !outLen || (!pwd && pwdLen > 0))
        return CY_E_RANGE;
    if (outSize < CY_MIN_MESSAGE_BUFFER) {
        *outLen = CY_MIN_MESSAGE_BUFFER;
        return CY_E_BUFFER;
    }
    if (!out || !ctx.serverCert)
        return CY_E_RANGE;
    const CryptoProvider* crypto = CryptoProvider::Instance();

    std::optional<SecretBytes> password;
    if (pwdLen > 0) {
        password.emplace(pwd, pwd + pwdLen);
        // The added zero bounds the strlen below when the password holds none itself.
        password->push_back(0);
    }
    // The key is built outside the context, so an early return discards it and leaves
    // ctx.sessionKey as it was.
    auto key = std::make_unique<SessionKeyRecord>();
    key->suite = suite;
    key->keyLength = 16;
    if (!crypto->RandomBytes(key->key, sizeof key->key))
        return CY_E_RANGE;

    // The sealed plaintext: the secret, then the password up to its first zero ("NULL" when none
    // was given, as the server expects).
    SecretBytes plain(key->key, key->key + 16);
    if (password) {
        const auto* chars = password->data();
        plain.insert(plain.end(), chars, chars + std::strlen(reinterpret_cast<const char*>(chars)));
    } else {
        static constexpr char kNull[] = "NULL";
        plain.insert(plain.end(), kNull, kNull + 4);
    }
    EVP_PKEY* serverKey = X509_get0_pubkey(ctx.serverCert.get());
    // PKCS#1 v1.5 padding needs 11 bytes. HelloRe admits 128-byte keys, so at most 117 bytes can
    // be sealed: the secret and 101 password characters.
    if (!serverKey || plain.size() + 11 > static_cast<std::size_t>(EVP_PKEY_get_size(serverKey)))
        return CY_E_RANGE;
    PkeyCtxPtr pctx(EVP_PKEY_CTX_new_from_pkey(crypto->LibCtx(), serverKey, nullptr));
    std::vector<std::uint8_t> sealed(static_cast<std::size_t>(EVP_PKEY_get_size(serverKey)));
    // Goes in as the buffer's capacity and comes back as the number of bytes written.
    std::size_t sealedLen = sealed.size();
    if (!pctx || EVP_PKEY_encrypt_init(pctx.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(pctx.get(), RSA_PKCS1_PADDING) != 1 ||
        EVP_PKEY_encrypt(pctx.get(), sealed.data(), &sealedLen, plain.data(), plain.size()) != 1) {
        ERR_clear_error();
        return CY_E_RANGE;
    }
    const std::string text = "SESSION " + Base64::Encode(sealed.data(), sealedLen) + "\n\n";
    if (int rc = WriteMessage(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), out, outSize, outLen);
        rc != CY_OK)
        return rc;

    // Session key = MD5(secret || the SID's first 33 bytes). The SID is 32 characters from the
    // server, so the 33rd byte is its terminating zero; a shorter SID is zero-padded, as the
    // server side pads it.
    SecretBytes derivation(key->key, key->key + 16);
    // Makes 16 + 33 = 49 bytes, zero-filled past the secret. The copy below takes no more than the
    // SID holds, so the rest stays zero.
    derivation.resize(16 + kSidDerivationBytes, 0);
    std::memcpy(derivation.data() + 16, ctx.sid.data(), std::min(ctx.sid.size(), kSidDerivationBytes));
    // Overwrites the secret with the derived key, which is why the secret must already be in both
    // plain and derivation.
    crypto->Md5Digest(derivation.data(), derivation.size(), key->key);

    ctx.password = std::move(password);
    ctx.sessionKey = std::move(key);
    ctx.state = CY_STATE_SESSION_WRITTEN;
    return CY_OK;
}

// Completes the handshake when the server answers OK. The session key has been in the context
// since Pwd; this step just moves the state to established.
int ClientHandshake::PwdRe(CyphaneCtx& ctx, const char* in, int inLen)
{
    std::vector<std::uint8_t> text;
    if (int rc = ReadReply(ctx, CY_STATE_SESSION_WRITTEN, in, inLen, text); rc != CY_OK)
        return rc;
    if (FirstToken(text) != "OK")
        return CY_E_UNEXPECTED;
    ctx.state = CY_STATE_ESTABLISHED;
    return CY_OK;
}

}  // namespace cyphane
