// The initialisation vector of suite 5, shared with the server: 14 printable characters and the
// bytes 0xFF 0x00. Every block chains from it, so equal leading plaintext blocks give equal
// cipher blocks. That weakness belongs to the broker's protocol: a per-block IV can only come
// with a server that sends and expects one, so the client keeps the fixed value here.
#pragma once

#include <cstdint>

namespace cyphane {

inline constexpr std::uint8_t kSessionIv[16] = {'C', 'Y', 'S', 'P', '3', '.', '1',  '-',
                                                'S', 'E', 'E', 'D', 'I', 'V', 0xFF, 0x00};

}  // namespace cyphane
