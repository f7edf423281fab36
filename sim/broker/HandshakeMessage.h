// The simulated broker's own reader and writer of the digest-headed handshake messages, kept
// apart from the client library's so that a misreading of the format on one side shows up as a
// failed handshake instead of cancelling out. Only the hash primitives are shared.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// Ways to spoil a header that a client must refuse.
struct MessageDamage {
    bool lowerCaseHex = false;
    bool wrongDigest = false;
};

class HandshakeMessage {
public:
    enum class Tag { Md5, Has, Sha };
    using Damage = MessageDamage;

    static std::string Wrap(std::string_view text, Tag tag = Tag::Has, Damage damage = {});
    // The text of a message whose header and digest check out, or nothing.
    static std::optional<std::string> Unwrap(std::string_view message);
};
