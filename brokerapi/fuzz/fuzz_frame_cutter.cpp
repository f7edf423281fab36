// Bytes from a hostile server: the first byte picks how the stream is cut into reads, the rest is
// the stream. Every frame the cutter yields goes through both receive paths, as the socket thread
// does, and a framing error ends the stream as it ends the connection.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "brokerapi/frames/FrameCutter.h"
#include "brokerapi/frames/FrameDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::size_t chunk = std::size_t(data[0]) * 7 + 1;
    vexa::ByteView stream(data + 1, size - 1);
    vexa::FrameCutter cutter;
    vexa::Bytes inner;
    for (std::size_t off = 0; off < stream.size();) {
        const std::size_t n = std::min({chunk, stream.size() - off, cutter.room()});
        if (n == 0)
            break;
        cutter.append(stream.subspan(off, n));
        off += n;
        vexa::FrameCutter::Status s;
        while ((s = cutter.next(inner)) == vexa::FrameCutter::Status::Frame) {
            const auto view = vexa::WireFrame::ParseInner(inner);
            if (!view)
                __builtin_trap();  // the cutter only yields whole heads
            if (view->type == 'D' || view->type == 'I')
                (void)vexa::FrameDecoder::DecodeRealTime(inner);
            else
                (void)vexa::FrameDecoder::DecodeReply(inner, nullptr);
        }
        if (s != vexa::FrameCutter::Status::NeedMore)
            return 0;
    }
    return 0;
}
