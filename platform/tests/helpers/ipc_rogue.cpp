// Speaks to a window endpoint directly, as a process that is not supposed to be heard:
//   ipc_rogue <socket path> <target handle>
// It sends one well-formed copy-data frame (code 2027, "rogue") and exits with 0 when a result came
// back, 1 when the endpoint hung up without one, 2 when it could not connect at all.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>

#include "platform/ipc/IpcSocket.h"

using namespace ovp;
using namespace ovp::ipc;

int main(int argc, char** argv)
{
    if (argc != 3)
        return 64;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, argv[1], sizeof addr.sun_path - 1);
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd || ::connect(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        std::printf("connect: %s\n", std::strerror(errno));
        return 2;
    }
    IpcSocket socket(std::move(fd));
    auto wait = [](int fd, short events) {
        pollfd p{fd, events, 0};
        return ::poll(&p, 1, 5000) > 0;
    };
    CopyDataHead head{std::strtoull(argv[2], nullptr, 10), 0, 2027};
    if (!socket.writeFrame(FrameKind::CopyData, BytesOf(head), "rogue", wait))
        return 1;
    IpcFrame reply;
    return socket.readFrame(reply, wait, wait) == IpcSocket::ReadResult::Frame ? 0 : 1;
}
