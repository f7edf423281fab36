// Feeds arbitrary blocks to the block decryption of every suite. With the high bit of the first
// byte set the rest is taken as a plaintext and SEED-CBC-encrypted first, so the padding removal
// and digest check of suite 5 see chosen plaintexts instead of noise.
#include "securechannel/BlockCipher.h"
#include "securechannel/CryptoProvider.h"
#include "securechannel/SessionIv.h"

#include <cstdint>
#include <vector>

using namespace cyphane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2 || size > 8192)
        return 0;
    SessionKeyRecord key;
    key.suite = data[0] % 7;
    for (int i = 0; i < 16; ++i)
        key.key[i] = static_cast<std::uint8_t>(i * 17);
    const int outSize = data[1] * 24;
    std::vector<std::uint8_t> in(data + 2, data + size);
    if ((data[0] & 0x80) && in.size() % 16 == 0 && !in.empty()) {
        std::vector<std::uint8_t> cipher(in.size());
        CryptoProvider::Instance()->SeedCbc(true, key.key, kSessionIv, in.data(), in.size(), cipher.data());
        in.swap(cipher);
        key.suite = 5;
    }
    std::vector<std::uint8_t> out(static_cast<std::size_t>(outSize));
    int outLen = 0;
    BlockCipher::Decrypt(key, out.data(), outSize, &outLen, in.data(), static_cast<int>(in.size()));
    BlockCipher::Encrypt(key, out.data(), outSize, &outLen, in.data(), static_cast<int>(in.size()));
    return 0;
}
