// The simulated broker's suite-5 block cipher: HAS-160 of the data, the data, 0x80 and zero
// bytes to a multiple of 16, under SEED-CBC with the session key and the shared fixed IV. As the
// server it is strict where the client is lenient: decryption demands the 0x80 marker.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class SessionCipher {
public:
    explicit SessionCipher(const std::array<std::uint8_t, 16>& key) : key_(key) {}

    std::string Encrypt(std::string_view data) const;
    std::optional<std::string> Decrypt(std::string_view block) const;

private:
    std::array<std::uint8_t, 16> key_;
};
