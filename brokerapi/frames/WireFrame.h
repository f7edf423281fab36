#pragma once
// The one frame format of both broker connections: STX, big-endian length, flags, request id,
// type letter, payload, ETX. These helpers only lay out and read bytes; encryption, compression
// and fragmentation live in FrameEncoder/FrameDecoder/FragmentPlan. Pure functions, any thread.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "brokerapi/base/Bytes.h"

namespace vexa {

namespace wire {
inline constexpr std::uint8_t kStx = 0x02;
inline constexpr std::uint8_t kEtx = 0x03;

inline constexpr std::uint8_t kFragmentMask = 0x07;
inline constexpr std::uint8_t kFragmentFirst = 1;
inline constexpr std::uint8_t kFragmentMiddle = 2;
inline constexpr std::uint8_t kFragmentLast = 3;  // also a message in one frame
inline constexpr std::uint8_t kEncrypted = 0x10;
inline constexpr std::uint8_t kCompressed = 0x20;
inline constexpr std::uint8_t kReceivedCopy = 0x80;  // only in trace copies of received frames

// Head of a frame as the library passes it around: 2 length bytes, flags, request id, type.
inline constexpr std::size_t kHeadSize = 5;
inline constexpr std::size_t kMaxFrameLength = 0xFFFF;  // largest L the two length bytes hold

inline constexpr std::size_t kEncryptRoom = 5120;    // encryption output of one frame
inline constexpr std::size_t kReplyRoom = 5120;      // decompression room of reply frames
inline constexpr std::size_t kRealTimeRoom = 10236;  // decompression room of real-time frames
inline constexpr std::size_t kReceiveBuffer = 102400;
inline constexpr std::size_t kDefaultPiece = 3070;  // piece size when the caller set none
}  // namespace wire

// One frame without its start and end bytes, the form handed to the manager and trace windows.
struct FrameView {
    std::uint16_t length = 0;  // L as written in the frame
    std::uint8_t flags = 0;
    std::uint8_t requestId = 0;
    char type = 0;
    ByteView payload;
};

class WireFrame {
public:
    // The complete wire bytes: STX, L = payload + 3, flags, id, type, payload, ETX. The payload
    // must fit (payload + 3 <= 0xFFFF); nullopt otherwise.
    static std::optional<Bytes> Build(std::uint8_t flags, std::uint8_t requestId, char type, ByteView payload);
    // The inner form (length, flags, id, type, payload) with L = payload + 3.
    static Bytes BuildInner(std::uint8_t flags, std::uint8_t requestId, char type, ByteView payload);
    // Reads the inner form. The payload is what follows the 5 head bytes, whatever L says; fewer
    // than 5 bytes give nullopt.
    static std::optional<FrameView> ParseInner(ByteView inner);
};

}  // namespace vexa
