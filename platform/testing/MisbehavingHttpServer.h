#pragma once
// A small HTTP server on loopback that misbehaves on purpose, for the tests of every download:
// each request's path names what it does.
//   /stall     reads the request and never answers
//   /endless   200 without a length, then bytes until the client goes away
//   /huge      200 announcing 8 GiB, then bytes until the client goes away
//   /trickle   200 announcing 1000 bytes, then one byte every trickleGap
//   /cut       200 announcing 2000 bytes, sends 1000 and closes
//   /chunked   200 with ChunkedBody() in chunks (an extension, a trailer), then holds the connection
//   /flood     200 chunked, chunks until the client goes away
//   /chunk-cut 200 chunked, closes inside the second chunk
//   /overlong  200 announcing 1000 bytes, then bytes until the client goes away
//   /error     500 with the body "broken"
//   /moved     302 to /chunked (a relative address)
//   /loop      302 to itself
//   /head-flood 200, then one header line without end
//   /garbage   a line that is no HTTP answer, then the close
//   /continue-flood  "100 Continue" answers until the client goes away
// SetFaultForAnyPath makes every other path misbehave in that way (a client whose paths are fixed).
// It serves at most kMaxConnections at once and stops (closing every connection and joining its
// threads) when it is destroyed. bytesSent() and open() tell whether a client let go; served()
// counts connections taken, asked() requests read whole.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <list>
#include <mutex>
#include <string>
#include <thread>

#include "platform/testing/LoopbackListener.h"

namespace ovp::test {

class MisbehavingHttpServer {
public:
    static constexpr int kMaxConnections = 16;
    enum class Fault {
        Stall,
        Endless,
        Huge,
        Trickle,
        Cut,
        Chunked,
        Flood,
        ChunkCut,
        Overlong,
        Error,
        Moved,
        Loop,
        FloodHead,
        Garbage,
        ContinueFlood,
    };
    static std::string ChunkedBody() { return "안녕하세요, chunked world"; }

    explicit MisbehavingHttpServer(std::chrono::milliseconds trickleGap = std::chrono::milliseconds(300))
        : trickleGap_(trickleGap), listen_(kMaxConnections), port_(listen_.port())
    {
        acceptor_ = std::thread([this] { Accept(); });
    }
    ~MisbehavingHttpServer()
    {
        stop_ = true;
        acceptor_.join();
        std::lock_guard lock(mutex_);
        for (auto& t : handlers_)
            t.join();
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
        case Fault::Chunked:
            return "/chunked";
        case Fault::Flood:
            return "/flood";
        case Fault::ChunkCut:
            return "/chunk-cut";
        case Fault::Overlong:
            return "/overlong";
        case Fault::Error:
            return "/error";
        case Fault::Moved:
            return "/moved";
        case Fault::Loop:
            return "/loop";
        case Fault::FloodHead:
            return "/head-flood";
        case Fault::Garbage:
            return "/garbage";
        case Fault::ContinueFlood:
            return "/continue-flood";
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
            const int fd = listen_.Accept(std::chrono::milliseconds(50));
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
            while (Wait(fd, std::chrono::milliseconds(1000))) {}
        } else if (is(Fault::Endless) || is(Fault::Huge)) {
            std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n";
            head += is(Fault::Huge) ? "Content-Length: 8589934592\r\n\r\n" : "\r\n";
            if (Send(fd, head))
                while (Send(fd, block)) {}
        } else if (is(Fault::Trickle)) {
            if (Send(fd, "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nConnection: close\r\n\r\n"))
                for (int i = 0; i < 1000 && Send(fd, "x") && Wait(fd, trickleGap_); ++i) {}
        } else if (is(Fault::Cut)) {
            Send(fd, "HTTP/1.1 200 OK\r\nContent-Length: 2000\r\nConnection: close\r\n\r\n" + std::string(1000, 'x'));
        } else if (is(Fault::Chunked)) {
            // An interim answer first, then the body in uneven chunks, each size line its own send.
            const std::string body = ChunkedBody();
            std::string out = "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
            char size[32];
            for (std::size_t at = 0, n = 1; at < body.size(); at += n, n += 4) {
                n = std::min(n, body.size() - at);
                std::snprintf(size, sizeof size, "%zx;ext=1\r\n", n);
                out += size + body.substr(at, n) + "\r\n";
            }
            out += "0\r\nX-Trailer: t\r\n\r\n";
            for (std::size_t at = 0; at < out.size(); at += 7)
                if (!Send(fd, out.substr(at, 7)))
                    return;
            while (Wait(fd, std::chrono::milliseconds(1000))) {}
        } else if (is(Fault::Flood)) {
            if (Send(fd, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"))
                while (Send(fd, "10000\r\n" + block + "\r\n")) {}
        } else if (is(Fault::ChunkCut)) {
            Send(fd, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nabcd\r\n10\r\nabc");
        } else if (is(Fault::Overlong)) {
            if (Send(fd, "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n"))
                while (Send(fd, block)) {}
        } else if (is(Fault::Error)) {
            Send(fd, "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 6\r\nConnection: close\r\n\r\nbroken");
        } else if (is(Fault::Moved)) {
            Send(fd, "HTTP/1.1 302 Found\r\nLocation: chunked?from=moved\r\nContent-Length: 5\r\n\r\nmoved");
        } else if (is(Fault::Loop)) {
            Send(fd, "HTTP/1.1 302 Found\r\nLocation: " + Origin() + path + "\r\nContent-Length: 0\r\n\r\n");
        } else if (is(Fault::FloodHead)) {
            if (Send(fd, "HTTP/1.1 200 OK\r\nX-Flood: "))
                while (Send(fd, block)) {}
        } else if (is(Fault::ContinueFlood)) {
            std::string interim;
            while (interim.size() < block.size())
                interim += "HTTP/1.1 100 Continue\r\n\r\n";
            while (Send(fd, interim)) {}
        } else if (is(Fault::Garbage)) {
            Send(fd, "SSH-2.0-OpenSSH_9.2\r\n\r\n");
        } else {
            Send(fd, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        }
    }

    std::chrono::milliseconds trickleGap_;
    LoopbackListener listen_;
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
