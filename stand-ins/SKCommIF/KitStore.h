#pragma once
// The certificate store of the kit stand-in: one folder per certificate, holding "signCert.pem"
// (the user's certificate) and "signPri.key" (its private key as encrypted PKCS#8 PEM, mode
// 0600). The store lies in $SKCOMMIF_HOME, else in "SKCommIF" under the user's data folder.
// Plain functions over files; any thread.
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace skkit {

std::filesystem::path StoreFolder();

// The DN text the broker names a certificate by (RFC 2253 form, "CN=...,O=...").
std::string DnOf(const X509* cert);

struct StoredCert {
    std::filesystem::path folder;
    std::string dn;
    bool expired = false;
};
std::vector<StoredCert> List(const std::filesystem::path& store);

// Writes a certificate and its key, sealed with `password`; false when a file cannot be written.
bool Write(const std::filesystem::path& store, const std::string& name, X509* cert, EVP_PKEY* key,
           const std::string& password);

struct KeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct CertFree {
    void operator()(X509* x) const { X509_free(x); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyFree>;
using CertPtr = std::unique_ptr<X509, CertFree>;

CertPtr ReadCert(const std::filesystem::path& folder);
// Null when the password does not open the key.
KeyPtr ReadKey(const std::filesystem::path& folder, const std::string& password);

}  // namespace skkit
