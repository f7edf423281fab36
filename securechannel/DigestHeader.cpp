/*
 * Writes and verifies the digest header in front of a handshake text. Building digests the text,
 * formats the header in a local buffer and copies it out; parsing decodes the header and digests
 * the text behind it again for comparison. Both go through ComputeDigest, so an id selects the
 * same algorithm in either direction. Outputs of the build and parse calls are set only once every
 * check has passed.
 */
#include "securechannel/DigestHeader.h"

#include "securechannel/CryptoProvider.h"
#include "securechannel/CyphaneS.h"
#include "securechannel/Has160.h"

#include <cstdio>
#include <cstring>

namespace cyphane {

namespace {

// Doubles as the test for a known id: null means unknown. Each tag is four characters with its
// trailing space, which the four-byte copies and compares rely on.
const char* TagOf(int digestId)
{
    switch (digestId) {
    case DigestHeader::kMd5:
        return "MD5 ";
    case DigestHeader::kHas:
        return "HAS ";
    case DigestHeader::kSha:
        return "SHA ";
    default:
        return nullptr;
    }
}

// Expects an id that TagOf accepts; anything but kMd5 gives 20.
int DigestBytes(int digestId)
{
    return digestId == DigestHeader::kMd5 ? 16 : 20;
}

int HexValue(std::uint8_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;  // lower case included: the peers write upper case only
}

}  // namespace

int DigestHeader::HeaderLength(int digestId)
{
    if (!TagOf(digestId))
        return CY_E_DIGEST_ID;
    // The 11 is tag 4, digits 5 and two spaces: 11 + 32 = 43 for MD5, 11 + 40 = 51 for the others.
    return 11 + 2 * DigestBytes(digestId);
}

int DigestHeader::ComputeDigest(std::uint8_t* out, int outSize, int& len, const std::uint8_t* text, int textLen,
                                int digestId)
{
    if (!TagOf(digestId))
        return CY_E_DIGEST_ID;
    const int n = DigestBytes(digestId);
    if (outSize < n)
        return CY_E_BUFFER;
    // textLen must not be negative, since the casts below would turn it into a huge length.
    if (digestId == kMd5) {
        const CryptoProvider* crypto = CryptoProvider::Instance();
        if (!crypto)
            return CY_E_RANGE;
        crypto->Md5Digest(text, static_cast<std::size_t>(textLen), out);
    } else {
        Has160::Digest(text, static_cast<std::size_t>(textLen), out);
    }
    len = n;
    return CY_OK;
}

int DigestHeader::BuildDigestHeader(std::uint8_t* out, int outSize, int& headerLen, const std::uint8_t* text,
                                    int textLen, int digestId)
{
    const char* tag = TagOf(digestId);
    if (!tag)
        return CY_E_DIGEST_ID;
    const int needed = HeaderLength(digestId);
    // Covers the header only; room for the text is the caller's concern.
    if (outSize < needed)
        return CY_E_BUFFER;
    std::uint8_t digest[20];
    int n = 0;
    if (int rc = ComputeDigest(digest, sizeof digest, n, text, textLen, digestId); rc != CY_OK)
        return rc;
    static const char kHex[] = "0123456789ABCDEF";
    char head[52];
    std::memcpy(head, tag, 4);
    // Six characters and a terminator, for MD5 "00032 " at head[4] to head[9]; the terminator at
    // head[10] is then overwritten by the first hex digit.
    std::snprintf(head + 4, 7, "%05d ", 2 * n);
    for (int i = 0; i < n; ++i) {
        head[10 + 2 * i] = kHex[digest[i] >> 4];
        head[11 + 2 * i] = kHex[digest[i] & 15];
    }
    head[10 + 2 * n] = ' ';
    std::memcpy(out, head, static_cast<std::size_t>(needed));
    headerLen = needed;
    return CY_OK;
}

int DigestHeader::ParseLengthField(const char* p, std::size_t avail)
{
    if (!p || avail < 6 || p[5] != ' ')
        return CY_E_DIGEST;
    // Five digits stay at or below 99999, so v cannot overflow and a negative result can only mean
    // an error.
    int v = 0;
    for (int i = 0; i < 5; ++i) {
        if (p[i] < '0' || p[i] > '9')
            return CY_E_DIGEST;
        v = v * 10 + (p[i] - '0');
    }
    return v;
}

int DigestHeader::ParseDigestHeader(std::uint8_t* out, int outSize, int& textLen, DigestRecord& record,
                                    const std::uint8_t* in, int inLen)
{
    if (!in || inLen < 4)
        return CY_E_DIGEST;  // not even a tag: a truncated message
    int id = 0;
    for (int candidate : {kMd5, kHas, kSha})
        if (std::memcmp(in, TagOf(candidate), 4) == 0)
            id = candidate;
    if (!id)
        return CY_E_UNEXPECTED;
    const int count = ParseLengthField(reinterpret_cast<const char*>(in) + 4, static_cast<std::size_t>(inLen - 4));
    // The count must fit the tag exactly: "MD5 " with 00040 is refused although 40 is right for
    // "HAS ".
    if (count < 0 || count != 2 * DigestBytes(id))
        return CY_E_DIGEST;
    const int n = count / 2;
    // Keeps the hex loop inside the input and len below from going negative.
    if (inLen < 11 + 2 * n)
        return CY_E_DIGEST;  // shorter than the header it announces
    DigestRecord parsed;
    parsed.digestId = id;
    parsed.digestLength = n;
    for (int i = 0; i < n; ++i) {
        const int hi = HexValue(in[10 + 2 * i]);
        const int lo = HexValue(in[11 + 2 * i]);
        if (hi < 0 || lo < 0)
            return CY_E_DIGEST;
        parsed.digest[i] = static_cast<std::uint8_t>(hi << 4 | lo);
    }
    // May be 0, a header with no text. An MD5 message of 53 bytes leaves 53 - 32 - 11 = 10.
    const int len = inLen - 2 * n - 11;
    if (len > outSize)
        return CY_E_BUFFER;
    std::uint8_t computed[20];
    int computedLen = 0;
    // The digest is taken over the input itself, so text that fails the comparison never reaches
    // out.
    const std::uint8_t* text = in + 11 + 2 * n;
    if (int rc = ComputeDigest(computed, sizeof computed, computedLen, text, len, id); rc != CY_OK)
        return rc;
    if (std::memcmp(computed, parsed.digest, static_cast<std::size_t>(n)) != 0)
        return CY_E_DIGEST;
    if (len > 0)
        std::memcpy(out, text, static_cast<std::size_t>(len));
    textLen = len;
    record = parsed;
    return CY_OK;
}

}  // namespace cyphane
