#pragma once
// A small HTTP server on loopback that misbehaves on purpose, for the tests of every download:
// each request's path names what it does.
//   /stall     reads the request and never answers
//   /endless   200 without a length, then bytes until the client goes away
//   /huge      200 announcing 8 GiB, then bytes until the client goes away
//   /trickle   200 announcing 1000 bytes, then one byte every trickleGap
//   /cut       200 announcing 2000 bytes, sends 1000 and closes
// SetFaultForAnyPath makes every other path misbehave in that way (a client whose paths are fixed).
// It serves at most kMaxConnections at once and stops (closing every connection and joining its
// threads) when it is destroyed. bytesSent() and open() tell whether a client let go; served()
// counts connections taken, asked() requests read whole.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <list>
#include <mutex>
#include <string>
#include <thread>

namespace ovp::test {

class MisbehavingHttpServer {
public:
    static constexpr int kMaxConnections = 16;
    enum class Fault { Stall, Endless, Huge, Trickle, Cut };

    explicit MisbehavingHttpServer(std::chrono::milliseconds trickleGap = std::chrono::milliseconds(300))
        : trickleGap_(trickleGap)
    {
        listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int one = 1;
        ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        ::listen(listen_, kMaxConnections);
        acceptor_ = std::thread([this] { Accept(); });
    }
    ~MisbehavingHttpServer()
    {
        stop_ = true;
        acceptor_.join();
        std::lock_guard lock(mutex_);
        for (auto& t : handlers_)
            t.join();
        ::close(listen_);
    }
    MisbehavingHttpServer(const MisbehavingHttpServer&) = delete;
    MisbehavingHttpServer& operator=(const MisbehavingHttpServer&) = delete;

    static const char* Path(Fault f)
    {
        switch (f) {
        case Fault::Stall:
            return "/stall";
        case Fault::Endless:
            return "/endless";
        case Fault::Huge:
            return "/huge";
        case Fault::Trickle:
            return "/trickle";
        case Fault::Cut:
            return "/cut";
        }
        return "/";
    }
    std::string Origin() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::string Url(Fault f, const std::string& rest = "") const { return Origin() + Path(f) + rest; }
    void SetFaultForAnyPath(Fault f) { anyPath_ = int(f); }
    long long bytesSent() const { return sent_.load(); }
    int open() const { return open_.load(); }
    int served() const { return served_.load(); }
    int asked() const { return asked_.load(); }

private:
    void Accept()
    {
        while (!stop_) {
            pollfd p{listen_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            if (open_.load() >= kMaxConnections) {
                ::close(fd);
                continue;
            }
            ++open_;
            ++served_;
            std::lock_guard lock(mutex_);
            handlers_.emplace_back([this, fd] {
                Serve(fd);
                ::close(fd);
                --open_;
            });
        }
    }
    // Sends all of data unless the server stops or the client goes; false then.
    bool Send(int fd, const std::string& data)
    {
        std::size_t done = 0;
        while (done < data.size()) {
            if (stop_)
                return false;
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            if (p.revents & (POLLERR | POLLHUP))
                return false;
            const ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            done += std::size_t(n);
            sent_ += n;
        }
        return true;
    }
    // Waits up to `gap` unless the server stops or the client closes; false then.
    bool Wait(int fd, std::chrono::milliseconds gap)
    {
        const auto end = std::chrono::steady_clock::now() + gap;
        while (std::chrono::steady_clock::now() < end) {
            if (stop_)
                return false;
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 20) > 0) {
                char b[512];
                if (::recv(fd, b, sizeof b, MSG_DONTWAIT) <= 0)
                    return false;
            }
        }
        return true;
    }
    void Serve(int fd)
    {
        std::string request;
        while (request.find("\r\n\r\n") == std::string::npos && request.size() < 16384) {
            if (stop_)
                return;
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            char b[1024];
            const ssize_t n = ::recv(fd, b, sizeof b, 0);
            if (n <= 0)
                return;
            request.append(b, std::size_t(n));
        }
        if (request.find("\r\n\r\n") == std::string::npos)
            return;
        ++asked_;
        const std::string path = request.substr(4, request.find(' ', 4) - 4);
        const std::string block(64 * 1024, 'x');
        const int any = anyPath_.load();
        const auto is = [&](Fault f) { return path.rfind(Path(f), 0) == 0 || any == int(f); };
        if (is(Fault::Stall)) {
            while (Wait(fd, std::chrono::milliseconds(1000))) {
            }
        } else if (is(Fault::Endless) || is(Fault::Huge)) {
            std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n";
            head += is(Fault::Huge) ? "Content-Length: 8589934592\r\n\r\n" : "\r\n";
            if (Send(fd, head))
                while (Send(fd, block)) {
                }
        } else if (is(Fault::Trickle)) {
            if (Send(fd, "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nConnection: close\r\n\r\n"))
                for (int i = 0; i < 1000 && Send(fd, "x") && Wait(fd, trickleGap_); ++i) {
                }
        } else if (is(Fault::Cut)) {
            Send(fd, "HTTP/1.1 200 OK\r\nContent-Length: 2000\r\nConnection: close\r\n\r\n" + std::string(1000, 'x'));
        } else {
            Send(fd, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        }
    }

    std::chrono::milliseconds trickleGap_;
    int listen_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> anyPath_{-1};
    std::atomic<long long> sent_{0};
    std::atomic<int> open_{0};
    std::atomic<int> served_{0};
    std::atomic<int> asked_{0};
    std::mutex mutex_;
    std::list<std::thread> handlers_;
    std::thread acceptor_;
};

}  // namespace ovp::test
