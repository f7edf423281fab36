#include "brokerapi/frames/LzoCodec.h"

#include <lzo/lzo1x.h>

#include <memory>

namespace vexa {

bool LzoCodec::Init()
{
    static const bool ok = lzo_init() == LZO_E_OK;
    return ok;
}

Bytes LzoCodec::Compress(ByteView in)
{
    Init();
    // LZO1X_1_MEM_COMPRESS is the 16384-entry dictionary the frames are specified with. Taken for
    // each call (a request's frame, never the real-time feed): a thread-local one would leave a
    // destructor of this library to run at thread exit after the program may have unloaded it.
    const auto work = std::make_unique_for_overwrite<unsigned char[]>(LZO1X_1_MEM_COMPRESS);
    Bytes out(in.size() + in.size() / 16 + 64 + 3);
    lzo_uint outLen = out.size();
    lzo1x_1_compress(in.data(), in.size(), out.data(), &outLen, work.get());
    out.resize(outLen);
    return out;
}

LzoCodec::Result LzoCodec::Decompress(ByteView in, std::size_t room, Bytes& out)
{
    // Into a room left unfilled, then only what came out is copied: a real-time frame gives 10 KiB
    // of room for a record of a hundred bytes or so, and filling the room with zeros first cost
    // every frame a pass over 10 KiB (and the reader's first-level cache with it). The decoder
    // only ever reads back what it has written itself.
    const auto buffer = std::make_unique_for_overwrite<unsigned char[]>(room);
    std::size_t outLength = 0;
    const Result result = DecompressInto(in, buffer.get(), room, outLength);
    if (result == Result::Ok)
        out.assign(buffer.get(), buffer.get() + outLength);
    else
        out.clear();
    return result;
}

LzoCodec::Result LzoCodec::DecompressInto(ByteView in, std::uint8_t* out, std::size_t room, std::size_t& outLength)
{
    Init();
    lzo_uint length = room;
    const int rc = lzo1x_decompress_safe(in.data(), in.size(), out, &length, nullptr);
    outLength = rc == LZO_E_OK ? std::size_t(length) : 0;
    if (rc == LZO_E_OK)
        return Result::Ok;
    return rc == LZO_E_OUTPUT_OVERRUN ? Result::Overflow : Result::Invalid;
}

}  // namespace vexa
