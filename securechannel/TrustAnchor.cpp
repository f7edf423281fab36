/*
 * Keeps the process-wide anchor as PEM text behind one mutex and judges a server certificate
 * against it. Set replaces the text. Check copies it under the lock, then parses both certificates
 * with ParsePem and runs its checks outside the lock, so a Set that comes meanwhile touches later
 * calls only. The anchor is parsed anew in each Check, so an unreadable one is reported there and
 * not by Set.
 */
#include "securechannel/TrustAnchor.h"

#include "securechannel/CryptoProvider.h"
#include "securechannel/CyphaneS.h"

#include <openssl/bio.h>
#include <openssl/pem.h>

#include <mutex>

namespace cyphane {

namespace {

std::mutex& AnchorMutex()
{
    static std::mutex m;
    return m;
}

std::string& AnchorText()
{
    static std::string text;
    return text;
}

bool WithinValidity(X509* cert)
{
    // X509_cmp_current_time returns 0 when it cannot read a date, which fails both comparisons, so
    // such a certificate counts as outside its validity.
    return X509_cmp_current_time(X509_get0_notBefore(cert)) < 0 && X509_cmp_current_time(X509_get0_notAfter(cert)) > 0;
}

}  // namespace

void TrustAnchor::Set(const char* pem, std::size_t len)
{
    std::lock_guard lock(AnchorMutex());
    AnchorText().assign(pem && len ? std::string(pem, len) : std::string());
}

X509Ptr TrustAnchor::ParsePem(const std::string& pem)
{
    const CryptoProvider* crypto = CryptoProvider::Instance();
    if (!crypto || pem.empty())
        return nullptr;
    // The BIO reads straight from pem without a copy, so pem must outlive it.
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    if (!bio)
        return nullptr;
    X509* cert = X509_new_ex(crypto->LibCtx(), nullptr);
    X509* read = cert ? PEM_read_bio_X509(bio, &cert, nullptr, nullptr) : nullptr;
    BIO_free(bio);
    if (!read) {
        X509_free(cert);
        return nullptr;
    }
    return X509Ptr(read);
}

int TrustAnchor::Check(const std::string& serverPem, X509Ptr& parsed)
{
    std::string anchorPem;
    {
        std::lock_guard lock(AnchorMutex());
        anchorPem = AnchorText();
    }
    X509Ptr anchor = ParsePem(anchorPem);
    if (!anchor)
        return CY_E_NO_ANCHOR;
    X509Ptr cert = ParsePem(serverPem);
    if (!cert)
        return CY_E_CERT_UNREADABLE;
    if (X509_NAME_cmp(X509_get_subject_name(cert.get()), X509_get_issuer_name(cert.get())) == 0)
        return CY_E_SELF_ISSUED;
    EVP_PKEY* anchorKey = X509_get0_pubkey(anchor.get());
    // The anchor is verified with its own key, so an intermediate CA certificate cannot serve as
    // anchor.
    if (!anchorKey || X509_verify(anchor.get(), anchorKey) != 1)
        return CY_E_ANCHOR_SIGNATURE;
    if (X509_verify(cert.get(), anchorKey) != 1)
        return CY_E_CERT_NOT_ISSUED;
    if (!WithinValidity(anchor.get()))
        return CY_E_ANCHOR_EXPIRED;
    if (!WithinValidity(cert.get()))
        return CY_E_CERT_EXPIRED;
    parsed = std::move(cert);
    return CY_OK;
}

}  // namespace cyphane
