/*
 * Keeps unread bytes between begin_ and end_ of a fixed buffer and takes one frame at a time from
 * the front. Taking a frame only advances begin_; bytes are moved down when an append would not
 * fit behind end_. After an error next gives the same result until clear is called.
 */
#include "brokerapi/frames/FrameCutter.h"

#include <cstring>

namespace vexa {

FrameCutter::FrameCutter() : buf_(wire::kReceiveBuffer) {}

std::size_t FrameCutter::room() const
{
    return wire::kReceiveBuffer - 1 - buffered();
}

void FrameCutter::compact()
{
    if (begin_ == 0)
        return;
    std::memmove(buf_.data(), buf_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
}

std::size_t FrameCutter::append(ByteView bytes)
{
    const std::size_t n = std::min(bytes.size(), room());
    if (end_ + n > buf_.size())
        compact();
    std::memcpy(buf_.data() + end_, bytes.data(), n);
    end_ += n;
    return n;
}

FrameCutter::Status FrameCutter::next(Bytes& inner)
{
    const std::size_t have = buffered();
    if (have < 5)
        return Status::NeedMore;
    const std::uint8_t* p = buf_.data() + begin_;
    if (p[0] != wire::kStx)
        return Status::BadStart;
    const std::size_t len = (std::size_t(p[1]) << 8) | p[2];
    if (len < 3)
        return Status::BadLength;
    // The length counts flags, id, type and payload; start byte, two length bytes and end byte add
    // 4. An empty payload has length 3 and takes 7 bytes.
    if (have < len + 4)
        return Status::NeedMore;
    if (p[len + 3] != wire::kEtx)
        return Status::BadEnd;
    inner.assign(p + 1, p + len + 3);
    begin_ += len + 4;
    if (begin_ == end_)
        begin_ = end_ = 0;
    return Status::Frame;
}

void FrameCutter::clear()
{
    begin_ = end_ = 0;
}

}  // namespace vexa
