// Encryption of one request block with an established session key, in the suite the key was
// made for: 1/2 MD5 + data under RC4, 3/4 RC5-32/12 ECB, 5 HAS-160 + data + padding under
// SEED-CBC. Each block stands alone. Only reads the key, so calls may run on several threads;
// on any failure nothing is written to out.
#pragma once

#include "securechannel/CyphaneCtx.h"

namespace cyphane {

class BlockCipher {
public:
    static int Encrypt(const SessionKeyRecord& key, std::uint8_t* out, int outSize, int* outLen, const std::uint8_t* in,
                       int inLen);
    static int Decrypt(const SessionKeyRecord& key, std::uint8_t* out, int outSize, int* outLen, const std::uint8_t* in,
                       int inLen);

    // Cipher-text length of suite 5 for n data bytes: the digest, the data and at least one pad byte.
    // Wider than int, so that a length near INT_MAX is refused as too big instead of wrapping.
    static long long PaddedLength(int n) { return ((static_cast<long long>(n) + 20) / 16 + 1) * 16; }
};

}  // namespace cyphane
