#pragma once
// 32-bit words as the channel's ciphers and digest read and write them: little-endian, whatever
// the host's byte order (compilers turn these into one load or store on a little-endian host).
#include <cstdint>

namespace cyphane {

inline std::uint32_t Load32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

inline void Store32(std::uint8_t* p, std::uint32_t v)
{
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
    p[2] = std::uint8_t(v >> 16);
    p[3] = std::uint8_t(v >> 24);
}

}  // namespace cyphane
