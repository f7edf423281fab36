/*
 * Seals data into whole 16-byte blocks with its digest inside, and opens such blocks again.
 * Decrypt() undoes Encrypt() step by step and returns nothing unless length, padding and digest
 * all hold. No state passes between calls, so each message stands alone under the same key and IV.
 */
#include "sim/broker/SessionCipher.h"

#include "securechannel/CryptoProvider.h"
#include "securechannel/Has160.h"
#include "securechannel/SessionIv.h"

#include <stdexcept>

using cyphane::CryptoProvider;
using cyphane::Has160;
using cyphane::kSessionIv;

std::string SessionCipher::Encrypt(std::string_view data) const
{
    std::string plain(Has160::kDigestSize, '\0');
    Has160::Digest(data.data(), data.size(), reinterpret_cast<std::uint8_t*>(plain.data()));
    plain += data;
    plain += '\x80';
    // Rounds up to the next multiple of 16: 5 bytes of data make 20 + 5 + 1 = 26, padded to 32,
    // while 11 bytes make exactly 32 and get no zeros.
    plain.resize((plain.size() + 15) / 16 * 16, '\0');
    std::string out(plain.size(), '\0');
    const CryptoProvider* crypto = CryptoProvider::Instance();
    if (!crypto || !crypto->SeedCbc(true, key_.data(), kSessionIv, reinterpret_cast<const std::uint8_t*>(plain.data()),
                                    plain.size(), reinterpret_cast<std::uint8_t*>(out.data())))
        throw std::runtime_error("SEED-CBC is not available");
    return out;
}

std::optional<std::string> SessionCipher::Decrypt(std::string_view block) const
{
    const CryptoProvider* crypto = CryptoProvider::Instance();
    if (!crypto || block.empty() || block.size() % 16 != 0)
        return std::nullopt;
    std::string plain(block.size(), '\0');
    if (!crypto->SeedCbc(false, key_.data(), kSessionIv, reinterpret_cast<const std::uint8_t*>(block.data()),
                         block.size(), reinterpret_cast<std::uint8_t*>(plain.data())))
        return std::nullopt;
    // The last non-zero byte must be the marker. Data that itself ends in zeros survives, because
    // the marker was written after it.
    const std::size_t marker = plain.find_last_not_of('\0');
    // At most 15 zeros may follow the marker, and it must lie past the digest, or the length
    // computed below would wrap around.
    if (marker == std::string::npos || static_cast<unsigned char>(plain[marker]) != 0x80 ||
        plain.size() - marker > 16 || marker < Has160::kDigestSize)
        return std::nullopt;
    std::string data = plain.substr(Has160::kDigestSize, marker - Has160::kDigestSize);
    std::uint8_t digest[Has160::kDigestSize];
    Has160::Digest(data.data(), data.size(), digest);
    if (plain.compare(0, Has160::kDigestSize, reinterpret_cast<const char*>(digest), Has160::kDigestSize) != 0)
        return std::nullopt;
    return data;
}
