/*
 * Walks the payload once and hands out each record as a view into the caller's buffer, so a record
 * lasts only as long as that buffer.
 */
#include "brokerapi/realtime/RealRecordSplitter.h"

namespace vexa {

void RealRecordSplitter::Split(ByteView payload, const std::function<void(ByteView record)>& record)
{
    std::size_t at = 0;
    while (at + 2 <= payload.size()) {
        const std::size_t d = (std::size_t(payload[at]) << 8) | payload[at + 1];
        if (d == 0 || payload.size() - at - 2 < d)
            return;
        if (d >= 3 && d <= kWorkArea)
            record(payload.subspan(at + 2, d));
        at += 2 + d;
    }
}

}  // namespace vexa
