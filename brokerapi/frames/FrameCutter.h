#pragma once
// Cuts whole frames out of one connection's receive buffer (102400 bytes). The socket thread
// appends what it read and takes frames until more bytes are needed. A buffer that does not begin
// with the start byte, or a frame whose last byte is not the end byte, is a framing error: the
// caller closes the connection, since nothing behind such bytes can be trusted to line up again.
// Not thread-safe: the owning connection guards it.
#include <cstddef>

#include "brokerapi/frames/WireFrame.h"

namespace vexa {

class FrameCutter {
public:
    // BadLength: L below 3, too short to hold flags, request id and type.
    enum class Status { Frame, NeedMore, BadStart, BadEnd, BadLength };

    FrameCutter();
    // Bytes that still fit (the buffer keeps one byte spare, as the reader expects).
    std::size_t room() const;
    std::size_t buffered() const { return end_ - begin_; }
    // Appends at most room() bytes; returns how many were taken.
    std::size_t append(ByteView bytes);
    // On Frame, `inner` receives the frame without start and end bytes and the frame leaves the
    // buffer. On an error the bytes stay where they are.
    Status next(Bytes& inner);
    void clear();

private:
    void compact();
    Bytes buf_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
};

}  // namespace vexa
