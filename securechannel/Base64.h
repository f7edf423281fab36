// Base64 of the handshake (standard alphabet, '=' padding, no line breaks). Decoding is strict:
// a length that is not a multiple of four, a foreign character or misplaced padding is refused,
// because OpenSSL's block decoder skips blanks and counts padding into the length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cyphane {

class Base64 {
public:
    static std::string Encode(const std::uint8_t* data, std::size_t len);
    static std::optional<std::vector<std::uint8_t>> Decode(const char* text, std::size_t len);
};

}  // namespace cyphane
