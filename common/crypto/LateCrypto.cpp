#include "common/crypto/LateCrypto.h"

#include <openssl/opensslv.h>

#include <dlfcn.h>

#include "platform/log/Log.h"

namespace ov {
namespace {

constexpr ovp::log::Source kCryptoLog{"crypto"};

#define OV_CRYPTO_TEXT2(x) #x
#define OV_CRYPTO_TEXT(x) OV_CRYPTO_TEXT2(x)
// The soname the build linked against before: the loader searches for it exactly as it searched
// for the link-time dependency (the system's library folders), never the program's folder.
constexpr char kCryptoLibrary[] = "libcrypto.so." OV_CRYPTO_TEXT(OPENSSL_SHLIB_VERSION);

template <typename F>
bool BindCall(void* library, F& slot, const char* name)
{
    slot = reinterpret_cast<F>(::dlsym(library, name));
    if (!slot)
        kCryptoLog.warn("%s has no %s", kCryptoLibrary, name);
    return slot != nullptr;
}

CryptoCalls* LoadCalls()
{
    // Kept loaded for the life of the process: OpenSSL does not support being unloaded.
    void* library = ::dlopen(kCryptoLibrary, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!library) {
        const char* why = ::dlerror();
        kCryptoLog.warn("cannot load %s: %s", kCryptoLibrary, why ? why : "unknown reason");
        return nullptr;
    }
    static CryptoCalls calls;
    bool ok = true;
#define OV_BIND(name) ok = BindCall(library, calls.name, #name) && ok
    OV_BIND(BIO_free);
    OV_BIND(BIO_new_mem_buf);
    OV_BIND(EVP_CIPHER_CTX_free);
    OV_BIND(EVP_CIPHER_CTX_new);
    OV_BIND(EVP_CIPHER_CTX_set_padding);
    OV_BIND(EVP_CipherFinal_ex);
    OV_BIND(EVP_CipherInit_ex);
    OV_BIND(EVP_CipherUpdate);
    OV_BIND(EVP_Digest);
    OV_BIND(EVP_DigestFinal_ex);
    OV_BIND(EVP_DigestInit_ex);
    OV_BIND(EVP_DigestUpdate);
    OV_BIND(EVP_DigestVerify);
    OV_BIND(EVP_DigestVerifyInit);
    OV_BIND(EVP_MD_CTX_free);
    OV_BIND(EVP_MD_CTX_new);
    OV_BIND(EVP_PKEY_free);
    OV_BIND(EVP_PKEY_get_id);
    OV_BIND(EVP_aes_128_ecb);
    OV_BIND(EVP_sha256);
    OV_BIND(OPENSSL_cleanse);
    OV_BIND(PEM_read_bio_PUBKEY);
#undef OV_BIND
    return ok ? &calls : nullptr;
}

}  // namespace

const CryptoCalls* Crypto()
{
    static const CryptoCalls* const calls = LoadCalls();
    return calls;
}

}  // namespace ov
