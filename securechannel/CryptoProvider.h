// The secure channel's own OpenSSL library context: "default" for MD5, RSA, X.509 and random
// bytes, "legacy" for SEED-CBC and RC4, kept apart from the process-wide defaults of whoever
// loads us. Instance() runs a SEED known-answer self-test once and returns null (after one clear
// message on stderr) when the ciphers are missing; callers then refuse to start a channel.
// Thread-safe after construction: the fetched algorithms are only read.
#pragma once

#include <openssl/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace cyphane {

class CryptoProvider {
public:
    static const CryptoProvider* Instance();
    // Frees the instance; only this library's unload calls it, when nothing uses it any more.
    static void FreeAtUnload(const CryptoProvider* instance) { delete instance; }

    OSSL_LIB_CTX* LibCtx() const { return libctx_; }
    const EVP_MD* Md5() const { return md5_; }
    const EVP_CIPHER* SeedCbc() const { return seedCbc_; }
    const EVP_CIPHER* Rc4() const { return rc4_; }

    // MD5 of len bytes into out[16].
    void Md5Digest(const void* data, std::size_t len, std::uint8_t out[16]) const;
    // SEED-CBC over whole 16-byte blocks without padding; false on an OpenSSL failure.
    bool SeedCbc(bool encrypt, const std::uint8_t key[16], const std::uint8_t iv[16], const std::uint8_t* in,
                 std::size_t len, std::uint8_t* out) const;
    // RC4 keyed with a fresh 16-byte schedule.
    bool Rc4(const std::uint8_t key[16], const std::uint8_t* in, std::size_t len, std::uint8_t* out) const;
    // Cryptographically strong bytes; OpenSSL's generator serialises itself between threads.
    bool RandomBytes(std::uint8_t* out, std::size_t len) const;

    CryptoProvider(const CryptoProvider&) = delete;
    CryptoProvider& operator=(const CryptoProvider&) = delete;

private:
    CryptoProvider();
    ~CryptoProvider();
    bool Load(std::string& why);

    OSSL_LIB_CTX* libctx_ = nullptr;
    OSSL_PROVIDER* defaultProvider_ = nullptr;
    OSSL_PROVIDER* legacyProvider_ = nullptr;
    EVP_MD* md5_ = nullptr;
    EVP_CIPHER* seedCbc_ = nullptr;
    EVP_CIPHER* rc4_ = nullptr;
};

}  // namespace cyphane
