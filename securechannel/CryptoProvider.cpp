#include "securechannel/CryptoProvider.h"

#include <openssl/evp.h>
#include <openssl/provider.h>
#include <openssl/rand.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include "platform/os/LibraryExitHandler.h"

namespace cyphane {

namespace {

struct CipherCtxFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using CipherCtxPtr = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;

// The provider outlives the static objects (see Instance), but not this library: an unload
// (the broker library is freed and loaded again after a failed connect) frees it, or each load
// would lose one with the library's memory. The process's end frees nothing: OpenSSL's own end
// may already have run by then. An exit handler of this library tells the two apart: the
// process's end runs it before the destructor function below, an unload only after it.
const CryptoProvider* g_provider = nullptr;
bool g_processEnding = false;

void NoteProcessEnding(void*)
{
    g_processEnding = true;
}

__attribute__((constructor)) void WatchProcessEnd()
{
    ovp::AtLibraryExit(NoteProcessEnding);
}

__attribute__((destructor)) void FreeProviderOnUnload()
{
    if (!g_processEnding)
        CryptoProvider::FreeAtUnload(std::exchange(g_provider, nullptr));
}

}  // namespace

const CryptoProvider* CryptoProvider::Instance()
{
    // Built once, kept for the life of the process: freeing a library context from a static
    // destructor races with other libraries' exit handlers.
    static const CryptoProvider* instance = [] {
        auto* p = new CryptoProvider();
        std::string why;
        if (p->Load(why)) {
            g_provider = p;
            return static_cast<const CryptoProvider*>(p);
        }
        std::fprintf(stderr,
                     "CyphaneS: the secure channel cannot start: %s. SEED-CBC and RC4 come from OpenSSL's "
                     "\"legacy\" provider (legacy.so in the ossl-modules folder, or the folder named by "
                     "OPENSSL_MODULES); without it no secure session is opened.\n",
                     why.c_str());
        delete p;
        return static_cast<const CryptoProvider*>(nullptr);
    }();
    return instance;
}

CryptoProvider::CryptoProvider() = default;

CryptoProvider::~CryptoProvider()
{
    EVP_MD_free(md5_);
    EVP_CIPHER_free(seedCbc_);
    EVP_CIPHER_free(rc4_);
    if (legacyProvider_)
        OSSL_PROVIDER_unload(legacyProvider_);
    if (defaultProvider_)
        OSSL_PROVIDER_unload(defaultProvider_);
    OSSL_LIB_CTX_free(libctx_);
}

bool CryptoProvider::Load(std::string& why)
{
    libctx_ = OSSL_LIB_CTX_new();
    if (!libctx_) {
        why = "no OpenSSL library context";
        return false;
    }
    defaultProvider_ = OSSL_PROVIDER_load(libctx_, "default");
    legacyProvider_ = OSSL_PROVIDER_load(libctx_, "legacy");
    if (!defaultProvider_) {
        why = "OpenSSL's \"default\" provider cannot be loaded";
        return false;
    }
    md5_ = EVP_MD_fetch(libctx_, "MD5", nullptr);
    seedCbc_ = EVP_CIPHER_fetch(libctx_, "SEED-CBC", nullptr);
    rc4_ = EVP_CIPHER_fetch(libctx_, "RC4", nullptr);
    if (!md5_) {
        why = "MD5 is missing";
        return false;
    }
    if (!seedCbc_ || !rc4_) {
        why = legacyProvider_ ? "SEED-CBC or RC4 is missing from the \"legacy\" provider"
                              : "OpenSSL's \"legacy\" provider cannot be loaded, so SEED-CBC is missing";
        return false;
    }
    // RFC 4269, first vector: a cipher that is present but wrong must not carry sessions.
    static const std::uint8_t key[16] = {};
    static const std::uint8_t iv[16] = {};
    static const std::uint8_t plain[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    static const std::uint8_t expected[16] = {0x5E, 0xBA, 0xC6, 0xE0, 0x05, 0x4E, 0x16, 0x68,
                                              0x19, 0xAF, 0xF1, 0xCC, 0x6D, 0x34, 0x6C, 0xDB};
    std::uint8_t got[16];
    if (!SeedCbc(true, key, iv, plain, 16, got) || std::memcmp(got, expected, 16) != 0) {
        why = "the SEED known-answer self-test failed";
        return false;
    }
    return true;
}

void CryptoProvider::Md5Digest(const void* data, std::size_t len, std::uint8_t out[16]) const
{
    unsigned int n = 0;
    EVP_Digest(data, len, out, &n, md5_, nullptr);
}

bool CryptoProvider::SeedCbc(bool encrypt, const std::uint8_t key[16], const std::uint8_t iv[16],
                             const std::uint8_t* in, std::size_t len, std::uint8_t* out) const
{
    if (len % 16 != 0)
        return false;
    CipherCtxPtr ctx(EVP_CIPHER_CTX_new());
    int n = 0;
    return ctx && EVP_CipherInit_ex2(ctx.get(), seedCbc_, key, iv, encrypt ? 1 : 0, nullptr) == 1 &&
           EVP_CIPHER_CTX_set_padding(ctx.get(), 0) == 1 &&
           (len == 0 || EVP_CipherUpdate(ctx.get(), out, &n, in, static_cast<int>(len)) == 1) &&
           static_cast<std::size_t>(n) == len;
}

bool CryptoProvider::Rc4(const std::uint8_t key[16], const std::uint8_t* in, std::size_t len, std::uint8_t* out) const
{
    CipherCtxPtr ctx(EVP_CIPHER_CTX_new());
    int n = 0;
    return ctx && EVP_CipherInit_ex2(ctx.get(), rc4_, key, nullptr, 1, nullptr) == 1 &&
           (len == 0 || EVP_CipherUpdate(ctx.get(), out, &n, in, static_cast<int>(len)) == 1) &&
           static_cast<std::size_t>(n) == len;
}

bool CryptoProvider::RandomBytes(std::uint8_t* out, std::size_t len) const
{
    return RAND_bytes_ex(libctx_, out, len, 0) == 1;
}

}  // namespace cyphane
