#pragma once
// The receive side of a frame after it was cut: decompress (bounded by the path's room), then
// decrypt (reply path only), rewriting the length bytes for the plain payload. A frame whose
// payload would decompress past its room is dropped whole; one that is merely not valid LZO or
// does not decrypt keeps its head with an empty payload, which the reply path reports as such.
#include <cstddef>
#include <optional>

#include "brokerapi/frames/FrameCipher.h"
#include "brokerapi/frames/WireFrame.h"

namespace vexa {

class FrameDecoder {
public:
    // Reply path: room 5120, decrypts with `cipher` when flagged. Input and output are the inner
    // form (length, flags, id, type, payload). nullopt: drop the frame.
    static std::optional<Bytes> DecodeReply(ByteView inner, FrameCipher* cipher);
    // Real-time path: room 10236, never decrypted.
    static std::optional<Bytes> DecodeRealTime(ByteView inner);
    // The same without an allocation per frame: the decoded frame is written to the front of
    // `scratch`, which the caller keeps from frame to frame (it only ever grows); its length.
    static std::optional<std::size_t> DecodeRealTimeInto(ByteView inner, Bytes& scratch);

private:
    static std::optional<Bytes> Decode(ByteView inner, std::size_t room, FrameCipher* cipher, bool decrypt);
};

}  // namespace vexa
