#pragma once
// One end of a connection between two processes' window endpoints, reading and writing whole
// frames. The socket is non-blocking; when it would block, the caller's wait function decides how
// long to wait and what to do meanwhile (a sender keeps serving sends to its thread's windows). One
// thread uses a socket at a time.
#include <functional>
#include <string_view>
#include <vector>

#include "platform/ipc/IpcFrame.h"
#include "platform/os/UniqueFd.h"

namespace ovp::ipc {

class IpcSocket {
public:
    // Waits until fd is ready for the poll events; false when the caller's time is up.
    using Wait = std::function<bool(int fd, short events)>;
    // Partial: readSome took what had arrived; the rest of the frame has not yet.
    enum class ReadResult { Frame, Closed, Malformed, TimedOut, Failed, Partial };

    explicit IpcSocket(UniqueFd fd);

    int fd() const { return fd_.get(); }
    // Sends header, head and payload as one frame; false on a time-out or a broken connection
    // (the connection is then unusable: part of a frame may have gone out).
    bool writeFrame(FrameKind kind, std::string_view head, std::string_view payload, const Wait& wait);
    // Reads one whole frame into out (its buffer is reused). waitFirst is used before the first
    // byte of the frame, waitRest once part of it has arrived.
    ReadResult readFrame(IpcFrame& out, const Wait& waitFirst, const Wait& waitRest);
    // Reads what has arrived without waiting: Frame when out holds a whole frame, Partial when
    // more must come first (call again with the same out once the socket is readable). Another
    // thread may go on with a frame begun here once the socket is handed over to it.
    ReadResult readSome(IpcFrame& out);
    // Part of a frame has been read.
    bool frameStarted() const { return inBody_ || headerGot_ > 0; }

private:
    enum class Pull { Done, WouldBlock, End, Error };
    // Fills data[got, size) from what was read ahead, then from the socket without waiting.
    Pull pull(char* data, std::size_t size, std::size_t& got);

    UniqueFd fd_;
    // Bytes received ahead of the frame being read: a small frame and its header come in one call.
    std::vector<char> ahead_;
    std::size_t aheadBegin_ = 0;
    std::size_t aheadEnd_ = 0;
    // The frame being read.
    FrameHeader header_;
    std::size_t headerGot_ = 0;
    bool inBody_ = false;
    std::size_t bodyWanted_ = 0;
    std::size_t bodyGot_ = 0;
};

}  // namespace ovp::ipc
