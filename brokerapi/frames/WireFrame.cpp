/*
 * Turns the parts of a frame into bytes and reads them back. Build makes what goes on the wire,
 * while BuildInner and ParseInner handle the same layout without the start and end bytes. The
 * three functions share no state, so each result depends only on its arguments.
 */
#include "brokerapi/frames/WireFrame.h"

namespace vexa {

std::optional<Bytes> WireFrame::Build(std::uint8_t flags, std::uint8_t requestId, char type, ByteView payload)
{
    if (payload.size() + 3 > wire::kMaxFrameLength)
        return std::nullopt;
    Bytes out;
    // 7 is STX, two length bytes, three head bytes and ETX. A 300-byte payload gives len = 303 =
    // 0x012F, written as 01 2F, and 307 bytes in all.
    out.reserve(payload.size() + 7);
    out.push_back(wire::kStx);
    const std::size_t len = payload.size() + 3;
    out.push_back(std::uint8_t(len >> 8));
    out.push_back(std::uint8_t(len & 0xFF));
    out.push_back(flags);
    out.push_back(requestId);
    out.push_back(std::uint8_t(type));
    out.insert(out.end(), payload.begin(), payload.end());
    out.push_back(wire::kEtx);
    return out;
}

Bytes WireFrame::BuildInner(std::uint8_t flags, std::uint8_t requestId, char type, ByteView payload)
{
    Bytes out;
    out.reserve(payload.size() + wire::kHeadSize);
    const std::size_t len = payload.size() + 3;
    out.push_back(std::uint8_t((len >> 8) & 0xFF));
    out.push_back(std::uint8_t(len & 0xFF));
    out.push_back(flags);
    out.push_back(requestId);
    out.push_back(std::uint8_t(type));
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

std::optional<FrameView> WireFrame::ParseInner(ByteView inner)
{
    if (inner.size() < wire::kHeadSize)
        return std::nullopt;
    FrameView v;
    v.length = std::uint16_t((inner[0] << 8) | inner[1]);
    v.flags = inner[2];
    v.requestId = inner[3];
    v.type = char(inner[4]);
    // The payload is a view into inner, so the FrameView is valid only while the caller's buffer
    // lives unchanged.
    v.payload = inner.subspan(wire::kHeadSize);
    return v;
}

}  // namespace vexa
