#pragma once
// LZO1X-1 as the frames use it. Decompression is always bounded by the room the caller gives, so
// a peer cannot make the library write past a buffer. Thread-safe: the compressor's work memory
// is per thread.
#include <cstddef>

#include "brokerapi/frames/WireFrame.h"

namespace vexa {

class LzoCodec {
public:
    enum class Result { Ok, Overflow, Invalid };

    // The library's start-up check; true when liblzo2 is usable.
    static bool Init();
    static Bytes Compress(ByteView in);
    // Decompresses into at most `room` bytes. Overflow: the data would need more room.
    static Result Decompress(ByteView in, std::size_t room, Bytes& out);
    // The same into `out`, which holds at least `room` bytes; `outLength` receives what came out.
    static Result DecompressInto(ByteView in, std::uint8_t* out, std::size_t room, std::size_t& outLength);
};

}  // namespace vexa
