// ovsim's web server: the service's pages that the user interface shows in its HTML dialogs (the
// closing-price search, the material calendar, the live-broadcast consent page, notice pages) and
// any other file of its data folder, over plain HTTP on loopback. Every request is recorded, so a
// test sees what a page asked for.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "sim/SimServer.h"

namespace httplib {
class Server;
}

struct WebOptions {
    std::uint16_t port = 0;            // 0: any free port
    std::filesystem::path dataFolder;  // the pages (sim/data/web)
};

class WebServer final : public SimServer {
public:
    struct Request {
        std::string method;
        std::string target;  // path and query as asked
    };

    // Throws when the folder is missing or the port cannot be bound.
    explicit WebServer(WebOptions options);
    ~WebServer() override;

    std::string Name() const override { return "web"; }
    std::uint16_t Port() const override { return port_; }
    // "http://127.0.0.1:PORT": the origin the user interface is configured with.
    std::string Origin() const;

    // Serves `body` at `path` besides the folder's files (tests add their probe pages here).
    void AddPage(const std::string& path, std::string body, std::string contentType = "text/html; charset=utf-8");
    std::vector<Request> Requests() const;
    bool WaitFor(const std::function<bool(const std::vector<Request>&)>& done, std::chrono::milliseconds timeout) const;

private:
    std::unique_ptr<httplib::Server> server_;
    std::uint16_t port_ = 0;
    std::thread thread_;
    struct State;  // the recorded requests and the added pages, shared with the handler
    std::shared_ptr<State> state_;
};
