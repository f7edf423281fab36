#pragma once
// The byte strings every part of the library passes around: owned bytes and a view of bytes.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace vexa {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;
inline ByteView AsBytes(std::string_view s)
{
    return ByteView(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
}

}  // namespace vexa
