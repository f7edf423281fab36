#pragma once
// One TCP connection to the broker (id 0 requests, id 1 real time), owned by the manager window.
// Connect, Disconnect and the senders run on the manager's thread, and Connect and Disconnect
// pump that thread's messages while they wait. Each open socket has its own socket thread that
// reads, cuts frames and hands them on; it is always joined before its socket record is freed,
// and reports a closed socket by posting WM_HNX_SOCKETCLOSED with the record's generation, so a
// late notice about an older socket is recognised and ignored.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "brokerapi/connection/CSecureChannel.h"
#include "brokerapi/frames/FrameCutter.h"
#include "brokerapi/frames/PacketTrace.h"
#include "brokerapi/frames/WireFrame.h"
#include "platform/window/Hwnd.h"

namespace vexa {

struct ConnectRecord {
    int processId = 0;
    ovp::Hwnd client{};
    std::string server;  // replaced by the resolved address after a successful connect
    int port = 0;
    ovp::Hwnd manager{};
};

class CCommConnection {
public:
    // `libraryFolder`: where the broker's error log and resolver module are kept.
    CCommConnection(int connectionId, std::string libraryFolder);
    virtual ~CCommConnection();
    CCommConnection(const CCommConnection&) = delete;
    CCommConnection& operator=(const CCommConnection&) = delete;

    // Copied from the manager before every connect attempt.
    void Prepare(ovp::Hwnd manager, int messageBase, std::vector<int> probePorts);
    // A connection that stays open but goes silent is closed as a lost one (WM_HNX_SOCKETCLOSED,
    // close code 10053): the real-time connection when nothing at all arrives for `limit` (the
    // server's keep-alive feed flows on it), the request connection when a request or handshake
    // step waits `limit` without anything arriving. 0: never. The socket also has TCP keep-alive.
    void SetSilenceLimit(std::chrono::milliseconds limit) { silenceLimit_ = limit; }

    // Returns the connection id, or -1 socket, -2 connect call, -3 address, -4 time-out,
    // -5 already connected or connecting.
    int Connect(ConnectRecord& rec, int timeoutMs, int largestPacket);
    // Stops the socket thread and closes the socket; posts no disconnect notice.
    void Disconnect();
    bool HasSocket() const { return record_ != nullptr; }
    bool IsConnectedOrConnecting() const;
    int id() const { return id_; }
    // Connection 1 carries the real-time records; 0 the requests.
    bool IsRealTime() const { return id_ == 1; }
    ovp::Hwnd clientWindow() const;
    void SetClientWindow(ovp::Hwnd client);
    // The local end of the socket, when connected.
    std::optional<std::uint32_t> LocalAddress() const;

    // The manager's handling of WM_HNX_SOCKETCLOSED. True when `generation` names the current
    // socket, which is then closed and freed; `client` and `closeError` tell whom to notify.
    bool HandleSocketClosed(std::uint64_t generation, ovp::Hwnd& client, int& closeError);
    static const char* CloseErrorText(int code);

    // One frame of `type` with fragment number folded into `flags`: 0 when all bytes went out,
    // -17 when an encrypt-flagged frame cannot be encrypted, else the socket error (positive).
    int SendFrame(std::uint8_t flags, std::uint8_t requestId, char type, ByteView payload);
    // A TR request, fragmented by the largest send packet; the request id, -2 without socket or
    // manager, -17 when its encryption fails, -16 when the socket refused the bytes.
    int SendTR(std::uint8_t flags, std::uint8_t requestId, char type, ByteView payload);
    // A registration text ('A' or 'B'), fragmented at 3070; always 1.
    int SendRealText(char type, ByteView text);

    // Handshake of the secure session on this connection (the request connection): sends the
    // hello with `requestId`; the rest runs on the socket thread as the server answers, ending in
    // WM_HNX_SECURECHANNEL to `resultWindow`. 0, or -14 no socket, -15 no context, -16 send.
    int StartSecureChannel(ovp::Hwnd resultWindow, std::uint8_t requestId, std::string_view userId,
                           std::string_view password);
    CSecureChannel& secure() { return secure_; }
    PacketTrace& trace() { return trace_; }

    // Where received real-time frames go after decompression (socket thread); none by default.
    using FrameSink = std::function<void(ByteView inner)>;
    void SetRealTimeSink(FrameSink sink);

    std::size_t largestPacket() const { return largestPacket_; }

private:
    struct SocketRecord;
    void SocketThread(SocketRecord& rec);
    // On the manager's thread, when it reads the request connection itself (see Connect).
    void ManagerRead(SocketRecord& rec);
    // What one read took in.
    struct ReadTaken {
        std::size_t bytes = 0;
        std::size_t frames = 0;
    };
    bool ReadSome(SocketRecord* rec, int& closeError, ReadTaken* took = nullptr);
    // What a read takes in, cuts and decodes into; see spare_.
    struct ReadScratch {
        Bytes read;
        std::vector<Bytes> frames;  // the first `count` of them hold this read's frames
        Bytes decoded;
    };
    void Dispatch(ByteView inner, Bytes& decoded);
    void OnHandshake(char type, ByteView payload);
    int SendAll(int fd, ByteView bytes);
    void StopAndFree(std::shared_ptr<SocketRecord> rec);

    // --- Manager thread (set before a socket thread starts, read-only for it afterwards) ---
    const int id_;
    ovp::Hwnd manager_{};
    int messageBase_ = 1024;
    std::vector<int> probePorts_;
    std::size_t largestPacket_ = 0;  // 0: the default fragmenting

    std::shared_ptr<SocketRecord> record_;  // manager thread only; the socket thread holds its own copy
    std::chrono::milliseconds silenceLimit_{60000};
    // Monotonic nanoseconds: the last bytes received on the socket, and the oldest request still
    // waiting for anything to arrive (0: none).
    std::atomic<std::int64_t> lastReceiveNs_{0};
    std::atomic<std::int64_t> waitingSinceNs_{0};
    void NoteAsked();
    bool IsSilent(std::int64_t nowNs) const;
    std::uint64_t nextGeneration_ = 1;

    // --- Both threads, each under its own lock or atomic ---
    std::mutex recvMu_;
    FrameCutter cutter_;
    // Kept from one read to the next, so that a steady feed allocates nothing per frame: a read
    // takes it under recvMu_ and gives it back when it ends. The record is not touched once the
    // frames are handed on (a handler may disconnect and free it); a read that runs while the
    // previous one is still inside a handler (a nested loop) makes its own.
    ReadScratch spare_;
    std::mutex sendMu_;
    std::atomic<int> sendFd_{-1};  // the socket frames go out on, also for the socket thread

    CSecureChannel secure_;
    PacketTrace trace_;

    std::mutex hsMu_;  // handshake record
    ovp::Hwnd hsWindow_{};
    std::uint8_t hsRequestId_ = 0;
    std::string hsUser_, hsPassword_;

    std::mutex sinkMu_;
    const std::string libraryFolder_;
    std::ofstream errorLog_;  // CSCommError.txt: the broker's tools expect it; nothing is written
    FrameSink realTimeSink_;
};

}  // namespace vexa
