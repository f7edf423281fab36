// ovsim's web server: the service's pages that the user interface shows in its HTML dialogs (the
// closing-price search, the material calendar, the live-broadcast consent page, notice pages),
// any other file of its data folder, and routes that answer from the request's query, over plain
// HTTP on loopback. Every request is recorded with its headers, so a test sees what a page or a
// program asked for; fault switches delay the answers, replace their status, cut their body short
// or leave out its length.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "sim/base/SimServer.h"

namespace httplib {
class Server;
}

struct WebOptions {
    std::uint16_t port = 0;            // 0: any free port
    std::filesystem::path dataFolder;  // the pages (sim/data/web)
};

// What every answer suffers until the switches change again.
struct WebFaults {
    std::chrono::milliseconds delay{0};  // the answer waits this long
    int status = 0;                      // the answer's status is this one (0: its own)
    bool truncatedBody = false;          // Content-Length is the whole body's, half of it is sent, then the close
    bool noContentLength = false;        // no Content-Length: the body ends where the connection does
    std::string pathPrefix{};            // only answers whose path starts so suffer them (empty: all)
};

class WebServer final : public SimServer {
public:
    struct Request {
        std::string method;
        std::string target;                                        // path and query as asked
        std::string path;                                          // without the query
        std::multimap<std::string, std::string> query;             // decoded
        std::vector<std::pair<std::string, std::string>> headers;  // as sent
        // The first header of that name (any case), empty when absent.
        std::string Header(const std::string& name) const;
        // The first query value of that key, empty when absent.
        std::string Query(const std::string& key) const;
    };
    struct Reply {
        int status = 200;
        std::string body;
        std::string contentType = "text/html; charset=utf-8";
    };
    using Handler = std::function<Reply(const Request&)>;

    // Throws when the folder is missing or the port cannot be bound.
    explicit WebServer(WebOptions options);
    ~WebServer() override;

    std::string Name() const override { return "web"; }
    std::uint16_t Port() const override { return port_; }
    // "http://127.0.0.1:PORT": the origin the user interface is configured with.
    std::string Origin() const;

    // Answers `path` from the request (its query, its headers), before the folder's files. Several
    // routes may share a path, each answering its own queries and 404 to the others: the newest
    // route's answer is sent unless it is 404, else the next older one's, and so on.
    void AddRoute(const std::string& path, Handler handler);
    // Serves `body` at `path` besides the folder's files (tests add their probe pages here).
    void AddPage(const std::string& path, std::string body, std::string contentType = "text/html; charset=utf-8");
    void SetFaults(const WebFaults& faults);
    std::vector<Request> Requests() const;
    bool WaitFor(const std::function<bool(const std::vector<Request>&)>& done, std::chrono::milliseconds timeout) const;

private:
    std::unique_ptr<httplib::Server> server_;
    std::uint16_t port_ = 0;
    std::thread thread_;
    struct State;  // the recorded requests, the routes and the faults, shared with the handlers
    std::shared_ptr<State> state_;
};
