#include "sim/web/WebServer.h"

#include <httplib.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <stdexcept>

struct WebServer::State {
    struct Page {
        std::string body;
        std::string contentType;
    };
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::vector<Request> requests;
    std::map<std::string, Page> pages;  // the server's routes cannot change while it listens
};

WebServer::WebServer(WebOptions options)
    : server_(std::make_unique<httplib::Server>()), state_(std::make_shared<State>())
{
    if (!options.dataFolder.empty() && !std::filesystem::is_directory(options.dataFolder))
        throw std::runtime_error("web: no folder " + options.dataFolder.string());
    server_->set_file_extension_and_mimetype_mapping("aspx", "text/html; charset=utf-8");
    server_->set_file_extension_and_mimetype_mapping("html", "text/html; charset=utf-8");
    server_->set_file_extension_and_mimetype_mapping("js", "text/javascript; charset=utf-8");
    // The mount point serves files below the folder only (".." segments are refused).
    if (!options.dataFolder.empty() && !server_->set_mount_point("/", options.dataFolder.string()))
        throw std::runtime_error("web: cannot serve " + options.dataFolder.string());
    server_->set_pre_routing_handler([state = state_](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(state->mutex);
        state->requests.push_back({req.method, req.target});
        state->changed.notify_all();
        auto it = state->pages.find(req.path);
        if (it == state->pages.end())
            return httplib::Server::HandlerResponse::Unhandled;
        res.set_content(it->second.body, it->second.contentType.c_str());
        return httplib::Server::HandlerResponse::Handled;
    });
    // One request per connection: a kept-alive browser connection would hold the stop for seconds.
    server_->set_keep_alive_max_count(1);
    if (options.port == 0) {
        const int port = server_->bind_to_any_port("127.0.0.1");
        if (port <= 0)
            throw std::runtime_error("web: cannot listen");
        port_ = static_cast<std::uint16_t>(port);
    } else {
        if (!server_->bind_to_port("127.0.0.1", options.port))
            throw std::runtime_error("web: cannot listen on port " + std::to_string(options.port));
        port_ = options.port;
    }
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // stop() ends only a server that already runs: wait for it, so a quick destruction cannot
    // leave the listening thread behind.
    while (!server_->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

WebServer::~WebServer()
{
    server_->stop();
    if (thread_.joinable())
        thread_.join();
}

std::string WebServer::Origin() const
{
    return "http://127.0.0.1:" + std::to_string(port_);
}

void WebServer::AddPage(const std::string& path, std::string body, std::string contentType)
{
    std::lock_guard lock(state_->mutex);
    state_->pages[path] = {std::move(body), std::move(contentType)};
}

std::vector<WebServer::Request> WebServer::Requests() const
{
    std::lock_guard lock(state_->mutex);
    return state_->requests;
}

bool WebServer::WaitFor(const std::function<bool(const std::vector<Request>&)>& done,
                        std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(state_->mutex);
    return state_->changed.wait_for(lock, timeout, [&] { return done(state_->requests); });
}
