/*
 * Converts between bytes and Base64 text in groups of three bytes and four characters, each group
 * passing through one 24-bit word. Encode fills a short last group with zero bits and marks it
 * with '='. Decode undoes this and gives up with nullopt at the first rule broken, so a caller
 * never sees a partial result.
 */
#include "securechannel/Base64.h"

namespace cyphane {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Gives -1 for '=' too, so padding that Decode has not accepted by position fails as a foreign
// character.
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

std::string Base64::Encode(const std::uint8_t* data, std::size_t len)
{
    std::string out;
    out.reserve((len + 2) / 3 * 4);
    for (std::size_t i = 0; i < len; i += 3) {
        const std::uint32_t b0 = data[i];
        const std::uint32_t b1 = i + 1 < len ? data[i + 1] : 0;
        const std::uint32_t b2 = i + 2 < len ? data[i + 2] : 0;
        // One byte 0x4D gives v = 0x4D0000, sextets 19 and 16, hence "TQ==".
        const std::uint32_t v = b0 << 16 | b1 << 8 | b2;
        out += kAlphabet[v >> 18 & 63];
        out += kAlphabet[v >> 12 & 63];
        out += i + 1 < len ? kAlphabet[v >> 6 & 63] : '=';
        out += i + 2 < len ? kAlphabet[v & 63] : '=';
    }
    return out;
}

std::optional<std::vector<std::uint8_t>> Base64::Decode(const char* text, std::size_t len)
{
    // Zero length passes and yields an empty vector, which differs from nullopt.
    if (len % 4 != 0)
        return std::nullopt;
    std::vector<std::uint8_t> out;
    out.reserve(len / 4 * 3);
    for (std::size_t i = 0; i < len; i += 4) {
        const bool last = i + 4 == len;
        int v[4];
        int pad = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = text[i + k];
            if (c == '=' && last && k >= 2) {
                ++pad;
                v[k] = 0;
                continue;
            }
            if (pad)  // data after padding
                return std::nullopt;
            v[k] = Value(c);
            if (v[k] < 0)
                return std::nullopt;
        }
        const std::uint32_t w =
            std::uint32_t(v[0]) << 18 | std::uint32_t(v[1]) << 12 | std::uint32_t(v[2]) << 6 | std::uint32_t(v[3]);
        out.push_back(std::uint8_t(w >> 16));
        // "TQ==" has pad 2, so just the top byte 0x4D is kept.
        if (pad < 2)
            out.push_back(std::uint8_t(w >> 8));
        if (pad < 1)
            out.push_back(std::uint8_t(w));
    }
    return out;
}

}  // namespace cyphane
