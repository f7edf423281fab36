#pragma once
// Cuts the payload of a real-time frame ('D' or 'I') into its records: a big-endian length d,
// then d bytes (code, key, data). A length of 0, or one that runs past the payload, ends the
// payload; a record larger than the 5120-byte work area, or too short to hold its code, is
// skipped. Pure; any thread.
#include <cstddef>
#include <functional>

#include "brokerapi/frames/WireFrame.h"

namespace vexa {

class RealRecordSplitter {
public:
    static constexpr std::size_t kWorkArea = 5120;
    // Calls `record` with the d bytes of each record (without the length field).
    static void Split(ByteView payload, const std::function<void(ByteView record)>& record);
};

}  // namespace vexa
