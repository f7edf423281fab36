// A relay-server client for the market tests: sends packet texts with their NUL and collects
// every packet the server pushes on a thread of its own, so the server never waits on a full
// socket while the test steps the market.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class RelayTestClient {
public:
    explicit RelayTestClient(std::uint16_t port)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(port);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        // Started last, when the socket and all members exist. It starts after a failed connect
        // too, so the destructor can join it in either case.
        reader_ = std::thread([this] { Read(); });
    }
    ~RelayTestClient()
    {
        // The flag and the shutdown end the reader. The descriptor is closed only after the join,
        // so the reader never polls a number the system has given to something else.
        stop_ = true;
        ::shutdown(fd_, SHUT_RDWR);
        reader_.join();
        ::close(fd_);
    }
    bool Connected() const { return connected_; }
    bool Send(const std::string& text)
    {
        std::string bytes = text;
        bytes.push_back('\0');
        // A partial write counts as a failure, and MSG_NOSIGNAL turns a closed peer into false
        // instead of a SIGPIPE that ends the test.
        return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size());
    }
    std::vector<std::string> Packets()
    {
        std::lock_guard lock(lock_);
        return packets_;
    }
    bool WaitFor(const std::function<bool(const std::vector<std::string>&)>& done,
                 std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        std::unique_lock lock(lock_);
        // The predicate sees all packets since the connect, so one that came before the call
        // counts. It runs under lock_ and must not call Packets(), which would lock again.
        return changed_.wait_for(lock, timeout, [&] { return done(packets_); });
    }

private:
    void Read()
    {
        std::string buffer;
        char chunk[65536];
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0)
                continue;
            const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
            if (n <= 0)
                return;
            // An unfinished packet stays here for the next read: "AB", NUL, "C" and then "D", NUL
            // give AB and CD.
            buffer.append(chunk, std::size_t(n));
            std::size_t nul;
            while ((nul = buffer.find('\0')) != std::string::npos) {
                std::lock_guard lock(lock_);
                packets_.push_back(buffer.substr(0, nul));
                buffer.erase(0, nul + 1);
                changed_.notify_all();
            }
        }
    }

    int fd_ = -1;
    bool connected_ = false;
    std::atomic<bool> stop_{false};
    std::thread reader_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<std::string> packets_;
};
