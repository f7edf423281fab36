// A loopback TCP peer that speaks only the secure-channel handshake, each message carried as a
// 4-byte big-endian length and the message bytes. After the handshake every message is a
// suite-5 block: the server decrypts it and answers with the same data encrypted under its own
// key. It serves one connection at a time on its own thread and records each established
// session. The broker server will carry the same exchange inside its frames.
#pragma once

#include "sim/base/SimServer.h"
#include "sim/broker/HandshakeResponder.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class HandshakeServer : public SimServer {
public:
    struct Session {
        std::string sid;
        std::string userId;
        std::array<std::uint8_t, 16> key;
    };

    // identity is borrowed and must outlive the server; port 0 takes any free port.
    HandshakeServer(const BrokerIdentity& identity, HandshakeFaults faults, std::uint16_t port = 0);
    ~HandshakeServer() override;

    std::string Name() const override { return "handshake responder"; }
    std::uint16_t Port() const override { return port_; }

    // Sessions established so far; each is recorded before the server's last handshake reply goes out.
    std::vector<Session> Sessions() const;

private:
    void Run();
    void Serve(int fd);
    bool ReadMessage(int fd, std::string& message);
    static bool WriteMessage(int fd, const std::string& message);

    const BrokerIdentity& identity_;
    HandshakeFaults faults_;
    int listenFd_ = -1;
    int stopPipe_[2] = {-1, -1};
    std::uint16_t port_ = 0;
    mutable std::mutex mutex_;
    std::vector<Session> sessions_;
    std::thread thread_;
};
