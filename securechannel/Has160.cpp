/*
 * Computes HAS-160 over input that arrives in pieces. Update gathers bytes into 64-byte blocks and
 * hands each full one to Compress, which mixes it into the five chaining words in h_. Final feeds
 * the padding and the bit count through the same Update, then writes h_ out as the digest. Digest
 * runs the whole sequence on a local object.
 */
#include "securechannel/Has160.h"
#include "securechannel/LittleEndian.h"

#include <openssl/crypto.h>

#include <cstring>

namespace cyphane {

namespace {

// n must lie within 1 to 31, as a shift by 32 is undefined; the step tables use 5 to 30.
inline std::uint32_t Rotl(std::uint32_t x, int n)
{
    return (x << n) | (x >> (32 - n));
}

// Chooses bit by bit: y where x is 1, z where x is 0. With x=1, y=0, z=1 it gives 1 ^ (1 & 1) = 0,
// which is y.
inline std::uint32_t F1(std::uint32_t x, std::uint32_t y, std::uint32_t z)
{
    return z ^ (x & (y ^ z));
}
// Parity of the three words, shared by the second and fourth rounds.
inline std::uint32_t F2(std::uint32_t x, std::uint32_t y, std::uint32_t z)
{
    return x ^ y ^ z;
}
// Where a bit of z is 1 this is x ^ y; where it is 0 it is the complement of y.
inline std::uint32_t F3(std::uint32_t x, std::uint32_t y, std::uint32_t z)
{
    return y ^ (x | ~z);
}

}  // namespace

// One step, with the five chaining words renamed instead of moved: the new A lands in e and the
// old B is rotated in place, so the next step is called with (e, a, b, c, d).
#define HAS_STEP(F, a, b, c, d, e, x, s1, s2, k)                                                                       \
    e += Rotl(a, s1) + F(b, c, d) + (x) + (k);                                                                         \
    b = Rotl(b, s2);

// Twenty steps of one round: l0..l19 are the message words in the round's order, s2 the
// round's rotation of B, the rotations of A are the same table in every round.
#define HAS_ROUND(F, k, s2, l0, l1, l2, l3, l4, l5, l6, l7, l8, l9, l10, l11, l12, l13, l14, l15, l16, l17, l18, l19)  \
    HAS_STEP(F, a, b, c, d, e, l0, 5, s2, k)                                                                           \
    HAS_STEP(F, e, a, b, c, d, l1, 11, s2, k)                                                                          \
    HAS_STEP(F, d, e, a, b, c, l2, 7, s2, k)                                                                           \
    HAS_STEP(F, c, d, e, a, b, l3, 15, s2, k)                                                                          \
    HAS_STEP(F, b, c, d, e, a, l4, 6, s2, k)                                                                           \
    HAS_STEP(F, a, b, c, d, e, l5, 13, s2, k)                                                                          \
    HAS_STEP(F, e, a, b, c, d, l6, 8, s2, k)                                                                           \
    HAS_STEP(F, d, e, a, b, c, l7, 14, s2, k)                                                                          \
    HAS_STEP(F, c, d, e, a, b, l8, 7, s2, k)                                                                           \
    HAS_STEP(F, b, c, d, e, a, l9, 12, s2, k)                                                                          \
    HAS_STEP(F, a, b, c, d, e, l10, 9, s2, k)                                                                          \
    HAS_STEP(F, e, a, b, c, d, l11, 11, s2, k)                                                                         \
    HAS_STEP(F, d, e, a, b, c, l12, 8, s2, k)                                                                          \
    HAS_STEP(F, c, d, e, a, b, l13, 15, s2, k)                                                                         \
    HAS_STEP(F, b, c, d, e, a, l14, 6, s2, k)                                                                          \
    HAS_STEP(F, a, b, c, d, e, l15, 12, s2, k)                                                                         \
    HAS_STEP(F, e, a, b, c, d, l16, 9, s2, k)                                                                          \
    HAS_STEP(F, d, e, a, b, c, l17, 14, s2, k)                                                                         \
    HAS_STEP(F, c, d, e, a, b, l18, 5, s2, k)                                                                          \
    HAS_STEP(F, b, c, d, e, a, l19, 13, s2, k)

// The same five starting words as SHA-1.
Has160::Has160() : h_{0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u} {}

// p must offer 64 readable bytes but needs no alignment, because Load32 assembles each word from
// single bytes.
void Has160::Compress(const std::uint8_t* p)
{
    const std::uint32_t x0 = Load32(p), x1 = Load32(p + 4), x2 = Load32(p + 8), x3 = Load32(p + 12);
    const std::uint32_t x4 = Load32(p + 16), x5 = Load32(p + 20), x6 = Load32(p + 24), x7 = Load32(p + 28);
    const std::uint32_t x8 = Load32(p + 32), x9 = Load32(p + 36), x10 = Load32(p + 40), x11 = Load32(p + 44);
    const std::uint32_t x12 = Load32(p + 48), x13 = Load32(p + 52), x14 = Load32(p + 56), x15 = Load32(p + 60);
    // HAS_ROUND refers to these five by name. Its renaming cycle has length five, so after twenty
    // steps each name holds its own word again and the rounds can follow one another directly.
    std::uint32_t a = h_[0], b = h_[1], c = h_[2], d = h_[3], e = h_[4];
    std::uint32_t x16, x17, x18, x19;

    // Each round derives four extra words from its own order: x16 to x19 are the XOR of its first
    // to fourth group of four message words. A derived word is used two groups away from its
    // sources, so x18, made from x8 to x11, opens this round and x16 comes just before x8. They
    // must be recomputed before every round.
    x16 = x0 ^ x1 ^ x2 ^ x3;
    x17 = x4 ^ x5 ^ x6 ^ x7;
    x18 = x8 ^ x9 ^ x10 ^ x11;
    x19 = x12 ^ x13 ^ x14 ^ x15;
    HAS_ROUND(F1, 0x00000000u, 10, x18, x0, x1, x2, x3, x19, x4, x5, x6, x7, x16, x8, x9, x10, x11, x17, x12, x13, x14,
              x15)

    x16 = x3 ^ x6 ^ x9 ^ x12;
    // Message words now run in steps of 3 modulo 16, starting at 3: 3, 6, 9, 12, 15, 2 and so on.
    x17 = x15 ^ x2 ^ x5 ^ x8;
    x18 = x11 ^ x14 ^ x1 ^ x4;
    x19 = x7 ^ x10 ^ x13 ^ x0;
    HAS_ROUND(F2, 0x5A827999u, 17, x18, x3, x6, x9, x12, x19, x15, x2, x5, x8, x16, x11, x14, x1, x4, x17, x7, x10, x13,
              x0)

    x16 = x12 ^ x5 ^ x14 ^ x7;
    // Steps of 9 modulo 16 from 12: 12, 5, 14, 7, 0 and so on.
    x17 = x0 ^ x9 ^ x2 ^ x11;
    x18 = x4 ^ x13 ^ x6 ^ x15;
    x19 = x8 ^ x1 ^ x10 ^ x3;
    HAS_ROUND(F3, 0x6ED9EBA1u, 25, x18, x12, x5, x14, x7, x19, x0, x9, x2, x11, x16, x4, x13, x6, x15, x17, x8, x1, x10,
              x3)

    x16 = x7 ^ x2 ^ x13 ^ x8;
    // Steps of 11 modulo 16 from 7: 7, 2, 13, 8, 3 and so on.
    x17 = x3 ^ x14 ^ x9 ^ x4;
    x18 = x15 ^ x10 ^ x5 ^ x0;
    x19 = x11 ^ x6 ^ x1 ^ x12;
    HAS_ROUND(F2, 0x8F1BBCDCu, 30, x18, x7, x2, x13, x8, x19, x3, x14, x9, x4, x16, x15, x10, x5, x0, x17, x11, x6, x1,
              x12)

    h_[0] += a;
    h_[1] += b;
    h_[2] += c;
    h_[3] += d;
    h_[4] += e;
}

// The digest does not depend on how the input is split. After 10 bytes, a call with 100 takes 54
// to complete the block, compresses it and keeps the other 46. Between calls buffered_ stays
// within 0 to 63.
void Has160::Update(const void* data, std::size_t len)
{
    const auto* p = static_cast<const std::uint8_t*>(data);
    total_ += len;
    if (buffered_) {
        const std::size_t take = len < 64 - buffered_ ? len : 64 - buffered_;
        std::memcpy(buffer_ + buffered_, p, take);
        buffered_ += take;
        p += take;
        len -= take;
        if (buffered_ < 64)
            return;
        Compress(buffer_);
        buffered_ = 0;
    }
    // Whole blocks are compressed straight from the caller's memory without passing through
    // buffer_.
    for (; len >= 64; p += 64, len -= 64)
        Compress(p);
    if (len) {
        std::memcpy(buffer_, p, len);
        buffered_ = len;
    }
}

void Has160::Final(std::uint8_t digest[kDigestSize])
{
    // Has to be read before the padding goes in, because Update adds those bytes to total_ as
    // well.
    const std::uint64_t bits = total_ * 8;
    std::uint8_t pad[72] = {0x80};
    // Pads up to 56 bytes modulo 64, leaving 8 for the length. With 3 bytes buffered it is 53;
    // with 60 the length no longer fits, so 120 - 60 = 60 bytes run into an extra block. The
    // result is 1 to 64, so the 0x80 marker is always included.
    const std::size_t padLen = (buffered_ < 56 ? 56 : 120) - buffered_;
    std::uint8_t lenBytes[8];
    for (int i = 0; i < 8; ++i)
        lenBytes[i] = static_cast<std::uint8_t>(bits >> (8 * i));  // little-endian bit count
    Update(pad, padLen);
    // Completes the last block, so Compress has run on everything before h_ is read.
    Update(lenBytes, 8);
    for (int i = 0; i < 5; ++i)
        Store32(digest + 4 * i, h_[i]);
    OPENSSL_cleanse(buffer_, sizeof buffer_);
}

void Has160::Digest(const void* data, std::size_t len, std::uint8_t digest[kDigestSize])
{
    Has160 h;
    h.Update(data, len);
    h.Final(digest);
}

}  // namespace cyphane
