/*
 * Packs bytes into Base64 text after XORing them with the repeating key, and undoes it. Both
 * directions treat three bytes as one 24-bit number cut into four 6-bit digits. Encode applies the
 * key while it reads, whereas Decode removes it in a last pass over the rebuilt bytes. Value is
 * the inverse of kAlphabet, and its -1 is what makes Decode refuse a foreign character.
 */
#include "stand-ins/OVCommDEC/DecCodec.h"

namespace ovdec {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Value(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

}  // namespace

std::string Encode(std::string_view plain)
{
    std::string out;
    // Rounds up to whole groups: 4 bytes reserve (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((plain.size() + 2) / 3 * 4);
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(plain[i] ^ kKey[i % kKey.size()]); };
    for (std::size_t i = 0; i < plain.size(); i += 3) {
        const std::size_t left = plain.size() - i;
        unsigned v = byte(i) << 16;
        if (left > 1)
            v |= byte(i + 1) << 8;
        if (left > 2)
            v |= byte(i + 2);
        out.push_back(kAlphabet[(v >> 18) & 63]);
        out.push_back(kAlphabet[(v >> 12) & 63]);
        // A missing byte leaves its bits zero in v and its digit becomes '='. For "A", v is
        // 0x0E0000, the digits are 3 and 32, and the text is "Dg==".
        out.push_back(left > 1 ? kAlphabet[(v >> 6) & 63] : '=');
        out.push_back(left > 2 ? kAlphabet[v & 63] : '=');
    }
    return out;
}

std::optional<std::string> Decode(std::string_view encoded)
{
    // Empty input passes this test and decodes to an empty string, not to nullopt.
    if (encoded.size() % 4 != 0)
        return std::nullopt;
    std::string out;
    out.reserve(encoded.size() / 4 * 3);
    for (std::size_t i = 0; i < encoded.size(); i += 4) {
        const bool last = i + 4 == encoded.size();
        int pad = 0;
        unsigned v = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = encoded[i + k];
            int d;
            // Elsewhere '=' falls through to Value, which gives -1, so "D===" fails at its second
            // character.
            if (c == '=' && last && k >= 2) {
                ++pad;
                d = 0;
            } else {
                if (pad)  // data after padding
                    return std::nullopt;
                d = Value(c);
                if (d < 0)
                    return std::nullopt;
            }
            v = (v << 6) | static_cast<unsigned>(d);
        }
        const char bytes[3] = {static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
        // One '=' keeps two of the three bytes, two keep one.
        out.append(bytes, 3 - pad);
    }
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<char>(out[i] ^ kKey[i % kKey.size()]);
    return out;
}

}  // namespace ovdec
