/*
 * Builds one outgoing frame, with the body view moving from the caller's payload to the encrypted
 * and then the compressed bytes. On an error the wire bytes stay empty, so callers must check the
 * code first.
 */
#include "brokerapi/frames/FrameEncoder.h"

#include "brokerapi/frames/LzoCodec.h"

namespace vexa {

EncodedFrame FrameEncoder::Encode(std::uint8_t flags, std::uint8_t requestId, char type, ByteView payload,
                                  FrameCipher* cipher)
{
    EncodedFrame r;
    Bytes encrypted;
    ByteView body = payload;
    if (flags & wire::kEncrypted) {
        if (!cipher || !cipher->established() || !cipher->encrypt(payload, encrypted, wire::kEncryptRoom) ||
            encrypted.size() > wire::kEncryptRoom) {
            r.error = -17;
            return r;
        }
        body = encrypted;
    }
    Bytes compressed;
    if (flags & wire::kCompressed) {
        compressed = LzoCodec::Compress(body);
        body = compressed;
    }
    // The frame limit applies to the final body, after encryption and compression, not to the
    // caller's payload size.
    auto frame = WireFrame::Build(flags, requestId, type, body);
    if (!frame) {
        r.error = -10;
        return r;
    }
    r.wire = std::move(*frame);
    return r;
}

}  // namespace vexa
