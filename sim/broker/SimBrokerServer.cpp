/*
 * Runs a two-channel socket server on one thread: Run polls, cuts the received bytes into frames
 * and gives each to OnFrame, which decodes it, joins fragments, plays the handshake and sends the
 * handler's replies. Most calls from other threads don't touch the sockets but queue an action in
 * pending_ and write to wakeFd_, and Run carries it out. mu_ guards the connections, the
 * recordings and that queue. handlerCall_ is held while a handler runs and is taken before mu_,
 * never after it. Start must come before anything is queued, and Stop joins the thread before it
 * closes the sockets.
 */
#include "sim/broker/SimBrokerServer.h"

#include <arpa/inet.h>
#include <lzo/lzo1x.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>

#include "sim/broker/HandshakeResponder.h"
#include "sim/broker/SessionCipher.h"

// One accepted client. The channel is 0 for requests, 1 for real time and -1 on the request port
// until the first bytes arrive. `buffer` holds bytes that don't yet make a whole frame, `partial`
// the messages whose last fragment is still to come, by request id and type. `cipher` stays empty
// until the handshake is done.
struct SimBrokerServer::Conn {
    int fd = -1;
    int channel = 0;
    int serial = 0;
    std::string buffer;
    std::unique_ptr<HandshakeResponder> responder;
    std::optional<SessionCipher> cipher;
    std::map<std::pair<int, char>, SimMessage> partial;
};

namespace {

// Returns the listening socket, or -1 with boundPort left as it was. Port 0 lets the kernel
// choose, so the real number is read back with getsockname.
int Listen(const std::string& host, int port, int& boundPort)
{
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    int one = 1;
    // Lets the same port be bound again while old connections on it linger in TIME_WAIT, which
    // SetAway needs when it comes back.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(std::uint16_t(port));
    inet_pton(AF_INET, host.c_str(), &sa.sin_addr);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(fd, 64) != 0) {
        ::close(fd);
        return -1;
    }
    socklen_t len = sizeof sa;
    getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    boundPort = ntohs(sa.sin_port);
    return fd;
}

// Output is limited to 65536 bytes: the checking decompressor reports an error rather than write
// past it, so larger or damaged data gives nullopt.
std::optional<std::string> Unlzo(const std::string& in)
{
    std::string out(65536, '\0');
    lzo_uint outLen = out.size();
    if (lzo1x_decompress_safe(reinterpret_cast<const unsigned char*>(in.data()), in.size(),
                              reinterpret_cast<unsigned char*>(out.data()), &outLen, nullptr) != LZO_E_OK)
        return std::nullopt;
    out.resize(outLen);
    return out;
}

std::string Lzo(const std::string& in)
{
    static thread_local std::string work(LZO1X_1_MEM_COMPRESS, '\0');
    // LZO can make data it can't compress slightly larger; this is its worst case, so the
    // compressor can't run over the end.
    std::string out(in.size() + in.size() / 16 + 67, '\0');
    lzo_uint outLen = out.size();
    lzo1x_1_compress(reinterpret_cast<const unsigned char*>(in.data()), in.size(),
                     reinterpret_cast<unsigned char*>(out.data()), &outLen, work.data());
    out.resize(outLen);
    return out;
}

}  // namespace

// Fixture certificates are made only when no identity is passed in.
SimBrokerServer::SimBrokerServer(SimBrokerOptions options, const BrokerIdentity* identity)
    : options_(std::move(options)), ownIdentity_(identity ? BrokerIdentity{} : FixtureCertificates::MakeBroker()),
      identity_(identity ? *identity : ownIdentity_)
{}

std::string SimBrokerServer::Name() const
{
    return "broker pair (real time also on " + std::to_string(realTimePort_) + ")";
}

SimBrokerServer::~SimBrokerServer()
{
    Stop();
}

std::string SimBrokerServer::AuthorityPem() const
{
    return identity_.authority.CertPem();
}

bool SimBrokerServer::Start()
{
    lzo_init();
    // The eventfd lets other threads interrupt the poll. Its writes add up in one counter, so many
    // of them may cause a single wake-up; the work itself is in pending_.
    wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (options_.refuse) {
        // Ports that were free a moment ago and are no longer listened on: connects are refused.
        int a = Listen(options_.host, 0, requestPort_), b = Listen(options_.host, 0, realTimePort_);
        // Both sockets are open before either is closed, so the kernel can't give the same port
        // out twice.
        if (a >= 0)
            ::close(a);
        if (b >= 0)
            ::close(b);
    } else {
        requestListen_ = Listen(options_.host, options_.requestPort, requestPort_);
        realTimeListen_ = Listen(options_.host, options_.realTimePort, realTimePort_);
        if (requestListen_ < 0 || realTimeListen_ < 0)
            return false;
    }
    thread_ = std::thread([this] { Run(); });
    return true;
}

void SimBrokerServer::Stop()
{
    // Makes a second call, such as the destructor's after an explicit Stop, do nothing.
    if (!thread_.joinable())
        return;
    // The flag is set before the wake-up, so the thread sees it as soon as the poll returns. Only
    // after the join may the sockets be closed, as the thread may use them until then; conns_
    // needs no lock from there on.
    stop_ = true;
    const std::uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(wakeFd_, &one, sizeof one);
    thread_.join();
    for (auto& c : conns_)
        ::close(c->fd);
    conns_.clear();
    if (requestListen_ >= 0)
        ::close(requestListen_);
    if (realTimeListen_ >= 0)
        ::close(realTimeListen_);
    ::close(wakeFd_);
}

void SimBrokerServer::Run()
{
    while (!stop_) {
        if (frozen_) {
            // Frozen: the wake-up alone (a thaw or the stop), nothing read, accepted or sent.
            standsStill_ = true;
            pollfd wake{wakeFd_, POLLIN, 0};
            if (::poll(&wake, 1, 200) > 0) {
                std::uint64_t v;
                [[maybe_unused]] auto n = ::read(wakeFd_, &v, sizeof v);
            }
            continue;
        }
        // The list is built afresh each round: the wake-up at 0, the open listeners next, and from
        // firstConn on the connections, so that fds[firstConn + k] belongs to polled[k].
        std::vector<pollfd> fds;
        fds.push_back({wakeFd_, POLLIN, 0});
        if (requestListen_ >= 0)
            fds.push_back({requestListen_, POLLIN, 0});
        if (realTimeListen_ >= 0)
            fds.push_back({realTimeListen_, POLLIN, 0});
        const std::size_t firstConn = fds.size();
        // Plain pointers will do outside the lock, because while the thread runs only this thread
        // removes connections.
        std::vector<Conn*> polled;
        {
            std::lock_guard lock(mu_);
            for (auto& c : conns_) {
                fds.push_back({c->fd, POLLIN, 0});
                polled.push_back(c.get());
            }
        }
        // Waits no longer than the keep-alive period, so a short one is kept even when nothing
        // arrives.
        const int wait = options_.keepAliveMs > 0 ? std::min(200, options_.keepAliveMs) : 200;
        // A signal is no reason to stop: revents were set to 0 above, so the round goes on as if
        // nothing had arrived.
        if (::poll(fds.data(), fds.size(), wait) < 0 && errno != EINTR)
            break;
        if (fds[0].revents) {
            std::uint64_t v;
            [[maybe_unused]] auto n = ::read(wakeFd_, &v, sizeof v);
        }
        if (frozen_)
            continue;  // frozen while it waited: what woke it stays unread
        if (options_.keepAliveMs > 0 &&
            std::chrono::steady_clock::now() - lastKeepAlive_ > std::chrono::milliseconds(options_.keepAliveMs)) {
            lastKeepAlive_ = std::chrono::steady_clock::now();
            // One record: length 6 (big-endian), code "IJ_", key "999", no data; then the end mark.
            const std::string record("\x00\x06IJ_999\x00\x00", 10);
            std::lock_guard lock(mu_);
            for (auto& c : conns_)
                if (c->channel == 1) {
                    const std::string frame = BuildFrame(c.get(), 0x03, 0, 'D', record);
                    [[maybe_unused]] auto n = ::send(c->fd, frame.data(), frame.size(), MSG_NOSIGNAL);
                }
        }
        std::vector<std::function<void()>> actions;
        {
            std::lock_guard lock(mu_);
            // Taken out under the lock but run without it, since the actions take mu_ themselves
            // and other threads can go on queuing.
            actions.swap(pending_);
        }
        for (auto& a : actions)
            a();
        if (!actions.empty())
            continue;  // connections may have gone: poll afresh
        for (std::size_t i = 1; i < firstConn; ++i) {
            // A ready listener gives one connection a round; others waiting make the next poll
            // return at once.
            if (!fds[i].revents)
                continue;
            // The library opens its two connections to one port, the request connection first;
            // a connection there takes its role when its first bytes arrive (probes send none).
            const int channel = fds[i].fd == requestListen_ ? -1 : 1;
            int fd = ::accept4(fds[i].fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            // The client sees its connect succeed and the connection end straight away, unlike
            // SetAway, where the connect itself is refused.
            if (acceptAndClose_) {
                ::close(fd);
                continue;
            }
            // Answers go out as several small frames; none may wait for the client's ACK.
            int one = 1;
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            auto c = std::make_unique<Conn>();
            c->fd = fd;
            c->channel = channel;
            std::lock_guard lock(mu_);
            c->serial = nextConn_++;
            conns_.push_back(std::move(c));
        }
        std::vector<Conn*> dead;
        for (std::size_t k = 0; k < polled.size(); ++k) {
            if (!fds[firstConn + k].revents)
                continue;
            Conn& c = *polled[k];
            char buf[65536];
            const ssize_t got = ::recv(c.fd, buf, sizeof buf, 0);
            // 0 is the client's orderly close, below 0 an error; both end the connection. Removal
            // waits until the loop is over, as `polled` still points to it.
            if (got <= 0) {
                dead.push_back(&c);
                continue;
            }
            if (c.channel < 0) {
                // Roles alternate by who speaks first, not by who connected first: the first to
                // send gets 0, the second 1, the third 0 again.
                c.channel = nextIsRealTime_ ? 1 : 0;
                nextIsRealTime_ = !nextIsRealTime_;
            }
            if (!echo_) {
                // Echoed traffic is not recorded: a round-trip measurement would otherwise pay for
                // an ever-growing copy of everything it sent.
                std::lock_guard lock(mu_);
                raw_[c.channel].append(buf, std::size_t(got));
            }
            // Dropped bytes were still recorded in raw_, but they are neither cut into frames nor
            // answered.
            if (drop_)
                continue;
            c.buffer.append(buf, std::size_t(got));
            // One read may bring several frames or a part of one, so this goes on while whole
            // frames are there and leaves the rest for the next read.
            while (c.buffer.size() >= 5) {
                // A wrong start or end mark means the frame borders are lost, and the connection
                // is closed rather than searched for the next frame.
                if (std::uint8_t(c.buffer[0]) != 0x02) {
                    dead.push_back(&c);
                    break;
                }
                // The length counts flags, id, type and payload; the start mark, the two length
                // bytes and the end mark come on top. A payload of 10 has length 13, takes 17
                // bytes and ends with the mark at 16.
                const std::size_t len = (std::size_t(std::uint8_t(c.buffer[1])) << 8) | std::uint8_t(c.buffer[2]);
                if (c.buffer.size() < len + 4)
                    break;
                if (std::uint8_t(c.buffer[len + 3]) != 0x03) {
                    dead.push_back(&c);
                    break;
                }
                const std::uint8_t flags = std::uint8_t(c.buffer[3]);
                const std::uint8_t id = std::uint8_t(c.buffer[4]);
                const char type = c.buffer[5];
                std::string payload = c.buffer.substr(6, len - 3);
                c.buffer.erase(0, len + 4);
                OnFrame(c, flags, id, type, std::move(payload));
            }
        }
        if (!dead.empty()) {
            // The lock is needed because other threads look through conns_, and SendRawNow even
            // sends on it.
            std::lock_guard lock(mu_);
            for (Conn* d : dead) {
                for (auto it = conns_.begin(); it != conns_.end(); ++it)
                    if (it->get() == d) {
                        ::close(d->fd);
                        conns_.erase(it);
                        break;
                    }
            }
        }
    }
}

// Handles one frame in a fixed order: decode, join fragments, handshake, echo or recording,
// handler, and the handshake's answer last.
void SimBrokerServer::OnFrame(Conn& c, std::uint8_t flags, std::uint8_t id, char type, std::string wirePayload)
{
    SimFrame f;
    f.channel = c.channel;
    f.connection = c.serial;
    f.flags = flags;
    f.requestId = id;
    f.type = type;
    f.wirePayload = wirePayload;
    std::string payload = wirePayload;
    // Undoes BuildFrame backwards: decompression first, then decryption. When a step fails the
    // payload stays as it was before that step, and the frame is recorded with decodeFailed set.
    if (flags & 0x20) {
        if (auto p = Unlzo(payload))
            payload = *p;
        else
            f.decodeFailed = true;
    }
    // Before the handshake is complete there is no cipher, so an encrypted frame counts as failed.
    if (!f.decodeFailed && (flags & 0x10)) {
        std::optional<std::string> p;
        if (c.cipher)
            p = c.cipher->Decrypt(payload);
        if (p)
            payload = *p;
        else
            f.decodeFailed = true;
    }
    f.payload = payload;

    std::optional<SimMessage> done;
    const int frag = flags & 0x07;
    // Fragments are joined by request id and type, so those of different requests may arrive
    // mixed.
    auto key = std::make_pair(int(id), type);
    // The low three bits are 1 for the first fragment, 2 for a middle and 3 for the last. Flags
    // 0x11, 0x12 and 0x13 thus make one message of three frames, which keeps 0x11 as its
    // firstFlags. A new first fragment replaces an unfinished message of the same key.
    if (frag == 1) {
        c.partial[key] = SimMessage{c.channel, id, type, flags, 1, payload};
    } else if (auto it = c.partial.find(key); it != c.partial.end()) {
        it->second.payload += payload;
        ++it->second.frames;
        if (frag == 3) {
            done = it->second;
            c.partial.erase(it);
        }
    } else {
        // Nothing was begun under this key, so the frame is a whole message by itself; this is how
        // a lone 3 arrives.
        done = SimMessage{c.channel, id, type, flags, 1, payload};
    }

    std::optional<std::string> answer;
    if (c.channel == 0 && (type == 'K' || type == 'L' || type == 'M')) {
        // The delay sleeps on the server's only thread, so it holds up all connections, not just
        // this one.
        if (options_.acceptDelayMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(options_.acceptDelayMs));
        // Each 'K' starts the handshake afresh; an 'L' or 'M' without one before it gets no
        // answer.
        if (type == 'K')
            c.responder = std::make_unique<HandshakeResponder>(identity_.server, options_.handshake);
        if (c.responder)
            answer = c.responder->Answer(payload);
        // The cipher is ready from here on, yet the answer to this 'M' still goes out plain,
        // because it is sent below without the 0x10 bit.
        if (type == 'M' && c.responder && c.responder->Established())
            c.cipher.emplace(c.responder->SessionKey());
    }
    if (echo_ && done && done->type == 'E' && c.channel == 0) {
        // 0x30 keeps the encryption and compression bits of the request, so the echo is encoded as
        // the request was. A message of several fragments comes back as one frame.
        const std::string frame =
            BuildFrame(&c, std::uint8_t((done->firstFlags & 0x30) | 0x03), id, 'E', done->payload);
        [[maybe_unused]] auto n = ::send(c.fd, frame.data(), frame.size(), MSG_NOSIGNAL);
    }
    if (!echo_) {
        std::lock_guard lock(mu_);
        frames_.push_back(std::move(f));
        if (done)
            messages_.push_back(*done);  // a copy: the message handler below reads it too
    }
    if (c.cipher) {
        std::lock_guard lock(mu_);
        // Stays true when the connection ends later.
        established_ = true;
    }
    if (done && !echo_) {
        // Held for the whole call, so SetMessageHandler can't return while the old handler still
        // runs. A handler must therefore not call SetMessageHandler itself.
        std::lock_guard call(handlerCall_);
        std::function<std::vector<Reply>(const SimMessage&)> handler;
        {
            std::lock_guard lock(mu_);
            // Copied so that the handler runs without mu_ and may call methods that take it, such
            // as SendFrame.
            handler = handler_;
        }
        if (handler)
            for (const Reply& r : handler(*done)) {
                const std::string frame = BuildFrame(&c, r.flags, r.requestId, r.type, r.payload);
                [[maybe_unused]] auto n = ::send(c.fd, frame.data(), frame.size(), MSG_NOSIGNAL);
            }
    }
    if (answer) {
        const std::string frame = BuildFrame(&c, 0x03, id, type, *answer);
        [[maybe_unused]] auto n = ::send(c.fd, frame.data(), frame.size(), MSG_NOSIGNAL);
    }
}

// Encodes in the order OnFrame undoes: encryption, then compression. Flags go out as given;
// without a connection or a cipher the payload isn't encrypted.
std::string SimBrokerServer::BuildFrame(Conn* c, std::uint8_t flags, std::uint8_t id, char type, std::string payload)
{
    if ((flags & 0x10) && c && c->cipher)
        payload = c->cipher->Encrypt(payload);
    if (flags & 0x20)
        payload = Lzo(payload);
    // The length is taken after encoding, plus 3 for flags, id and type: 10 bytes of encoded
    // payload give 0x00 0x0D.
    const std::size_t len = payload.size() + 3;
    std::string out;
    out.push_back('\x02');
    out.push_back(char(len >> 8));
    out.push_back(char(len & 0xFF));
    out.push_back(char(flags));
    out.push_back(char(id));
    out.push_back(type);
    out += payload;
    out.push_back('\x03');
    return out;
}

// Returns a copy, so the caller can look through it while the server goes on recording.
std::vector<SimFrame> SimBrokerServer::Frames() const
{
    std::lock_guard lock(mu_);
    return frames_;
}

std::vector<SimMessage> SimBrokerServer::Messages() const
{
    std::lock_guard lock(mu_);
    return messages_;
}

std::string SimBrokerServer::RawBytes(int channel) const
{
    std::lock_guard lock(mu_);
    // The mask keeps the index at 0 or 1.
    return raw_[channel & 1];
}

bool SimBrokerServer::Established() const
{
    std::lock_guard lock(mu_);
    return established_;
}

int SimBrokerServer::Connections(int channel) const
{
    std::lock_guard lock(mu_);
    // A connection that has sent nothing yet on the request port has channel -1 and counts for
    // neither 0 nor 1.
    return int(std::count_if(conns_.begin(), conns_.end(), [channel](const auto& c) { return c->channel == channel; }));
}

bool SimBrokerServer::WaitFor(const std::function<bool(const std::vector<SimFrame>&)>& done,
                              std::chrono::milliseconds timeout) const
{
    const auto until = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // The condition is tested before the time, so it runs at least once even with a timeout of
        // 0. It gets a copy and runs on the caller's thread without a lock. Echoed frames aren't
        // recorded, so it can't wait for them.
        if (done(Frames()))
            return true;
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void SimBrokerServer::CloseChannel(int channel)
{
    std::lock_guard lock(mu_);
    // Queued because Run may be using these connections: the call returns before they are closed.
    pending_.push_back([this, channel] {
        std::lock_guard inner(mu_);
        for (auto it = conns_.begin(); it != conns_.end();) {
            if ((*it)->channel == channel) {
                ::close((*it)->fd);
                it = conns_.erase(it);
            } else {
                ++it;
            }
        }
    });
    // Without the wake-up the action could wait for the poll to time out, up to 200 ms.
    const std::uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(wakeFd_, &one, sizeof one);
}

void SimBrokerServer::SetAway(bool away)
{
    std::lock_guard lock(mu_);
    pending_.push_back([this, away] {
        if (away) {
            // Every connection ends and the ports listen no more: connects are refused.
            {
                // Held for conns_ only; the listening sockets are left to the server's thread.
                std::lock_guard inner(mu_);
                for (auto& c : conns_)
                    ::close(c->fd);
                conns_.clear();
            }
            // -1 keeps a closed listener out of the next poll and tells the way back which ones to
            // open. Coming back twice therefore does nothing the second time.
            for (int* fd : {&requestListen_, &realTimeListen_})
                if (*fd >= 0) {
                    ::close(*fd);
                    *fd = -1;
                }
            return;
        }
        // Back on the same ports, which the clients' settings name.
        if (requestListen_ < 0)
            requestListen_ = Listen(options_.host, requestPort_, requestPort_);
        if (realTimeListen_ < 0)
            realTimeListen_ = Listen(options_.host, realTimePort_, realTimePort_);
    });
    const std::uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(wakeFd_, &one, sizeof one);
}

void SimBrokerServer::SetAcceptAndClose(bool on)
{
    // Set before the connections are closed, so a client that reconnects at once is already turned
    // away. Switching it off only clears the flag.
    acceptAndClose_ = on;
    if (!on)
        return;
    std::lock_guard lock(mu_);
    pending_.push_back([this] {
        std::lock_guard inner(mu_);
        for (auto& c : conns_)
            ::close(c->fd);
        conns_.clear();
    });
    const std::uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(wakeFd_, &one, sizeof one);
}

void SimBrokerServer::SendRaw(int channel, std::string bytes)
{
    // While frozen, what is sent is dropped, not kept for the thaw.
    if (frozen_)
        return;
    std::lock_guard lock(mu_);
    pending_.push_back([this, channel, bytes = std::move(bytes)] {
        std::lock_guard inner(mu_);
        // Connections are added at the end, so the search from the back finds the newest of the
        // channel. With none there, the bytes are lost.
        for (auto it = conns_.rbegin(); it != conns_.rend(); ++it)
            if ((*it)->channel == channel) {
                [[maybe_unused]] auto n = ::send((*it)->fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
                break;
            }
    });
    const std::uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(wakeFd_, &one, sizeof one);
}

bool SimBrokerServer::WaitForRealTimeRegistration(std::chrono::milliseconds timeout) const
{
    return WaitFor(
        [](const std::vector<SimFrame>& fs) {
            // The connection's own keep-alive registration doesn't count. All frames recorded so
            // far are searched, so an earlier registration satisfies it at once.
            for (const auto& f : fs)
                if (f.channel == 1 && f.type == 'A' && f.payload != "IJ_|999;")
                    return true;
            return false;
        },
        timeout);
}

void SimBrokerServer::SendRawNow(int channel, std::string_view bytes)
{
    if (frozen_)
        return;
    // Sends on the caller's thread and so overtakes what is still queued. The lock keeps the
    // connection from being closed meanwhile, but a client that reads slowly also holds up
    // everything else that needs mu_.
    std::lock_guard lock(mu_);
    for (auto it = conns_.rbegin(); it != conns_.rend(); ++it)
        if ((*it)->channel == channel) {
            // send may take only a part, so the rest is offered again until all is out or an error
            // ends it.
            for (std::size_t off = 0; off < bytes.size();) {
                const ssize_t n = ::send((*it)->fd, bytes.data() + off, bytes.size() - off, MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                off += std::size_t(n);
            }
            break;
        }
}

void SimBrokerServer::SendFrame(int channel, std::uint8_t flags, std::uint8_t requestId, char type, std::string payload)
{
    if (frozen_)
        return;
    std::lock_guard lock(mu_);
    pending_.push_back([this, channel, flags, requestId, type, payload = std::move(payload)] {
        std::lock_guard inner(mu_);
        for (auto it = conns_.rbegin(); it != conns_.rend(); ++it)
            if ((*it)->channel == channel) {
                // Built on the server's thread at the moment of sending, because the cipher and
                // the newest connection are known only there.
                const std::string frame = BuildFrame(it->get(), flags, requestId, type, payload);
                [[maybe_unused]] auto n = ::send((*it)->fd, frame.data(), frame.size(), MSG_NOSIGNAL);
                break;
            }
    });
    const std::uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(wakeFd_, &one, sizeof one);
}

void SimBrokerServer::Freeze()
{
    {
        // Set under the lock that queued pushes are taken under: none queued before runs after it.
        std::lock_guard lock(mu_);
        // Cleared first, so the wait below can't end on what an earlier freeze left. That wait
        // runs without mu_, which the server's thread may need to finish its round. Not to be
        // called from a message handler: it would wait for its own thread.
        standsStill_ = false;
        frozen_ = true;
        pending_.clear();
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(wakeFd_, &one, sizeof one);
    // Frozen from the return on: the server thread has finished what it was doing (an answer it
    // was writing goes out whole) and stands still.
    while (thread_.joinable() && !stop_ && !standsStill_)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void SimBrokerServer::Thaw()
{
    // What clients sent meanwhile stayed in the sockets' buffers and is read now; the wake-up
    // spares the rest of the frozen wait.
    frozen_ = false;
    const std::uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(wakeFd_, &one, sizeof one);
}

void SimBrokerServer::SetDropIncoming(bool drop)
{
    drop_ = drop;
}

void SimBrokerServer::SetEchoRequests(bool echo)
{
    // While on, 'E' messages of the request channel are sent back, and no message reaches the
    // recordings or the handler. The handshake is still answered, so an encrypted session can be
    // set up.
    echo_ = echo;
}

void SimBrokerServer::SetMessageHandler(std::function<std::vector<Reply>(const SimMessage&)> handler)
{
    // Waits for a running handler to finish. After the return the old one isn't called again, so
    // what it refers to may be destroyed.
    std::lock_guard call(handlerCall_);
    std::lock_guard lock(mu_);
    handler_ = std::move(handler);
}
