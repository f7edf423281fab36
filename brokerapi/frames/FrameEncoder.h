#pragma once
// Turns one piece of an outgoing message into wire bytes: encrypt (0x10), then compress (0x20),
// then lay out the frame. An encrypt-flagged piece is never sent in the clear: without an
// established cipher, or when the encrypted result would not fit its 5120 bytes, encoding fails
// with -17. Pure apart from the cipher; any thread.
#include <cstdint>

#include "brokerapi/frames/FrameCipher.h"
#include "brokerapi/frames/WireFrame.h"

namespace vexa {

struct EncodedFrame {
    int error = 0;  // 0, or the library's error code (-17 encryption, -10 too large for a frame)
    Bytes wire;
};

class FrameEncoder {
public:
    // `flags` already holds the fragment number.
    static EncodedFrame Encode(std::uint8_t flags, std::uint8_t requestId, char type, ByteView payload,
                               FrameCipher* cipher);
};

}  // namespace vexa
