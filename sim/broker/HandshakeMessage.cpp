/*
 * Writes and checks messages that carry a digest of their own text in front. Both directions
 * compute the digest with the same helper, so Unwrap accepts what an undamaged Wrap produces. The
 * layout is a 4-character tag, a five-digit count of hex characters, a space, the hex digest, a
 * space and the text.
 */
#include "sim/broker/HandshakeMessage.h"

#include "securechannel/Has160.h"

#include <openssl/evp.h>

#include <cctype>
#include <cstdio>
#include <vector>

using cyphane::Has160;

namespace {

std::vector<unsigned char> DigestOf(std::string_view text, HandshakeMessage::Tag tag)
{
    if (tag == HandshakeMessage::Tag::Md5) {
        std::vector<unsigned char> d(16);
        unsigned n = 0;
        EVP_Digest(text.data(), text.size(), d.data(), &n, EVP_md5(), nullptr);
        return d;
    }
    std::vector<unsigned char> d(Has160::kDigestSize);
    Has160::Digest(text.data(), text.size(), d.data());  // "SHA " is HAS-160 as well
    return d;
}

const char* TagText(HandshakeMessage::Tag tag)
{
    switch (tag) {
    case HandshakeMessage::Tag::Md5:
        return "MD5 ";
    case HandshakeMessage::Tag::Has:
        return "HAS ";
    case HandshakeMessage::Tag::Sha:
        return "SHA ";
    }
    return "HAS ";
}

}  // namespace

std::string HandshakeMessage::Wrap(std::string_view text, Tag tag, Damage damage)
{
    std::vector<unsigned char> digest = DigestOf(text, tag);
    // Flipping one bit keeps the header well formed, so only the digest comparison can refuse it.
    if (damage.wrongDigest)
        digest[0] ^= 0x01;
    std::string hex;
    char two[3];
    for (unsigned char b : digest) {
        std::snprintf(two, sizeof two, damage.lowerCaseHex ? "%02x" : "%02X", b);
        hex += two;
    }
    char count[8];
    // The count is of hex characters, not bytes: a 16-byte MD5 digest gives "00032 ".
    std::snprintf(count, sizeof count, "%05zu ", hex.size());
    return std::string(TagText(tag)) + count + hex + " " + std::string(text);
}

std::optional<std::string> HandshakeMessage::Unwrap(std::string_view message)
{
    // Ten characters cover the tag and the count, so both substr calls below stay in range.
    if (message.size() < 10)
        return std::nullopt;
    Tag tag;
    const std::string_view head = message.substr(0, 4);
    if (head == "MD5 ")
        tag = Tag::Md5;
    else if (head == "HAS ")
        tag = Tag::Has;
    else if (head == "SHA ")
        tag = Tag::Sha;
    else
        return std::nullopt;
    const std::size_t digits = tag == Tag::Md5 ? 32 : 40;
    char expectCount[8];
    std::snprintf(expectCount, sizeof expectCount, "%05zu ", digits);
    // The size test must come before the index. For HAS the header is 4 + 6 + 40 + 1 = 51
    // characters, so the separator is at 50 and an empty text is still accepted.
    if (message.substr(4, 6) != expectCount || message.size() < 11 + digits || message[10 + digits] != ' ')
        return std::nullopt;
    const std::string_view text = message.substr(11 + digits);
    const std::vector<unsigned char> digest = DigestOf(text, tag);
    static const char kHex[] = "0123456789ABCDEF";
    // Each digest byte is compared as two upper-case digits, so a lower-case letter is refused
    // even when its value is right.
    for (std::size_t i = 0; i < digest.size(); ++i)
        if (message[10 + 2 * i] != kHex[digest[i] >> 4] || message[11 + 2 * i] != kHex[digest[i] & 15])
            return std::nullopt;
    return std::string(text);
}
