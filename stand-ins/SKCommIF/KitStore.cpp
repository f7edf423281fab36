/*
 * Finds, reads and writes certificate folders on disk. List walks the store and reads each
 * certificate without touching its key; ReadKey needs the password and opens one folder's key. The
 * OpenSSL objects returned are owned by smart pointers, while Write only borrows those it is
 * given.
 */
#include "stand-ins/SKCommIF/KitStore.h"

#include <openssl/bio.h>
#include <openssl/pem.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace skkit {
namespace fs = std::filesystem;

fs::path StoreFolder()
{
    // A variable set to an empty string counts as unset, here and below.
    if (const char* s = std::getenv("SKCOMMIF_HOME"); s && *s)
        return s;
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x)
        return fs::path(x) / "SKCommIF";
    const char* home = std::getenv("HOME");
    // Without HOME the path stays absolute, so the store does not land in the current directory.
    return fs::path(home ? home : "/nonexistent") / ".local/share/SKCommIF";
}

std::string DnOf(const X509* cert)
{
    BIO* bio = BIO_new(BIO_s_mem());
    // Dropping the ESC_MSB flag keeps non-ASCII names as plain UTF-8 instead of backslash escapes.
    X509_NAME_print_ex(bio, X509_get_subject_name(cert), 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB);
    char* p = nullptr;
    const long n = BIO_get_mem_data(bio, &p);
    // The buffer has no terminating zero and belongs to the BIO, so it is copied by length before
    // the free.
    std::string out(p, std::size_t(n));
    BIO_free(bio);
    return out;
}

CertPtr ReadCert(const fs::path& folder)
{
    FILE* f = std::fopen((folder / "signCert.pem").c_str(), "rb");
    if (!f)
        return nullptr;
    CertPtr c(PEM_read_X509(f, nullptr, nullptr, nullptr));
    std::fclose(f);
    return c;
}

KeyPtr ReadKey(const fs::path& folder, const std::string& password)
{
    FILE* f = std::fopen((folder / "signPri.key").c_str(), "rb");
    if (!f)
        return nullptr;
    // With no callback, OpenSSL takes the last argument as a zero-terminated password. It is
    // non-null even when empty, so no terminal prompt appears.
    KeyPtr k(PEM_read_PrivateKey(f, nullptr, nullptr, const_cast<char*>(password.c_str())));
    std::fclose(f);
    return k;
}

std::vector<StoredCert> List(const fs::path& store)
{
    std::vector<StoredCert> out;
    std::error_code ec;
    // With the error code form, a missing store yields an empty list instead of an exception.
    for (const auto& entry : fs::directory_iterator(store, ec)) {
        if (!entry.is_directory())
            continue;
        CertPtr c = ReadCert(entry.path());
        if (!c)
            continue;
        StoredCert s;
        s.folder = entry.path();
        s.dn = DnOf(c.get());
        s.expired = X509_cmp_current_time(X509_get0_notAfter(c.get())) < 0;
        out.push_back(std::move(s));
    }
    // Directory order is unspecified; sorting keeps the list the same between calls.
    std::sort(out.begin(), out.end(), [](const StoredCert& a, const StoredCert& b) { return a.folder < b.folder; });
    return out;
}

bool Write(const fs::path& store, const std::string& name, X509* cert, EVP_PKEY* key, const std::string& password)
{
    std::error_code ec;
    const fs::path folder = store / name;
    fs::create_directories(folder, ec);
    if (ec)
        return false;
    ::chmod(store.c_str(), 0700);
    ::chmod(folder.c_str(), 0700);
    FILE* c = std::fopen((folder / "signCert.pem").c_str(), "wb");
    if (!c)
        return false;
    const bool certOk = PEM_write_X509(c, cert) == 1;
    std::fclose(c);
    const fs::path keyFile = folder / "signPri.key";
    // A new key file is created as 0666 & ~077 = 0600, never wider. The mask belongs to the whole
    // process, so it is restored right after the open.
    const mode_t old = ::umask(077);
    FILE* k = std::fopen(keyFile.c_str(), "wb");
    ::umask(old);
    if (!k)
        return false;
    ::fchmod(fileno(k), 0600);
    const bool keyOk = PEM_write_PKCS8PrivateKey(k, key, EVP_aes_256_cbc(), nullptr, 0, nullptr,
                                                 const_cast<char*>(password.c_str())) == 1;
    std::fclose(k);
    return certOk && keyOk;
}

}  // namespace skkit
