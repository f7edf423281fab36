// RC5-32/12 (32-bit words, 12 rounds) with a 16-byte key, ECB over 8-byte blocks, for block
// suites 3 and 4. Debian's OpenSSL is built without RC5, so the cipher lives here. An object
// holds one key schedule, wiped when it goes; it may be shared read-only between threads.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cyphane {

class Rc5 {
public:
    static constexpr int kRounds = 12;
    static constexpr std::size_t kKeySize = 16;
    static constexpr std::size_t kBlockSize = 8;

    explicit Rc5(const std::uint8_t key[kKeySize]);
    ~Rc5();
    Rc5(const Rc5&) = delete;
    Rc5& operator=(const Rc5&) = delete;

    void EncryptBlock(const std::uint8_t in[kBlockSize], std::uint8_t out[kBlockSize]) const;
    void DecryptBlock(const std::uint8_t in[kBlockSize], std::uint8_t out[kBlockSize]) const;

private:
    std::uint32_t s_[2 * (kRounds + 1)];
};

}  // namespace cyphane
