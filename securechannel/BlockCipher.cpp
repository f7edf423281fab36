#include "securechannel/BlockCipher.h"

#include "securechannel/CryptoProvider.h"
#include "securechannel/CyphaneS.h"
#include "securechannel/Has160.h"
#include "securechannel/Rc5.h"
#include "securechannel/SessionIv.h"

#include <cstring>

namespace cyphane {

namespace {

constexpr int kMd5Size = 16;
constexpr int kHasSize = 20;

bool ValidArgs(std::uint8_t* out, int outSize, int* outLen, const std::uint8_t* in, int inLen)
{
    return outLen && inLen >= 0 && (in || inLen == 0) && (out || outSize <= 0);
}

int Rc5Apply(const SessionKeyRecord& key, bool encrypt, std::uint8_t* out, int outSize, int* outLen,
             const std::uint8_t* in, int inLen)
{
    // The server's format carries a terminating zero behind the data.
    if (static_cast<long long>(inLen) + 1 > outSize)
        return CY_E_BUFFER;
    const Rc5 rc5(key.key);
    const int whole = inLen / 8 * 8;
    // Pieces of 4096 bytes hold whole 8-byte blocks, so ECB over the whole run gives the same bytes.
    for (int i = 0; i < whole; i += 8) {
        if (encrypt)
            rc5.EncryptBlock(in + i, out + i);
        else
            rc5.DecryptBlock(in + i, out + i);
    }
    if (inLen > whole)
        std::memmove(out + whole, in + whole, static_cast<std::size_t>(inLen - whole));  // a short tail stays clear
    out[inLen] = 0;
    *outLen = inLen;
    return CY_OK;
}

int Rc4Encrypt(const SessionKeyRecord& key, std::uint8_t* out, int outSize, int* outLen, const std::uint8_t* in,
               int inLen)
{
    const CryptoProvider* crypto = CryptoProvider::Instance();
    if (static_cast<long long>(inLen) + kMd5Size > outSize)
        return CY_E_BUFFER;
    SecretBytes work(static_cast<std::size_t>(inLen) + kMd5Size);
    crypto->Md5Digest(in, static_cast<std::size_t>(inLen), work.data());
    if (inLen)
        std::memcpy(work.data() + kMd5Size, in, static_cast<std::size_t>(inLen));
    if (!crypto->Rc4(key.key, work.data(), work.size(), out))
        return CY_E_RANGE;
    *outLen = inLen + kMd5Size;
    return CY_OK;
}

int Rc4Decrypt(const SessionKeyRecord& key, std::uint8_t* out, int outSize, int* outLen, const std::uint8_t* in,
               int inLen)
{
    const CryptoProvider* crypto = CryptoProvider::Instance();
    if (inLen < kMd5Size)
        return CY_E_RANGE;
    SecretBytes work(static_cast<std::size_t>(inLen));
    if (!crypto->Rc4(key.key, in, work.size(), work.data()))
        return CY_E_RANGE;
    std::uint8_t digest[kMd5Size];
    const int n = inLen - kMd5Size;
    crypto->Md5Digest(work.data() + kMd5Size, static_cast<std::size_t>(n), digest);
    if (std::memcmp(digest, work.data(), kMd5Size) != 0)
        return CY_E_DIGEST;
    if (n > outSize)
        return CY_E_BUFFER;
    if (n)
        std::memcpy(out, work.data() + kMd5Size, static_cast<std::size_t>(n));
    *outLen = n;
    return CY_OK;
}

int SeedEncrypt(const SessionKeyRecord& key, std::uint8_t* out, int outSize, int* outLen, const std::uint8_t* in,
                int inLen)
{
    const long long padded = BlockCipher::PaddedLength(inLen);
    if (padded > outSize)
        return CY_E_BUFFER;
    SecretBytes work(static_cast<std::size_t>(padded), 0);
    Has160::Digest(in, static_cast<std::size_t>(inLen), work.data());
    if (inLen)
        std::memcpy(work.data() + kHasSize, in, static_cast<std::size_t>(inLen));
    work[static_cast<std::size_t>(kHasSize + inLen)] = 0x80;
    // The fixed IV is the protocol's (see SessionIv.h); only the server side can change it.
    if (!CryptoProvider::Instance()->SeedCbc(true, key.key, kSessionIv, work.data(), work.size(), out))
        return CY_E_RANGE;
    *outLen = static_cast<int>(padded);
    return CY_OK;
}

int SeedDecrypt(const SessionKeyRecord& key, std::uint8_t* out, int outSize, int* outLen, const std::uint8_t* in,
                int inLen)
{
    if (inLen == 0 || inLen % 16 != 0)
        return CY_E_RANGE;
    SecretBytes work(static_cast<std::size_t>(inLen));
    if (!CryptoProvider::Instance()->SeedCbc(false, key.key, kSessionIv, in, work.size(), work.data()))
        return CY_E_RANGE;
    // The protocol's padding rule: trailing zeros, then one marker byte dropped without checking
    // that it is 0x80. Being stricter here would refuse blocks the broker's servers may send; the
    // server side owns that fix. The HAS-160 check below is what catches damage.
    std::size_t len = work.size();
    while (len > 0 && work[len - 1] == 0)
        --len;
    if (len <= 1)
        return CY_E_RANGE;
    --len;
    // The caller's buffer must hold the digest and the data together (the 20 digest bytes count),
    // which is what callers of this channel size for; one sized by the cipher text, as the broker
    // library's is, always does. Checked before the digest length, so a short buffer reads as
    // -1000 first.
    if (static_cast<long long>(len) > outSize)
        return CY_E_BUFFER;
    if (len < static_cast<std::size_t>(kHasSize))
        return CY_E_RANGE;
    const int n = static_cast<int>(len) - kHasSize;
    std::uint8_t digest[kHasSize];
    Has160::Digest(work.data() + kHasSize, static_cast<std::size_t>(n), digest);
    if (std::memcmp(digest, work.data(), kHasSize) != 0)
        return CY_E_DIGEST;
    if (n)
        std::memcpy(out, work.data() + kHasSize, static_cast<std::size_t>(n));
    *outLen = n;
    return CY_OK;
}

// Either direction in the key's suite, the arguments checked first.
int Apply(const SessionKeyRecord& key, bool encrypt, std::uint8_t* out, int outSize, int* outLen,
          const std::uint8_t* in, int inLen)
{
    if (key.suite < 1 || key.suite > 5)
        return CY_E_SUITE;
    if (!ValidArgs(out, outSize, outLen, in, inLen))
        return CY_E_RANGE;
    switch (key.suite) {
    case 1:
    case 2:
        return (encrypt ? Rc4Encrypt : Rc4Decrypt)(key, out, outSize, outLen, in, inLen);
    case 3:
    case 4:
        return Rc5Apply(key, encrypt, out, outSize, outLen, in, inLen);
    case 5:
        return (encrypt ? SeedEncrypt : SeedDecrypt)(key, out, outSize, outLen, in, inLen);
    default:
        return CY_E_SUITE;
    }
}

}  // namespace

int BlockCipher::Encrypt(const SessionKeyRecord& key, std::uint8_t* out, int outSize, int* outLen,
                         const std::uint8_t* in, int inLen)
{
    return Apply(key, true, out, outSize, outLen, in, inLen);
}

int BlockCipher::Decrypt(const SessionKeyRecord& key, std::uint8_t* out, int outSize, int* outLen,
                         const std::uint8_t* in, int inLen)
{
    return Apply(key, false, out, outSize, outLen, in, inLen);
}

}  // namespace cyphane
