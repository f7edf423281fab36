#include "brokerapi/frames/FrameDecoder.h"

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

std::optional<Bytes> FrameDecoder::Decode(ByteView inner, std::size_t room, FrameCipher* cipher, bool decrypt)
{
    auto view = WireFrame::ParseInner(inner);
    if (!view)
        return std::nullopt;
    // Read where it lies: a copy is made only by a step that changes it.
    ByteView payload = view->payload;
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
