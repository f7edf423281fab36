// Test helpers shared by the primitive and digest-header tests: bytes written as upper-case hex
// (as the published vectors and the digest header write them), hex read back into bytes, and the
// HAS-160 digest of a text in that form.
#pragma once

#include "securechannel/Has160.h"

#include <cstdint>
#include <string>
#include <vector>

using cyphane::Has160;

inline std::vector<std::uint8_t> FromHex(const std::string& hex)
{
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

inline std::string ToHex(const std::uint8_t* p, std::size_t n)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string s;
    for (std::size_t i = 0; i < n; ++i) {
        s += kHex[p[i] >> 4];
        s += kHex[p[i] & 15];
    }
    return s;
}

inline std::string Has160Hex(const std::string& text)
{
    std::uint8_t d[Has160::kDigestSize];
    Has160::Digest(text.data(), text.size(), d);
    return ToHex(d, sizeof d);
}
