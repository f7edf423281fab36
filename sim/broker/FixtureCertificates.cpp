/*
 * Generates RSA keys and X.509 certificates in memory through OpenSSL. The public makers each
 * create a fresh key and hand it to one shared routine that fills in and signs the certificate;
 * they differ only in whose name stands as issuer and whose key signs. The results own their
 * OpenSSL objects, while the issuer passed in is only read.
 */
#include "sim/broker/FixtureCertificates.h"

#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/rand.h>

#include <stdexcept>

namespace {

constexpr unsigned kServerKeyBits = 1024;  // the client expects 128-byte signatures

EVP_PKEY* NewKey()
{
    EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", static_cast<size_t>(kServerKeyBits));
    if (!key)
        throw std::runtime_error("RSA key generation failed");
    return key;
}

// The caller owns the returned name and must free it.
X509_NAME* NewName(const std::string& commonName)
{
    X509_NAME* name = X509_NAME_new();
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("ovsim broker"), -1, -1,
                               0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName.c_str()), -1,
                               -1, 0);
    return name;
}

// A certificate for subjectKey named commonName, issued under issuerName and signed by signKey.
X509* NewCert(EVP_PKEY* subjectKey, const std::string& commonName, X509_NAME* issuerName, EVP_PKEY* signKey,
              FixtureCertificates::Validity validity)
{
    X509* cert = X509_new();
    // X.509 counts versions from zero, so 2 means version 3.
    X509_set_version(cert, 2);
    unsigned char serial[8];
    RAND_bytes(serial, sizeof serial);
    // With the top bit clear the serial stays below 2^63, so its DER integer needs no leading zero
    // byte.
    serial[0] &= 0x7F;
    BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert));
    BN_free(bn);
    X509_gmtime_adj(X509_getm_notBefore(cert), validity.from);
    X509_gmtime_adj(X509_getm_notAfter(cert), validity.to);
    X509_NAME* subject = NewName(commonName);
    X509_set_subject_name(cert, subject);
    // Without an issuer name the certificate names itself as issuer. Both setters copy the name,
    // which is why subject is freed right after.
    X509_set_issuer_name(cert, issuerName ? issuerName : subject);
    X509_NAME_free(subject);
    X509_set_pubkey(cert, subjectKey);
    // Signing comes last because the signature covers the fields set above; a change after it
    // would make the certificate fail verification.
    if (!X509_sign(cert, signKey, EVP_sha256())) {
        X509_free(cert);
        throw std::runtime_error("certificate signing failed");
    }
    return cert;
}

}  // namespace

std::string CertifiedKey::CertPem() const
{
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, cert.get());
    char* data = nullptr;
    // data points into the BIO's own buffer, so the text is copied out before the BIO is freed.
    const long len = BIO_get_mem_data(bio, &data);
    std::string pem(data, static_cast<std::size_t>(len));
    BIO_free(bio);
    return pem;
}

CertifiedKey FixtureCertificates::MakeAuthority(const std::string& commonName, Validity validity)
{
    CertifiedKey ca;
    ca.key.reset(NewKey());
    ca.cert.reset(NewCert(ca.key.get(), commonName, nullptr, ca.key.get(), validity));
    return ca;
}

CertifiedKey FixtureCertificates::MakeAuthorityWithBrokenSelfSignature(const std::string& commonName)
{
    CertifiedKey ca;
    ca.key.reset(NewKey());
    EVP_PKEY* foreign = NewKey();
    // The certificate carries ca.key's public half but the foreign key signs it, so checking it
    // against its own public key fails. The foreign key is needed for this one signature and is
    // then dropped.
    ca.cert.reset(NewCert(ca.key.get(), commonName, nullptr, foreign, {}));
    EVP_PKEY_free(foreign);
    return ca;
}

CertifiedKey FixtureCertificates::Issue(const CertifiedKey& issuer, const std::string& commonName, Validity validity)
{
    CertifiedKey issued;
    issued.key.reset(NewKey());
    issued.cert.reset(
        NewCert(issued.key.get(), commonName, X509_get_subject_name(issuer.cert.get()), issuer.key.get(), validity));
    return issued;
}

CertifiedKey FixtureCertificates::MakeSelfIssued(const std::string& commonName)
{
    return MakeAuthority(commonName);
}

BrokerIdentity FixtureCertificates::MakeBroker()
{
    BrokerIdentity identity;
    identity.authority = MakeAuthority("ovsim broker CA");
    identity.server = Issue(identity.authority, "127.0.0.1");
    return identity;
}
