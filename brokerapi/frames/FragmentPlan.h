#pragma once
// How a message is cut into frames. A TR request of n payload bytes with piece size P (head and
// payload bytes per frame) goes as one frame when 5 + n fits in P, else as a first frame carrying
// the flags and P - 5 bytes, middle frames of P - 5 plain bytes, and a last frame with the rest
// (possibly none). An encrypt-flagged request is never cut: its later pieces would go in clear,
// so it always travels as one encrypted frame. Pure; any thread.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vexa {

struct FramePiece {
    std::size_t offset = 0;  // into the payload
    std::size_t size = 0;
    std::uint8_t flags = 0;  // flags of this frame, fragment number included
};

class FragmentPlan {
public:
    static std::vector<FramePiece> ForRequest(std::uint8_t flags, std::size_t payloadSize, std::size_t piece);
    // Registration texts: fixed piece of 3070, the head's flags kept in every frame.
    static std::vector<FramePiece> ForRealText(std::uint8_t flags, std::size_t textSize);
};

}  // namespace vexa
