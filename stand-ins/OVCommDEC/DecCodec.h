#pragma once
// The encoding of server data that the decoder library undoes (GB_DEC, GB_DEC_A) and the simulated
// relay server applies: every byte is XORed with the key "OVCommDEC" repeated from the first byte
// on, and the result is written in standard Base64 (RFC 4648, '=' padding, no line breaks). The
// encoded text is plain ASCII, so it passes packet tags and every code page unchanged.
// Decoding text that is not such Base64 (bad character, wrong length) gives the empty text.
// No state; any thread.
#include <optional>
#include <string>
#include <string_view>

namespace ovdec {

inline constexpr std::string_view kKey = "OVCommDEC";

std::string Encode(std::string_view plain);
// None when `encoded` is not valid Base64 of the form above.
std::optional<std::string> Decode(std::string_view encoded);

}  // namespace ovdec
