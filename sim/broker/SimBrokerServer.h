// The simulated broker's server pair: a request port and a real-time port on loopback. It reads
// the frames the library sends with its own parser (written from the frame layout, sharing only
// LZO and the suite-5 cipher with the client), answers the secure-channel handshake on the
// request connection, and records every frame and every raw byte so tests can read them back.
// Switches drop, delay, damage or refuse. One server thread; the accessors are thread-safe.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "sim/base/BrokerFeed.h"
#include "sim/base/SimServer.h"
#include "sim/broker/FixtureCertificates.h"
#include "sim/broker/HandshakeResponder.h"

struct SimFrame {
    int channel = 0;     // 0 request, 1 real time (by role, whatever port it came in on)
    int connection = 0;  // serial of the accepted connection
    std::uint8_t flags = 0;
    std::uint8_t requestId = 0;
    char type = 0;
    std::string wirePayload;  // as it travelled
    std::string payload;      // decompressed and decrypted (first fragments and single frames)
    bool decodeFailed = false;
};

// A whole message: the fragments of one request put together.
struct SimMessage {
    int channel = 0;
    std::uint8_t requestId = 0;
    char type = 0;
    std::uint8_t firstFlags = 0;
    int frames = 0;
    std::string payload;
};

struct SimBrokerOptions {
    std::string host = "127.0.0.1";
    int requestPort = 0;  // 0: any free port
    int realTimePort = 0;
    bool refuse = false;             // listen on nothing: every connect is refused
    int acceptDelayMs = 0;           // the handshake and frames are answered only after this delay
    int keepAliveMs = 0;             // every so often a 'D' frame with the "IJ_999" keep-alive record on
                                     // each real-time connection; 0: none
    HandshakeFaults handshake = {};  // how the secure-channel answers go wrong, when they should
};

// The frames a part below the broker sends are BrokerFrames' (sim/base/BrokerFeed.h).
class SimBrokerServer : public SimServer, public BrokerFrames {
public:
    // Makes its own broker identity, or borrows `identity` (which must outlive the server), so
    // ovsim can hand out the CA it wrote for the client.
    explicit SimBrokerServer(SimBrokerOptions options = {}, const BrokerIdentity* identity = nullptr);
    ~SimBrokerServer() override;
    std::string Name() const override;
    std::uint16_t Port() const override { return std::uint16_t(requestPort_); }

    bool Start();
    void Stop();
    int requestPort() const { return requestPort_; }
    int realTimePort() const { return realTimePort_; }
    // The CA that the client must take as its trust anchor.
    std::string AuthorityPem() const;

    std::vector<SimFrame> Frames() const;
    std::vector<SimMessage> Messages() const;
    // All bytes received on a channel, over every connection.
    std::string RawBytes(int channel) const;
    bool Established() const;
    // Open connections the server has accepted on a channel (a client's connect can return before).
    int Connections(int channel) const;
    // Waits until `done` holds for the recorded frames, or the time-out.
    bool WaitFor(const std::function<bool(const std::vector<SimFrame>&)>& done,
                 std::chrono::milliseconds timeout) const;
    // Waits until a client's real-time registration (an 'A' frame other than the keep-alive's) has
    // arrived: from then on records pushed on channel 1 go to a connection that knows them.
    bool WaitForRealTimeRegistration(std::chrono::milliseconds timeout) const;

    // --- switches ---
    void CloseChannel(int channel);  // closes the open connections of a channel
    // The server away (stopped, its machine down): every connection closed and connects refused;
    // back, it listens on the same ports again.
    void SetAway(bool away);
    // The server's address taken by something that is no broker while the broker is down (a
    // balancer in front of it, a restarting machine): every connection is taken and closed at
    // once, the open ones too; off, connections are served again.
    void SetAcceptAndClose(bool on);
    void SendRaw(int channel, std::string bytes);  // bytes as they are, to the newest connection
    // The same, written by the calling thread at once rather than by the server's thread: a paced
    // feed then reaches the client with one thread between the clock and the socket, not two.
    // The server's own answers go out without its lock: not for a connection that is answered
    // meanwhile (bytes could interleave).
    void SendRawNow(int channel, std::string_view bytes);
    void SendFrame(int channel, std::uint8_t flags, std::uint8_t requestId, char type, std::string payload) override;
    void SetDropIncoming(bool drop);  // read and discard without recording or answering
    // The server's process frozen whole, as a stopped or hung server is: it accepts no connection
    // (the kernel still completes connects into the listen backlog), reads nothing (what clients
    // send queues in the kernel), answers nothing and sends nothing, not even the keep-alive; frames
    // pushed meanwhile are lost. Its open connections stay open. Thawed, it takes up where it
    // stopped: it accepts the waiting connects and reads and answers what queued, including the
    // requests of connections the client has closed meanwhile (as a server that reads before it
    // sees the end does).
    void Freeze();
    void Thaw();
    bool Frozen() const { return frozen_; }
    // Answers every whole 'E' request with one 'E' frame carrying the same payload, encrypted and
    // compressed as the request was. For round-trip measurements: echoed traffic is not recorded.
    void SetEchoRequests(bool echo);

    // What answers whole messages (the fragments of one request put together, on either channel):
    // the frames it returns go back on the same connection, encrypted and compressed as their
    // flags say. Runs on the server thread; set it before clients connect.
    struct Reply {
        std::uint8_t flags = 0x03;
        std::uint8_t requestId = 0;
        char type = 'E';
        std::string payload;
    };
    void SetMessageHandler(std::function<std::vector<Reply>(const SimMessage&)> handler);

private:
    struct Conn;
    void Run();
    void OnFrame(Conn& c, std::uint8_t flags, std::uint8_t id, char type, std::string payload);
    std::string BuildFrame(Conn* c, std::uint8_t flags, std::uint8_t id, char type, std::string payload);

    SimBrokerOptions options_;
    BrokerIdentity ownIdentity_;
    const BrokerIdentity& identity_;
    int requestListen_ = -1, realTimeListen_ = -1, wakeFd_ = -1;
    int requestPort_ = 0, realTimePort_ = 0;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> drop_{false};
    std::atomic<bool> echo_{false};
    std::atomic<bool> frozen_{false};
    std::atomic<bool> acceptAndClose_{false};
    std::atomic<bool> standsStill_{false};  // the server thread has seen the freeze

    mutable std::mutex mu_;
    std::vector<std::unique_ptr<Conn>> conns_;
    std::vector<SimFrame> frames_;
    std::vector<SimMessage> messages_;
    std::string raw_[2];
    std::function<std::vector<Reply>(const SimMessage&)> handler_;  // guarded by mu_
    // Held while the handler runs, and by SetMessageHandler: a handler taken away (its script
    // going) has returned by then, so it never runs on in a script that is gone.
    std::mutex handlerCall_;
    std::vector<std::function<void()>> pending_;  // switch actions run on the server thread
    int nextConn_ = 1;
    bool nextIsRealTime_ = false;                            // server thread only
    std::chrono::steady_clock::time_point lastKeepAlive_{};  // server thread only
    bool established_ = false;
};
