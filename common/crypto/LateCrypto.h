#pragma once
// libcrypto reached through the system's loader the first time a program hashes, encrypts or
// checks a signature, instead of as a link-time dependency: the user interface needs it only for
// its saved settings (read before its first frame, when there are any) and the launcher copy's
// check (long after its window is up), and a start with nothing to decrypt does not pay the
// millisecond and a half that mapping and binding it cost. The functions keep
// OpenSSL's own declarations. A program that links libcrypto itself (the engine) gets the copy it
// already has.
#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

namespace ov {

struct CryptoCalls {
    decltype(&::BIO_free) BIO_free;
    decltype(&::BIO_new_mem_buf) BIO_new_mem_buf;
    decltype(&::EVP_CIPHER_CTX_free) EVP_CIPHER_CTX_free;
    decltype(&::EVP_CIPHER_CTX_new) EVP_CIPHER_CTX_new;
    decltype(&::EVP_CIPHER_CTX_set_padding) EVP_CIPHER_CTX_set_padding;
    decltype(&::EVP_CipherFinal_ex) EVP_CipherFinal_ex;
    decltype(&::EVP_CipherInit_ex) EVP_CipherInit_ex;
    decltype(&::EVP_CipherUpdate) EVP_CipherUpdate;
    decltype(&::EVP_Digest) EVP_Digest;
    decltype(&::EVP_DigestFinal_ex) EVP_DigestFinal_ex;
    decltype(&::EVP_DigestInit_ex) EVP_DigestInit_ex;
    decltype(&::EVP_DigestUpdate) EVP_DigestUpdate;
    decltype(&::EVP_DigestVerify) EVP_DigestVerify;
    decltype(&::EVP_DigestVerifyInit) EVP_DigestVerifyInit;
    decltype(&::EVP_MD_CTX_free) EVP_MD_CTX_free;
    decltype(&::EVP_MD_CTX_new) EVP_MD_CTX_new;
    decltype(&::EVP_PKEY_free) EVP_PKEY_free;
    decltype(&::EVP_PKEY_get_id) EVP_PKEY_get_id;
    decltype(&::EVP_aes_128_ecb) EVP_aes_128_ecb;
    decltype(&::EVP_sha256) EVP_sha256;
    decltype(&::OPENSSL_cleanse) OPENSSL_cleanse;
    decltype(&::PEM_read_bio_PUBKEY) PEM_read_bio_PUBKEY;
};

// The calls, loaded once (any thread); nullptr when libcrypto or one of them could not be found,
// which the callers treat as a failed operation.
const CryptoCalls* Crypto();

}  // namespace ov
