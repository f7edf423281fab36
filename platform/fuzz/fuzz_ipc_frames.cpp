// Bytes from a hostile process of the same user on a window socket: the stream is read frame by
// frame as a connection thread reads it (headers, bodies that grow with what arrived, the
// read-ahead buffer), and every frame's body goes through the parser of its kind. A parsed window
// list must encode back to the very bytes it came from.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/ipc/IpcFrame.h"
#include "platform/ipc/IpcSocket.h"

using namespace ovp::ipc;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // What fits the socket's buffer at once: the reader never has to wait for a writer.
    if (size > 100 * 1024)
        return 0;
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds) != 0)
        return 0;
    int sndbuf = 1 << 20;
    ::setsockopt(fds[1], SOL_SOCKET, SO_SNDBUF, &sndbuf, sizeof sndbuf);
    std::size_t sent = 0;
    while (sent < size) {
        const ssize_t n = ::send(fds[1], data + sent, size - sent, MSG_NOSIGNAL);
        if (n <= 0)
            break;
        sent += std::size_t(n);
    }
    ::shutdown(fds[1], SHUT_WR);
    IpcSocket socket{ovp::UniqueFd(fds[0])};
    auto wait = [](int fd, short events) {
        pollfd p{fd, events, 0};
        return ::poll(&p, 1, 0) > 0;
    };
    IpcFrame frame;
    while (socket.readFrame(frame, wait, wait) == IpcSocket::ReadResult::Frame) {
        switch (frame.kind) {
        case FrameKind::CopyData:
            if (auto cd = ParseCopyData(frame); cd && cd->payload.size() + sizeof(CopyDataHead) != frame.body.size())
                __builtin_trap();
            break;
        case FrameKind::ListWindows:
            if (auto q = ParseListQuery(frame)) {
                if (auto encoded = EncodeListQuery(q->className, q->title);
                    !std::equal(encoded.begin(), encoded.end(), frame.body.begin(), frame.body.end()))
                    __builtin_trap();
            }
            break;
        case FrameKind::WindowList:
            if (auto list = ParseWindowList(frame)) {
                if (auto encoded = EncodeWindowList(*list);
                    !std::equal(encoded.begin(), encoded.end(), frame.body.begin(), frame.body.end()))
                    __builtin_trap();
            }
            break;
        default:
            (void)ReadFixedBody<MessageBody>(frame);
            (void)ReadFixedBody<TargetBody>(frame);
            (void)ReadFixedBody<ResultBody>(frame);
            break;
        }
    }
    ::close(fds[1]);
    return 0;
}
