/*
 * Runs a loopback TCP server for packets that end in a NUL byte. An accept thread starts a thread
 * per session, which cuts packets out of the stream, records them, answers by kind and then runs
 * the registered handlers. Push and PushTo send from the caller's thread through the same Send as
 * the answers. lock_ guards the session list, the faults, the handlers and the record; a session's
 * writeLock keeps its packets from mixing. Where both are held, writeLock is taken first, and
 * nothing is sent under lock_.
 */
#include "sim/relay/RelayServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <ctime>
#include <stdexcept>
#include <thread>

#include "sim/base/PacketText.h"
#include "sim/relay/MemberFiles.h"
#include "sim/relay/RelayLists.h"
#include "sim/relay/RelayStrategies.h"
#include "stand-ins/OVCommDEC/DecCodec.h"

namespace {

constexpr std::size_t kMaxBuffered = 8u << 20;  // a peer that never ends a frame is cut off

// Steady time, good for the gaps between packets but not a time of day; setting the system clock
// does not disturb it.
std::int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

// Shared by the serving thread and by pushes from other threads. fd turns to -1 with both
// writeLock and lock_ held, so either lock is enough to read it; the entry itself stays in the
// session list.
struct RelayServer::Session {
    int id = 0;
    int fd = -1;
    int member = 0;
    bool engine = false;  // logged on with the engine's logon (5001), not the user interface's (1)
    std::mutex writeLock;
};

// Members initialise in the order the class declares them, so options_ and files_ have to stand
// ahead of lists_ there.
RelayServer::RelayServer(RelayOptions options)
    : options_(std::move(options)), files_(std::make_unique<MemberFiles>(options_.dataFolder, options_.keepFolder)),
      lists_(std::make_unique<RelayLists>(*files_)), strategies_(std::make_unique<RelayStrategies>())
{
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0)
        throw std::runtime_error("relay: socket");
    int one = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(options_.port);
    socklen_t len = sizeof addr;
    // The port is bound by its number even when the system picks it: a socket bound so keeps its
    // port while it stops listening (the relay gone, RelayFaults::gone) and listens on it again.
    bool bound = false;
    // For port 0 a throwaway socket learns a free number, which is then bound explicitly. Another
    // process may take it in between, hence up to 20 tries; a fixed port gets one.
    for (int attempt = 0; !bound && attempt < 20; ++attempt) {
        sockaddr_in pick = addr;
        if (options_.port == 0) {
            const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            socklen_t n = sizeof pick;
            const bool picked = probe >= 0 && ::bind(probe, reinterpret_cast<sockaddr*>(&pick), sizeof pick) == 0 &&
                                ::getsockname(probe, reinterpret_cast<sockaddr*>(&pick), &n) == 0;
            if (probe >= 0)
                ::close(probe);
            if (!picked)
                continue;
        }
        bound = ::bind(listenFd_, reinterpret_cast<sockaddr*>(&pick), sizeof pick) == 0;
        if (options_.port != 0)
            break;
    }
    if (!bound || ::listen(listenFd_, 16) != 0 ||
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        ::close(listenFd_);
        throw std::runtime_error("relay: cannot listen");
    }
    port_ = ntohs(addr.sin_port);
    // Started last, when the port is known: a throw after this point would destroy a joinable
    // thread and end the program.
    acceptThread_ = std::thread([this] { AcceptLoop(); });
}

RelayServer::~RelayServer()
{
    stopping_ = true;
    ::shutdown(listenFd_, SHUT_RDWR);
    if (acceptThread_.joinable())
        acceptThread_.join();
    ::close(listenFd_);
    CloseSessions();
    // With the accept thread joined no session can be added any more. The joins run without lock_,
    // because Serve needs it to finish.
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(lock_);
        threads.swap(threads_);
    }
    for (auto& t : threads)
        t.join();
}

void RelayServer::SetFaults(const RelayFaults& faults)
{
    std::lock_guard lock(lock_);
    if (faults.gone != faults_.gone) {
        if (faults.gone) {
            // Connects are refused from now on (the port stays bound), and every session ends.
            ::shutdown(listenFd_, SHUT_RD);
            for (auto& s : sessions_)
                if (s->fd >= 0)
                    ::shutdown(s->fd, SHUT_RDWR);
        } else {
            ::listen(listenFd_, 16);
        }
    }
    faults_ = faults;
    // Send divides by this number, so it must be at least 1.
    if (faults_.chunks < 1)
        faults_.chunks = 1;
}

std::vector<RelayServer::Received> RelayServer::Packets() const
{
    std::lock_guard lock(lock_);
    return received_;
}

bool RelayServer::WaitFor(const std::function<bool(const std::vector<Received>&)>& done,
                          std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(lock_);
    // The predicate runs with lock_ held, at once and again after notifications, so it should look
    // only at the list it is given and not call the server.
    return changed_.wait_for(lock, timeout, [&] { return done(received_); });
}

int RelayServer::Sessions() const
{
    std::lock_guard lock(lock_);
    int n = 0;
    // Ended sessions remain in the list with fd -1 and are not counted.
    for (const auto& s : sessions_)
        n += s->fd >= 0;
    return n;
}

void RelayServer::AcceptLoop()
{
    while (!stopping_) {
        {
            std::unique_lock lock(lock_);
            if (faults_.gone) {
                // Released before the sleep, so that SetFaults can take the lock and end this
                // state.
                lock.unlock();
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                continue;
            }
        }
        pollfd p{listenFd_, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0)
            continue;
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        std::lock_guard lock(lock_);
        // The system has already completed the connect, so the peer sees a connection that ends at
        // once. Closing because of the stop alone adds nothing to the count.
        if (faults_.refuse || stopping_) {
            ::close(fd);
            refused_ += faults_.refuse;
            continue;
        }
        auto s = std::make_shared<Session>();
        s->id = nextSession_++;
        s->fd = fd;
        sessions_.push_back(s);
        threads_.emplace_back([this, s] { Serve(s); });
        changed_.notify_all();
    }
}

int RelayServer::Refused() const
{
    std::lock_guard lock(lock_);
    return refused_;
}

// Shuts the sockets down without closing them. The serving thread wakes, leaves its loop and
// closes its own descriptor, so the number cannot be reused while that thread still polls it.
void RelayServer::CloseSessions()
{
    std::lock_guard lock(lock_);
    for (auto& s : sessions_)
        if (s->fd >= 0)
            ::shutdown(s->fd, SHUT_RDWR);
}

void RelayServer::Serve(std::shared_ptr<Session> s)
{
    std::string buffer;
    char chunk[4096];
    while (!stopping_) {
        pollfd p{s->fd, POLLIN, 0};
        const int r = ::poll(&p, 1, 100);
        if (r == 0)
            continue;
        const ssize_t n = r > 0 ? ::recv(s->fd, chunk, sizeof chunk, 0) : -1;
        if (n <= 0)
            break;
        buffer.append(chunk, static_cast<std::size_t>(n));
        std::size_t nul;
        // One read may hold several frames or part of one. Complete frames are handled in order,
        // and the unfinished tail waits in the buffer for the next read.
        while ((nul = buffer.find('\0')) != std::string::npos) {
            std::string frame = buffer.substr(0, nul);
            buffer.erase(0, nul + 1);
            // Bytes ahead of the packet's opening are dropped; a frame without an opening is
            // skipped and not recorded.
            const auto start = frame.find("<PKT>");
            if (start == std::string::npos)
                continue;
            Handle(*s, frame.substr(start));
        }
        if (buffer.size() > kMaxBuffered)
            break;
    }
    // Waiting for writeLock lets a send in progress finish before the descriptor is closed. Later
    // sends find -1 and return false.
    std::lock_guard write(s->writeLock);
    std::lock_guard lock(lock_);
    ::close(s->fd);
    s->fd = -1;
    changed_.notify_all();
}

std::optional<std::string> RelayServer::Tag(const std::string& text, const std::string& tag)
{
    return simpacket::Tag(text, tag);
}

int RelayServer::Kind(const std::string& text)
{
    return simpacket::Kind(text);
}

std::string RelayServer::TradingDates(std::time_t today)
{
    std::string lines;
    std::tm tm = simpacket::KoreaTimeAt(today);  // the server's days are Korea's
    tm.tm_hour = 12;
    // Walks back from today, newest day first, until 20 weekdays are listed; on a Monday the
    // second line is the Friday before. timegm also turns day 0 of a month into the last day of
    // the previous one and sets the weekday tested below.
    for (int found = 0; found < 20;) {
        ::timegm(&tm);  // normalises the day (no zone, no clock change)
        if (tm.tm_wday != 0 && tm.tm_wday != 6) {
            char buf[16];
            std::strftime(buf, sizeof buf, "%Y%m%d", &tm);
            lines += buf;
            lines += '\n';
            ++found;
        }
        --tm.tm_mday;
    }
    return lines;
}

void RelayServer::Handle(Session& s, const std::string& text)
{
    const int kind = Kind(text);
    bool silent;
    PacketHook hook;
    std::vector<PacketHook> parts;
    {
        std::lock_guard lock(lock_);
        // The member is set before the packet is recorded, so a login is already listed under its
        // own member.
        if (kind == 1 || kind == 5001) {
            const auto seq = Tag(text, "OVSEQ");
            s.member = seq ? std::atoi(seq->c_str()) : 0;
            s.engine = kind == 5001;
        }
        received_.push_back({s.id, s.member, text, NowMs()});
        silent = faults_.silent;
        hook = hook_;
        // Copied under lock_ and called later without it, so that handlers can themselves call
        // PushTo, MemberOf or AddKindHandler.
        for (const KindHandler& h : kindHandlers_)
            if (h.kind == kind)
                parts.push_back(h.handler);
        changed_.notify_all();
    }
    // The packet is recorded, but neither answers nor handlers follow.
    if (silent)
        return;
    auto signals = [&] {
        std::string list = files_->Fixture(s.member, "signals.txt");
        if (!list.empty())
            Send(s, "<PKT>" + simpacket::Element("GBN", "3002") + simpacket::Element("DATA", ovdec::Encode(list)) +
                        "</PKT>");
    };
    switch (kind) {
    case 1:
        // Returning here, not breaking, keeps the hook and the kind handlers from seeing a refused
        // login.
        if (!files_->Known(s.member)) {
            Send(s, "<PKT>" + simpacket::Element("GBN", "1") + simpacket::Element("RTN", "NO") + "</PKT>");
            return;
        }
        Send(s, "<PKT>" + simpacket::Element("GBN", "1") + simpacket::Element("RTN", "OK") +
                    simpacket::Element("DT", simpacket::Now()) + simpacket::Element("JIF", options_.marketStatus) +
                    lists_->LoginTags(s.member) + "</PKT>");
        signals();
        Send(s, "<PKT>" + simpacket::Element("GBN", "3012") +
                    simpacket::Element("DATA", TradingDates(std::time(nullptr))) + "</PKT>");
        break;
    case 5001:
        // A refused engine gets no packet: the shutdown makes the next read in Serve end the
        // session.
        if (!files_->Known(s.member)) {
            ::shutdown(s.fd, SHUT_RDWR);
            return;
        }
        Send(s, "<PKT>" + simpacket::Element("GBN", "5001") +
                    simpacket::Element("STG", files_->Fixture(s.member, "STG.txt")) +
                    simpacket::Element("AUTO", files_->Fixture(s.member, "AUTO.txt")) +
                    simpacket::Element("JONGA", files_->Fixture(s.member, "JONGA.txt")) +
                    simpacket::Element("MMLOG", files_->Fixture(s.member, "MMLOG.txt")) +
                    simpacket::Element("JIF", options_.marketStatus) + simpacket::Element("DT", simpacket::Now()) +
                    "</PKT>");
        signals();
        break;
    case 900000:
        Send(s, "<PKT>" + simpacket::Element("GBN", "900000") + simpacket::Element("DT", simpacket::Now()) +
                    simpacket::Element("JIF", options_.marketStatus) + "</PKT>");
        break;
    case 1006:
        if (options_.pushStrategies)
            if (auto push = strategies_->Push(s.member, text))
                Send(s, *push);
        break;
    default:
        // A set hook counts as a playing market, which then answers some of these kinds itself.
        lists_->Handle(s.member, kind, text, static_cast<bool>(hook),
                       [&](const std::string& packet) { Send(s, packet); });
        break;  // anything else is recorded; rule commands and reports need no answer here
    }
    // The hook and then the kind handlers, in list order, run after the server's own answer, so
    // what they push to this session follows it.
    if (hook)
        hook(s.id, text);
    for (const PacketHook& part : parts)
        part(s.id, text);
}

int RelayServer::AddKindHandler(int kind, PacketHook handler, bool first)
{
    std::lock_guard lock(lock_);
    kindHandlers_.insert(first ? kindHandlers_.begin() : kindHandlers_.end(),
                         {nextKindHandler_, kind, std::move(handler)});
    return nextKindHandler_++;
}

int RelayServer::MemberOf(int session) const
{
    std::lock_guard lock(lock_);
    // Gives 0 for an unknown session as well as for one that has not logged on.
    for (const auto& s : sessions_)
        if (s->id == session)
            return s->member;
    return 0;
}

void RelayServer::RemoveKindHandler(int id)
{
    std::lock_guard lock(lock_);
    std::erase_if(kindHandlers_, [id](const KindHandler& h) { return h.id == id; });
}

void RelayServer::SetPacketHook(PacketHook hook)
{
    std::lock_guard lock(lock_);
    hook_ = std::move(hook);
}

bool RelayServer::PushTo(int session, const std::string& text)
{
    // Looked up under lock_ but sent after its release, since Send takes that lock itself. The
    // shared pointer keeps the session alive meanwhile.
    std::shared_ptr<Session> target;
    {
        std::lock_guard lock(lock_);
        for (auto& s : sessions_)
            if (s->id == session && s->fd >= 0)
                target = s;
    }
    return target && Send(*target, text);
}

bool RelayServer::Send(Session& s, const std::string& text)
{
    RelayFaults faults;
    {
        std::lock_guard lock(lock_);
        faults = faults_;
    }
    std::string bytes;
    if (faults.junkBeforeFrame)
        bytes += "junk";
    bytes += text;
    bytes.push_back('\0');
    std::lock_guard write(s.writeLock);
    // Checked again under writeLock, as the session may have ended since the caller found it.
    if (s.fd < 0)
        return false;
    const std::size_t pieces = static_cast<std::size_t>(faults.chunks);
    // Rounded up, so no more than the asked number of pieces results: 10 bytes in 3 pieces go out
    // as 4, 4 and 2.
    const std::size_t size = (bytes.size() + pieces - 1) / pieces;
    for (std::size_t at = 0; at < bytes.size(); at += size) {
        const std::size_t n = std::min(size, bytes.size() - at);
        std::size_t done = 0;
        while (done < n) {
            // send may take fewer bytes than offered, hence the loop. MSG_NOSIGNAL turns a
            // vanished peer into an error return instead of a SIGPIPE that would end the process.
            const ssize_t w = ::send(s.fd, bytes.data() + at + done, n - done, MSG_NOSIGNAL);
            if (w <= 0)
                return false;
            done += static_cast<std::size_t>(w);
        }
        if (pieces > 1)
            std::this_thread::sleep_for(std::chrono::milliseconds(30));  // separate reads at the peer
    }
    return true;
}

int RelayServer::Push(int member, const std::string& text, Audience audience)
{
    std::vector<std::shared_ptr<Session>> targets;
    {
        std::lock_guard lock(lock_);
        // Member 0 addresses all open sessions. Engine sessions are left out unless the audience
        // is Everyone.
        for (auto& s : sessions_)
            if (s->fd >= 0 && (member == 0 || s->member == member) && (audience == Audience::Everyone || !s->engine))
                targets.push_back(s);
    }
    int n = 0;
    // Counts the sessions whose packet was handed over whole; a failed send adds 0 and the rest
    // still get theirs.
    for (auto& s : targets)
        n += Send(*s, text);
    return n;
}
