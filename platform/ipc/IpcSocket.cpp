#include "platform/ipc/IpcSocket.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>

namespace ovp::ipc {

IpcSocket::IpcSocket(UniqueFd fd) : fd_(std::move(fd)) {}

bool IpcSocket::writeFrame(FrameKind kind, std::string_view head, std::string_view payload, const Wait& wait)
{
    const std::size_t body = head.size() + payload.size();
    if (body > kMaxFrameBody)
        return false;
    FrameHeader header;
    header.kind = std::uint16_t(kind);
    header.bodyLength = std::uint32_t(body);
    iovec parts[3] = {{&header, sizeof header},
                      {const_cast<char*>(head.data()), head.size()},
                      {const_cast<char*>(payload.data()), payload.size()}};
    iovec* iov = parts;
    int count = 3;
    while (count > 0) {
        msghdr msg{};
        msg.msg_iov = iov;
        msg.msg_iovlen = std::size_t(count);
        ssize_t n = ::sendmsg(fd_.get(), &msg, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if ((errno == EAGAIN || errno == EWOULDBLOCK) && wait(fd_.get(), POLLOUT))
                continue;
            return false;
        }
        auto left = std::size_t(n);
        while (count > 0 && left >= iov->iov_len) {
            left -= iov->iov_len;
            ++iov;
            --count;
        }
        if (count > 0) {
            iov->iov_base = static_cast<char*>(iov->iov_base) + left;
            iov->iov_len -= left;
        }
    }
    return true;
}

namespace {
constexpr std::size_t kReadAhead = 16 * 1024;
// A body's buffer grows with what has arrived (at most doubling), never to the announced size at
// once: a peer announcing megabytes and sending a trickle costs only the trickle.
constexpr std::size_t kFirstBodyChunk = 64 * 1024;
}  // namespace

IpcSocket::ReadResult IpcSocket::readExact(char* data, std::size_t size, bool frameStart, const Wait& waitFirst,
                                           const Wait& waitRest)
{
    std::size_t got = std::min(size, aheadEnd_ - aheadBegin_);
    if (got) {
        std::memcpy(data, ahead_.data() + aheadBegin_, got);
        aheadBegin_ += got;
    }
    while (got < size) {
        // What is left of a large body goes straight to its place; a small rest comes with what follows.
        const bool direct = size - got >= kReadAhead;
        if (!direct && ahead_.size() < kReadAhead)
            ahead_.resize(kReadAhead);
        ssize_t n =
            direct ? ::recv(fd_.get(), data + got, size - got, 0) : ::recv(fd_.get(), ahead_.data(), kReadAhead, 0);
        if (n > 0) {
            if (direct) {
                got += std::size_t(n);
            } else {
                const std::size_t take = std::min(size - got, std::size_t(n));
                std::memcpy(data + got, ahead_.data(), take);
                got += take;
                aheadBegin_ = take;
                aheadEnd_ = std::size_t(n);
            }
            continue;
        }
        if (n == 0)
            return frameStart && got == 0 ? ReadResult::Closed : ReadResult::Malformed;
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return ReadResult::Failed;
        const Wait& wait = frameStart && got == 0 ? waitFirst : waitRest;
        if (!wait(fd_.get(), POLLIN))
            return ReadResult::TimedOut;
    }
    return ReadResult::Frame;
}

IpcSocket::ReadResult IpcSocket::readFrame(IpcFrame& out, const Wait& waitFirst, const Wait& waitRest)
{
    FrameHeader header;
    ReadResult r = readExact(reinterpret_cast<char*>(&header), sizeof header, true, waitFirst, waitRest);
    if (r != ReadResult::Frame)
        return r;
    if (!IsAcceptableHeader(header))
        return ReadResult::Malformed;
    out.kind = FrameKind(header.kind);
    out.body.clear();
    const std::size_t want = header.bodyLength;
    while (out.body.size() < want) {
        const std::size_t at = out.body.size();
        out.body.resize(std::min(want, std::max(kFirstBodyChunk, at * 2)));
        r = readExact(out.body.data() + at, out.body.size() - at, false, waitFirst, waitRest);
        if (r != ReadResult::Frame)
            return r;
    }
    return ReadResult::Frame;
}

}  // namespace ovp::ipc
