// Certificates and RSA keys made at run time for the simulated broker and the tests: a CA that
// the client takes as its trust anchor, and 1024-bit server keys with certificates in the shapes
// the client must accept or refuse. Nothing here is ever written to the repository.
#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>
#include <string>

struct CertifiedKey {
    struct KeyFree {
        void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
    };
    struct CertFree {
        void operator()(X509* x) const { X509_free(x); }
    };
    std::unique_ptr<EVP_PKEY, KeyFree> key;
    std::unique_ptr<X509, CertFree> cert;

    std::string CertPem() const;
};

// The CA and the server identity of one simulated broker.
struct BrokerIdentity {
    CertifiedKey authority;
    CertifiedKey server;
};

// Validity relative to now, in seconds.
struct CertValidity {
    long from = -3600;
    long to = 30L * 86400;
};

class FixtureCertificates {
public:
    using Validity = CertValidity;

    static CertifiedKey MakeAuthority(const std::string& commonName, Validity validity = {});
    // A CA whose own signature was made with a foreign key: its public key still issues certificates.
    static CertifiedKey MakeAuthorityWithBrokenSelfSignature(const std::string& commonName);
    static CertifiedKey Issue(const CertifiedKey& issuer, const std::string& commonName, Validity validity = {});
    // Subject equals issuer, signed with its own key.
    static CertifiedKey MakeSelfIssued(const std::string& commonName);
    static BrokerIdentity MakeBroker();
};
