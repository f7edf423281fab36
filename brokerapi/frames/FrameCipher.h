#pragma once
// The block encryption a connection applies to encrypt-flagged payloads. The request connection's
// secure session implements it; frames that need it without an established session fail. Called
// on the sending thread and the socket thread: implementations guard their own state.
#include <cstddef>

#include "brokerapi/frames/WireFrame.h"

namespace vexa {

class FrameCipher {
public:
    virtual ~FrameCipher() = default;
    virtual bool established() const = 0;
    // Encrypts into `out`, which must not exceed maxOut bytes; false on any failure.
    virtual bool encrypt(ByteView plain, Bytes& out, std::size_t maxOut) = 0;
    virtual bool decrypt(ByteView encrypted, Bytes& out) = 0;
};

}  // namespace vexa
