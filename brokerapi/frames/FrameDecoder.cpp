/*
 * Turns a cut frame into one with a plain payload, undoing the sender's steps in reverse:
 * decompress first, then decrypt. The reply path and the allocating real-time path share Decode;
 * DecodeRealTimeInto writes the same kind of result into a buffer the caller reuses. Flags are
 * passed on as received, so a decoded frame must not be decoded again.
 */
#include "brokerapi/frames/FrameDecoder.h"

#include <algorithm>
#include <cstring>

#include "brokerapi/frames/LzoCodec.h"

namespace vexa {

std::optional<Bytes> FrameDecoder::DecodeReply(ByteView inner, FrameCipher* cipher)
{
    return Decode(inner, wire::kReplyRoom, cipher, true);
}

std::optional<Bytes> FrameDecoder::DecodeRealTime(ByteView inner)
{
    return Decode(inner, wire::kRealTimeRoom, nullptr, false);
}

std::optional<std::size_t> FrameDecoder::DecodeRealTimeInto(ByteView inner, Bytes& scratch)
{
    auto view = WireFrame::ParseInner(inner);
    if (!view)
        return std::nullopt;
    const ByteView payload = view->payload;
    // An uncompressed payload is not bound by the room, so the larger of the two sizes is
    // reserved. The input must not lie inside scratch, since the resize can move it before the
    // payload is read.
    const std::size_t need = wire::kHeadSize + std::max(wire::kRealTimeRoom, payload.size());
    if (scratch.size() < need)
        scratch.resize(need);
    std::uint8_t* out = scratch.data() + wire::kHeadSize;
    std::size_t length = payload.size();
    if (view->flags & wire::kCompressed) {
        // Invalid LZO keeps the head with an empty payload, as the copying path does.
        if (LzoCodec::DecompressInto(payload, out, wire::kRealTimeRoom, length) == LzoCodec::Result::Overflow)
            return std::nullopt;
    } else if (length > 0) {
        std::memcpy(out, payload.data(), length);
    }
    // The length covers flags, id and type as well: 100 payload bytes give 103, written as 0x00
    // 0x67.
    const std::size_t l = length + 3;
    scratch[0] = std::uint8_t((l >> 8) & 0xFF);
    scratch[1] = std::uint8_t(l & 0xFF);
    scratch[2] = view->flags;
    scratch[3] = view->requestId;
    scratch[4] = std::uint8_t(view->type);
    // Scratch may be longer than the frame and hold older bytes behind it, so only this many bytes
    // are valid.
    return wire::kHeadSize + length;
}

std::optional<Bytes> FrameDecoder::Decode(ByteView inner, std::size_t room, FrameCipher* cipher, bool decrypt)
{
    auto view = WireFrame::ParseInner(inner);
    if (!view)
        return std::nullopt;
    // Read where it lies: a copy is made only by a step that changes it.
    ByteView payload = view->payload;
    // These two buffers back the payload view, so they must live until BuildInner has run.
    Bytes decompressed;
    Bytes decrypted;
    bool bad = false;
    if (view->flags & wire::kCompressed) {
        switch (LzoCodec::Decompress(payload, room, decompressed)) {
        case LzoCodec::Result::Ok:
            payload = decompressed;
            break;
        case LzoCodec::Result::Overflow:
            return std::nullopt;
        case LzoCodec::Result::Invalid:
            bad = true;
            break;
        }
    }
    // Without the decrypt switch, an encrypt-flagged payload is passed on still encrypted.
    if (!bad && decrypt && (view->flags & wire::kEncrypted)) {
        if (cipher && cipher->established() && cipher->decrypt(payload, decrypted))
            payload = decrypted;
        else
            bad = true;
    }
    if (bad)
        payload = {};
    return WireFrame::BuildInner(view->flags, view->requestId, view->type, payload);
}

}  // namespace vexa
