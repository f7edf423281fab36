/*
 * Computes where a payload is cut and which flags each frame carries, without touching the bytes.
 * Both entry points use Cut, except that an encrypted request becomes a single piece. Pieces are
 * contiguous and in sending order.
 */
#include "brokerapi/frames/FragmentPlan.h"

#include <algorithm>

#include "brokerapi/frames/WireFrame.h"

namespace vexa {
namespace {

std::vector<FramePiece> Cut(std::uint8_t flags, std::size_t n, std::size_t piece, bool keepFlags)
{
    const std::uint8_t base = flags & ~wire::kFragmentMask;
    // A frame's length field holds at most 0xFFFF = payload + 3, so a piece never exceeds 0xFFFF + 2.
    piece = std::clamp<std::size_t>(piece, wire::kHeadSize + 1, wire::kMaxFrameLength + 2);
    // The clamp keeps this at 1 or more, so the division below cannot be by zero.
    const std::size_t chunk = piece - wire::kHeadSize;
    if (n <= chunk)
        return {{0, n, std::uint8_t(base | wire::kFragmentLast)}};
    const std::uint8_t later = keepFlags ? base : 0;
    std::vector<FramePiece> out;
    out.push_back({0, chunk, std::uint8_t(base | wire::kFragmentFirst)});
    std::size_t off = chunk;
    // With a piece of 3070, chunk is 3065: 7000 bytes give 3065, one middle of 3065 and a last of
    // 870, while 6130 bytes end with an empty last piece.
    const std::size_t middles = (n - chunk) / chunk;
    for (std::size_t i = 0; i < middles; ++i, off += chunk)
        out.push_back({off, chunk, std::uint8_t(later | wire::kFragmentMiddle)});
    out.push_back({off, n - off, std::uint8_t(later | wire::kFragmentLast)});
    return out;
}

}  // namespace

std::vector<FramePiece> FragmentPlan::ForRequest(std::uint8_t flags, std::size_t payloadSize, std::size_t piece)
{
    if (flags & wire::kEncrypted)
        return {{0, payloadSize, std::uint8_t((flags & ~wire::kFragmentMask) | wire::kFragmentLast)}};
    return Cut(flags, payloadSize, piece, false);
}

std::vector<FramePiece> FragmentPlan::ForRealText(std::uint8_t flags, std::size_t textSize)
{
    return Cut(flags, textSize, wire::kDefaultPiece, true);
}

}  // namespace vexa
