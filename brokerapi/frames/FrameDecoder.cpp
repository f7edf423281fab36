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
    Bytes payload(view->payload.begin(), view->payload.end());
    bool bad = false;
    if (view->flags & wire::kCompressed) {
        Bytes out;
        switch (LzoCodec::Decompress(payload, room, out)) {
        case LzoCodec::Result::Ok:
            payload = std::move(out);
            break;
        case LzoCodec::Result::Overflow:
            return std::nullopt;
        case LzoCodec::Result::Invalid:
            bad = true;
            break;
        }
    }
    if (!bad && decrypt && (view->flags & wire::kEncrypted)) {
        Bytes out;
        if (cipher && cipher->established() && cipher->decrypt(payload, out))
            payload = std::move(out);
        else
            bad = true;
    }
    if (bad)
        payload.clear();
    return WireFrame::BuildInner(view->flags, view->requestId, view->type, payload);
}

}  // namespace vexa
