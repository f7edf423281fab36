#pragma once
// This process's window endpoint: a socket "<pid>.sock" in the runtime folder's "ipc" sub-folder,
// marked alive by a flock on "<pid>.lock" that dies with the process, and the windows published
// here. A thread per connection delivers requests to the windows' owner threads, and lends the
// connection to a window's thread that waits in a loop, which then reads and answers the requests
// for its own windows itself; connections of another user, or that send a malformed frame, are
// dropped. Started on first use, kept for the
// process's life; any thread may call any member.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/ipc/IpcFrame.h"
#include "platform/os/RateLimitedLog.h"
#include "platform/os/UniqueFd.h"
#include "platform/window/Hwnd.h"

namespace ovp::ipc {

class IpcSocket;

class IpcEndpoint {
public:
    // The endpoint, started on the first call; null when it cannot run (no usable runtime folder),
    // which is logged once.
    static IpcEndpoint* get();

    const std::filesystem::path& folder() const { return folder_; }
    std::filesystem::path socketPath(std::uint32_t pid) const;
    // Other processes of this user whose endpoint is alive; the files of dead ones are removed.
    std::vector<std::uint32_t> livePeers() const;

    // Publishing a window of this process (replacing an earlier entry of the same handle).
    bool publish(Hwnd hwnd, std::string_view title, std::string_view className);
    void unpublish(Hwnd hwnd);
    // Published windows that are still alive and match exactly (an empty name matches any).
    std::vector<WindowListEntry> published(std::string_view className, std::string_view title);
    // Posts to every live published window; returns how many took the post.
    int postToPublished(UINT msg, WPARAM wParam, LPARAM lParam);

    // Messages other than copy-data and registered ones reach this process's windows from another
    // process only when allowed here: their parameters may be pointers in the sender's process.
    void allowMessage(UINT msg);
    // Allowed from the processes that `accept` takes only.
    void allowMessage(UINT msg, std::function<bool(std::uint32_t pid)> accept);
    bool isAllowedFromOutside(UINT msg, std::uint32_t peerPid) const;

    // When this many are open, the one idle longest makes room for a newcomer; when none is idle,
    // newcomers are turned away until some end.
    static constexpr int kMaxConnections = 64;

    // Connections being served now (tests wait for their threads to end).
    std::size_t openConnections();
    // Of them, those waiting for their next request, which a newcomer may push out (tests wait
    // for the endpoint to have taken connections in).
    std::size_t idleConnections();

    // Shortens the idle limit between frames and the deadline of a whole frame (tests).
    static void SetConnectionLimitsForTesting(std::chrono::milliseconds idle, std::chrono::milliseconds frame);

private:
    struct Published {
        Hwnd hwnd;
        std::uint64_t publishedAt;
        std::string title;
        std::string className;
    };

    struct Connection {
        int fd = -1;  // owned by the connection's thread; only shut down from elsewhere
        std::uint32_t pid = 0;
        bool idle = false;  // between frames; guarded by connectionMutex_
        bool evicted = false;
        std::chrono::steady_clock::time_point idleSince;
    };

    // A connection whose requests a window's thread reads and answers itself while it waits for
    // messages (see serve in the .cpp).
    struct Lent;

    explicit IpcEndpoint(std::filesystem::path folder);
    bool admit(const std::shared_ptr<Connection>& link);
    void leave(const std::shared_ptr<Connection>& link);
    void setIdle(Connection& link, bool idle);
    bool start();
    void acceptLoop();
    void serve(UniqueFd conn, Connection& link);
    // The steps of serve. The next request, waited for within the idle and frame limits; false
    // when the connection ends.
    bool readRequest(IpcSocket& socket, IpcFrame& request, Connection& link);
    // A request for a window of this process, handled on that window's thread, which may keep the
    // connection for a while (see Lent).
    enum class Delivered { Write, HandedBack, HandedBackWithFrame, End };
    Delivered deliver(Hwnd target, IpcSocket& socket, IpcFrame& request, Connection& link, FrameKind& replyKind,
                      std::vector<char>& reply);
    Delivered awaitGiveBack(Lent& lent, IpcSocket& socket, std::uint32_t peerPid);
    // Handles one request; false when the frame is malformed (the connection is then dropped).
    bool handle(const IpcFrame& request, std::uint32_t peerPid, FrameKind& replyKind, std::vector<char>& reply);
    // On a window's thread: the next request of a lent connection has arrived (or part of it).
    void serveLent(const std::shared_ptr<Lent>& lent);
    // On a window's thread: stops watching the lent connection and hands it back.
    void giveBack(Lent& lent, int how, int readResult, bool unwatch);

    const std::filesystem::path folder_;
    UniqueFd lock_;
    UniqueFd listener_;
    std::mutex connectionMutex_;
    std::vector<std::shared_ptr<Connection>> connectionList_;  // guarded by connectionMutex_
    RateLimitedLog refusals_;
    mutable std::mutex filterMutex_;
    std::unordered_map<UINT, std::function<bool(std::uint32_t)>> filters_;  // guarded by filterMutex_
    std::mutex mutex_;
    std::vector<Published> published_;  // guarded by mutex_
    std::atomic<std::uint64_t> allowed_[65536 / 64] = {};
};

}  // namespace ovp::ipc
