/*
 * Moves whole frames over a socket, coping with reads and writes that stop part-way. Reading is
 * layered: readFrame loops over readSome and waits between tries, readSome tracks whether the
 * header or the body is under way, and pull fetches the bytes through a read-ahead buffer. That
 * progress lives in members, so a read cut short resumes where it stopped, provided the caller
 * passes the same IpcFrame, which holds the body so far.
 */
#include "platform/ipc/IpcSocket.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>

namespace ovp::ipc {

IpcSocket::IpcSocket(UniqueFd fd) : fd_(std::move(fd)) {}

// Gathers header, head and payload into one call where the socket takes them all. After a failed
// send part of the frame may be out, so the peer would misread another frame sent after it.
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
        // MSG_NOSIGNAL makes a write to a closed peer an error instead of a SIGPIPE, which by
        // default ends the process.
        ssize_t n = ::sendmsg(fd_.get(), &msg, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if ((errno == EAGAIN || errno == EWOULDBLOCK) && wait(fd_.get(), POLLOUT))
                continue;
            return false;
        }
        auto left = std::size_t(n);
        // Skips parts sent in full, empty ones included. With parts of 12, 24 and 100 bytes and 20
        // sent, the header is dropped and the head goes on from byte 8 with 16 left.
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

IpcSocket::Pull IpcSocket::pull(char* data, std::size_t size, std::size_t& got)
{
    const std::size_t fromAhead = std::min(size - got, aheadEnd_ - aheadBegin_);
    if (fromAhead) {
        std::memcpy(data + got, ahead_.data() + aheadBegin_, fromAhead);
        aheadBegin_ += fromAhead;
        got += fromAhead;
    }
    // Bytes still wanted here mean the read-ahead is used up, so refilling it from its start loses
    // nothing.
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
                // If 60 bytes arrive for a 12-byte header, bytes 12 to 59 stay for the next pull,
                // so a 48-byte body needs no further recv.
                aheadBegin_ = take;
                aheadEnd_ = std::size_t(n);
            }
            continue;
        }
        if (n == 0)
            return Pull::End;
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return Pull::WouldBlock;
        return Pull::Error;
    }
    return Pull::Done;
}

IpcSocket::ReadResult IpcSocket::readSome(IpcFrame& out)
{
    if (!inBody_) {
        const Pull p = pull(reinterpret_cast<char*>(&header_), sizeof header_, headerGot_);
        if (p == Pull::WouldBlock)
            return ReadResult::Partial;
        if (p != Pull::Done) {
            // An end is clean only between frames; after even one header byte it counts as
            // Malformed.
            const bool clean = p == Pull::End && headerGot_ == 0;
            headerGot_ = 0;
            return clean ? ReadResult::Closed : p == Pull::End ? ReadResult::Malformed : ReadResult::Failed;
        }
        headerGot_ = 0;
        if (!IsAcceptableHeader(header_))
            return ReadResult::Malformed;
        out.kind = FrameKind(header_.kind);
        out.body.clear();
        bodyWanted_ = header_.bodyLength;
        bodyGot_ = 0;
        inBody_ = true;
    }
    while (bodyGot_ < bodyWanted_) {
        // Grows only once the buffer is full: a 200 KiB body gets 64, then 128, then 200 KiB.
        if (out.body.size() == bodyGot_)
            out.body.resize(std::min(bodyWanted_, std::max(kFirstBodyChunk, bodyGot_ * 2)));
        const Pull p = pull(out.body.data(), out.body.size(), bodyGot_);
        if (p == Pull::Done)
            continue;
        if (p == Pull::WouldBlock)
            return ReadResult::Partial;
        inBody_ = false;
        return p == Pull::End ? ReadResult::Malformed : ReadResult::Failed;
    }
    inBody_ = false;
    return ReadResult::Frame;
}

IpcSocket::ReadResult IpcSocket::readFrame(IpcFrame& out, const Wait& waitFirst, const Wait& waitRest)
{
    for (;;) {
        // Reading comes before waiting because the next frame may already sit in the read-ahead,
        // where polling the socket would not show it.
        const ReadResult r = readSome(out);
        if (r != ReadResult::Partial)
            return r;
        const Wait& wait = frameStarted() ? waitRest : waitFirst;
        if (!wait(fd_.get(), POLLIN))
            return ReadResult::TimedOut;
    }
}

}  // namespace ovp::ipc
