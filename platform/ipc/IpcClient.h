#pragma once
// Requests to other processes' window endpoints, one request and its reply at a time per
// connection. Idle connections are kept per process for the next request. While a request waits,
// the calling thread keeps handling sends addressed to its own windows, so two processes whose
// windows send to each other never deadlock. Any thread may call; the call blocks up to the time-out.
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/ipc/IpcFrame.h"

namespace ovp::ipc {

class IpcSocket;

class IpcClient {
public:
    static IpcClient& instance();

    // Sends the request to the endpoint of process pid and returns its reply; nullopt when the
    // process cannot be reached, is not this user's, answers with something other than `expected`,
    // or the time-out (negative: none) passes first.
    // `route` names the window a copy-data or send is for (0 for questions to the endpoint): a
    // connection is kept for the same route only, since the peer may have lent it to that window's
    // thread, which answers nothing else while it is busy.
    std::optional<IpcFrame> request(std::uint32_t pid, FrameKind kind, std::string_view head, std::string_view payload,
                                    FrameKind expected, std::chrono::milliseconds timeout, std::uint64_t route = 0);

private:
    IpcClient() = default;
    // An idle connection to the process, or a new one; `pooled` tells which.
    std::unique_ptr<IpcSocket> take(std::uint32_t pid, std::uint64_t route, bool& pooled);
    std::unique_ptr<IpcSocket> connect(std::uint32_t pid);
    void giveBack(std::uint32_t pid, std::uint64_t route, std::unique_ptr<IpcSocket> socket);
    // Closes the idle connections whose peer hung up (its process ended).
    void dropHungUp();

    std::mutex mutex_;
    struct Idle {
        std::unique_ptr<IpcSocket> socket;
        std::chrono::steady_clock::time_point since;
        std::uint64_t route;
    };
    std::unordered_map<std::uint32_t, std::vector<Idle>> idle_;  // guarded by mutex_
};

}  // namespace ovp::ipc
