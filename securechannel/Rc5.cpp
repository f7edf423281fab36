/*
 * Implements the RC5 key schedule and single-block transforms. The constructor expands the key
 * into the word table s_, which both directions then only read. Each loads its whole block before
 * storing, so in and out may be the same buffer.
 */
#include "securechannel/Rc5.h"
#include "securechannel/LittleEndian.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <cstring>

namespace cyphane {

namespace {

// The count comes from data words, so it is reduced modulo 32, and 0 is handled apart because a
// shift by 32 is undefined.
inline std::uint32_t Rotl(std::uint32_t x, std::uint32_t n)
{
    n &= 31;
    return n ? (x << n) | (x >> (32 - n)) : x;
}

inline std::uint32_t Rotr(std::uint32_t x, std::uint32_t n)
{
    n &= 31;
    return n ? (x >> n) | (x << (32 - n)) : x;
}

}  // namespace

Rc5::Rc5(const std::uint8_t key[kKeySize])
{
    constexpr std::uint32_t P32 = 0xB7E15163u, Q32 = 0x9E3779B9u;
    constexpr int t = 2 * (kRounds + 1);
    constexpr int c = kKeySize / 4;
    std::uint32_t l[c];
    for (int i = 0; i < c; ++i)
        l[i] = Load32(key + 4 * i);
    s_[0] = P32;
    for (int i = 1; i < t; ++i)
        s_[i] = s_[i - 1] + Q32;
    std::uint32_t a = 0, b = 0;
    // With t = 26 and c = 4 this makes 78 passes, three over the whole table.
    for (int k = 0, i = 0, j = 0; k < 3 * std::max(t, c); ++k) {
        a = s_[i] = Rotl(s_[i] + a + b, 3);
        b = l[j] = Rotl(l[j] + a + b, a + b);
        i = (i + 1) % t;
        j = (j + 1) % c;
    }
    OPENSSL_cleanse(l, sizeof l);
}

Rc5::~Rc5()
{
    OPENSSL_cleanse(s_, sizeof s_);
}

void Rc5::EncryptBlock(const std::uint8_t in[kBlockSize], std::uint8_t out[kBlockSize]) const
{
    std::uint32_t a = Load32(in) + s_[0];
    std::uint32_t b = Load32(in + 4) + s_[1];
    for (int i = 1; i <= kRounds; ++i) {
        a = Rotl(a ^ b, b) + s_[2 * i];
        b = Rotl(b ^ a, a) + s_[2 * i + 1];
    }
    Store32(out, a);
    Store32(out + 4, b);
}

void Rc5::DecryptBlock(const std::uint8_t in[kBlockSize], std::uint8_t out[kBlockSize]) const
{
    std::uint32_t a = Load32(in);
    std::uint32_t b = Load32(in + 4);
    for (int i = kRounds; i >= 1; --i) {
        // Undoes the encryption round backwards: b goes first, since it was mixed with the a that
        // is still in hand.
        b = Rotr(b - s_[2 * i + 1], a) ^ a;
        a = Rotr(a - s_[2 * i], b) ^ b;
    }
    Store32(out, a - s_[0]);
    Store32(out + 4, b - s_[1]);
}

}  // namespace cyphane
