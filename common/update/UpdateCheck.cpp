/*
 * Checks an update in steps that feed one another: a signature over the manifest's raw bytes, the
 * decoded text, its records, and each record's size and digest against a file on disk. The
 * signature must be checked on the bytes as received, since DecodeManifest drops a byte-order mark
 * that the signature covers. File hashing goes through ReadBlocks, so large files are never held
 * whole in memory. The cryptographic calls come from a table that may be null, in which case
 * digests come back empty and verification fails.
 */
#include "common/update/UpdateCheck.h"

#include <zlib.h>

#include <QByteArray>
#include <QString>

#include <cctype>
#include <cerrno>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

#include "common/crypto/LateCrypto.h"
#include "common/packet/PacketTags.h"
#include "ov_update_key.h"  // generated from OV_UPDATE_PUBLIC_KEY

namespace ov::update {
namespace fs = std::filesystem;

namespace {

// Reads the file in blocks, handing each to `take`; false when it cannot be opened or a read fails.
template <class Take>
bool ReadBlocks(const fs::path& file, Take take)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char block[4096];
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(fd, block, sizeof block);
        // A signal that interrupts the read is no error; the same read is tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // Zero is the end of the file, a negative count an error. By then `take` may have seen
            // some blocks, so callers must drop their partial result on false.
            ok = n == 0;
            break;
        }
        take(block, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return ok;
}

std::string Hex(const unsigned char* bytes, std::size_t n)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(n * 2);
    for (std::size_t i = 0; i < n; ++i) {
        out.push_back(digits[bytes[i] >> 4]);
        out.push_back(digits[bytes[i] & 15]);
    }
    return out;
}

// These deleters use the call table unchecked: their pointers are created only after Crypto() was
// found non-null, and unique_ptr skips the deleter for a null pointer.
struct DigestDeleter {
    void operator()(EVP_MD_CTX* c) const { Crypto()->EVP_MD_CTX_free(c); }
};
struct KeyDeleter {
    void operator()(EVP_PKEY* k) const { Crypto()->EVP_PKEY_free(k); }
};
struct BioDeleter {
    void operator()(BIO* b) const { Crypto()->BIO_free(b); }
};

}  // namespace

std::optional<std::uint32_t> FileCrc32(const fs::path& file)
{
    // This call gives zlib's starting value, which is also the result for an empty file.
    uLong crc = crc32(0L, Z_NULL, 0);
    if (!ReadBlocks(file, [&](const char* b, std::size_t n) {
            crc = crc32(crc, reinterpret_cast<const Bytef*>(b), static_cast<uInt>(n));
        }))
        return std::nullopt;
    return static_cast<std::uint32_t>(crc);
}

std::optional<std::uint32_t> ParseManifestCrc(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    std::uint64_t value = 0;
    std::size_t digits = 0;
    // Keeping 40 bits stops value from overflowing on long input and leaves the low 32 bits exact,
    // because carries only move upward. Text after the last digit is ignored.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits)
        value = (value * 10 + static_cast<unsigned>(text[i] - '0')) & 0xFFFFFFFFFFull;
    if (digits == 0)
        return std::nullopt;
    // Two's complement negation: "-1" becomes 0xFFFFFFFF in the low 32 bits, the same as
    // "4294967295".
    if (negative)
        value = ~value + 1;
    return static_cast<std::uint32_t>(value & 0xFFFFFFFFu);
}

std::string Sha256Hex(std::string_view bytes)
{
    const CryptoCalls* c = Crypto();
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    // Without libcrypto no digest: an empty text, which matches no manifest's.
    if (!c || c->EVP_Digest(bytes.data(), bytes.size(), md, &n, c->EVP_sha256(), nullptr) != 1)
        return {};
    return Hex(md, n);
}

std::optional<std::string> FileSha256Hex(const fs::path& file)
{
    const CryptoCalls* c = Crypto();
    if (!c)
        return std::nullopt;
    std::unique_ptr<EVP_MD_CTX, DigestDeleter> ctx(c->EVP_MD_CTX_new());
    if (!ctx || c->EVP_DigestInit_ex(ctx.get(), c->EVP_sha256(), nullptr) != 1)
        return std::nullopt;
    if (!ReadBlocks(file, [&](const char* b, std::size_t n) { c->EVP_DigestUpdate(ctx.get(), b, n); }))
        return std::nullopt;
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    if (c->EVP_DigestFinal_ex(ctx.get(), md, &n) != 1)
        return std::nullopt;
    return Hex(md, n);
}

std::string_view BuiltInPublicKey()
{
    return kUpdatePublicKeyPem;
}

bool VerifyManifestSignature(std::string_view manifestBytes, std::string_view signatureText,
                             std::string_view publicKeyPem)
{
    // All white space has to go first, because the strict decoding option rejects any character
    // outside the alphabet. A rejected text decodes to an empty array and fails the length test
    // below.
    const QByteArray signature = QByteArray::fromBase64(
        QByteArray(signatureText.data(), qsizetype(signatureText.size())).simplified().replace(' ', ""),
        QByteArray::AbortOnBase64DecodingErrors);
    const CryptoCalls* c = Crypto();
    if (signature.size() != 64 || !c)
        return false;
    // The BIO reads the caller's buffer in place, so publicKeyPem must stay alive while the key is
    // parsed.
    std::unique_ptr<BIO, BioDeleter> bio(c->BIO_new_mem_buf(publicKeyPem.data(), int(publicKeyPem.size())));
    std::unique_ptr<EVP_PKEY, KeyDeleter> key(bio ? c->PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr)
                                                  : nullptr);
    // A valid PEM key of another algorithm is refused here, so that the key cannot choose the
    // scheme.
    if (!key || c->EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519)
        return false;
    std::unique_ptr<EVP_MD_CTX, DigestDeleter> ctx(c->EVP_MD_CTX_new());
    // Ed25519 takes no separate digest, hence the null arguments, and verifies the whole message
    // in one call. Only 1 means success; 0 and negative results both count as failure.
    return ctx && c->EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
           c->EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                               std::size_t(signature.size()),
                               reinterpret_cast<const unsigned char*>(manifestBytes.data()), manifestBytes.size()) == 1;
}

std::u16string DecodeManifest(std::string_view bytes)
{
    if (bytes.starts_with("\xEF\xBB\xBF"))
        bytes.remove_prefix(3);
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size())).toStdU16String();
}

std::vector<Packet> SplitManifest(std::u16string_view text)
{
    static constexpr std::u16string_view open = u"<PKT>", close = u"</PKT>";
    std::vector<Packet> records;
    // The search resumes one character after the opening mark, not after the record's end, so an
    // opening mark inside a record starts a record of its own.
    for (std::size_t at = text.find(open); at != std::u16string_view::npos; at = text.find(open, at + 1)) {
        const std::size_t end = text.find(close, at + open.size());
        if (end == std::u16string_view::npos)
            continue;
        records.emplace_back(text.substr(at, end + close.size() - at));
    }
    return records;
}

std::optional<FileDigest> RecordDigest(const Packet& record)
{
    // Eighteen digits at most stay below 2^64, so the sum built below cannot overflow.
    const std::u16string size = record.GetTag(ov::tag::SIZE), sha = record.GetTag(ov::tag::SHA256);
    if (size.empty() || size.size() > 18 || sha.size() != 64)
        return std::nullopt;
    FileDigest d;
    for (char16_t c : size) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        d.size = d.size * 10 + (c - u'0');
    }
    for (char16_t c : sha) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')))
            return std::nullopt;
        // Lower case matches what Hex produces, since FileMatches compares the two texts exactly.
        d.sha256.push_back(static_cast<char>(std::tolower(static_cast<int>(c))));
    }
    return d;
}

bool FileMatches(const fs::path& file, const FileDigest& digest)
{
    std::error_code ec;
    // The size is compared first, so a file of the wrong length is refused without being read. A
    // missing file or a failed size query also gives false.
    if (!fs::is_regular_file(file, ec) || fs::file_size(file, ec) != digest.size || ec)
        return false;
    const auto sha = FileSha256Hex(file);
    return sha && *sha == digest.sha256;
}

}  // namespace ov::update
