/*
 * Runs an HTTP server on the loopback address that answers from registered handlers or a data
 * folder and can spoil its answers on purpose. The constructor sets up the hooks, binds the port
 * and starts the listening thread. For each request the pre-routing hook records it, waits out the
 * delay and asks the path's handlers; a path without handlers falls through to the folder. The
 * post-routing hook then applies the status and body faults. Hooks and public methods meet in
 * State, under its mutex.
 */
#include "sim/web/WebServer.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <mutex>
#include <stdexcept>

// The hooks hold this through a shared pointer of their own. Requests are kept for the server's
// whole life, and a path's handlers stand in the order they were added.
struct WebServer::State {
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::vector<Request> requests;
    std::map<std::string, std::vector<Handler>> routes;  // the server's own routes cannot change while it listens
    WebFaults faults;
};

namespace {

WebServer::Request Record(const httplib::Request& req)
{
    WebServer::Request r{req.method, req.target, req.path, {req.params.begin(), req.params.end()}, {}};
    for (const auto& [name, value] : req.headers)
        r.headers.emplace_back(name, value);
    return r;
}

// HTTP header names do not depend on case, so "content-type" has to find "Content-Type".
bool SameName(const std::string& a, const std::string& b)
{
    return std::ranges::equal(a, b, [](char x, char y) { return std::tolower(x) == std::tolower(y); });
}

// The body the handlers or the folder gave, sent as the faults say: half of it under the whole
// length, or all of it without a length.
void ShapeBody(httplib::Response& res, const WebFaults& faults)
{
    if (!faults.truncatedBody && !faults.noContentLength)
        return;
    // The providers below run after this function has returned, when the answer is written, so
    // they share ownership of the body.
    auto body = std::make_shared<std::string>(std::move(res.body));
    res.body.clear();
    const std::string type = res.get_header_value("Content-Type");
    if (faults.truncatedBody) {
        // With 1001 bytes, 1001 are announced and 500 sent: the first call writes min(1001, 500),
        // the next starts at offset 500 and fails. If both body faults are set, this one wins.
        const std::size_t half = body->size() / 2;
        res.set_content_provider(body->size(), type,
                                 [body, half](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                     if (offset >= half)
                                         return false;  // the connection closes short of the length it announced
                                     sink.write(body->data() + offset, std::min(length, half - offset));
                                     return true;
                                 });
    } else {
        // The length was written into the headers before the faults act.
        res.headers.erase("Content-Length");
        // Without a length the closing connection marks the end of the body. The call after the
        // last byte reports done(); returning false there would count as a failure instead.
        res.set_content_provider(type, [body](std::size_t offset, httplib::DataSink& sink) {
            if (offset < body->size())
                sink.write(body->data() + offset, body->size() - offset);
            else
                sink.done();
            return true;
        });
    }
}

}  // namespace

std::string WebServer::Request::Header(const std::string& name) const
{
    for (const auto& [n, v] : headers)
        if (SameName(n, name))
            return v;
    return {};
}

// A missing key and an empty value both give an empty string.
std::string WebServer::Request::Query(const std::string& key) const
{
    auto it = query.find(key);
    return it == query.end() ? std::string() : it->second;
}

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
        Request request = Record(req);
        std::vector<Handler> handlers;
        std::chrono::milliseconds delay{0};
        {
            std::lock_guard lock(state->mutex);
            // Recorded before the delay and the handlers, so WaitFor can see a request whose
            // answer is still pending.
            state->requests.push_back(request);
            state->changed.notify_all();
            // An empty prefix matches every path.
            if (req.path.starts_with(state->faults.pathPrefix))
                delay = state->faults.delay;
            // The handlers are copied out so that they, like the sleep, run without the mutex; a
            // handler may therefore call AddRoute or Requests.
            if (auto it = state->routes.find(req.path); it != state->routes.end())
                handlers = it->second;
        }
        if (delay.count() > 0)
            std::this_thread::sleep_for(delay);
        // Unhandled passes the request on to the mounted folder. Once a path has a handler the
        // folder is not asked, even if every handler says 404.
        if (handlers.empty())
            return httplib::Server::HandlerResponse::Unhandled;
        Reply reply;
        // The newest handler goes first and a 404 passes the request to the one added before it,
        // so pages can share a path and tell their requests apart by the query. If all refuse, the
        // oldest one's reply is sent.
        for (auto it = handlers.rbegin(); it != handlers.rend(); ++it) {
            reply = (*it)(request);
            if (reply.status != 404)
                break;
        }
        res.status = reply.status;
        res.set_content(reply.body, reply.contentType.c_str());
        return httplib::Server::HandlerResponse::Handled;
    });
    // The faults act on every answer: the routes', the folder's and the refusals.
    server_->set_post_routing_handler([state = state_](const httplib::Request& req, httplib::Response& res) {
        WebFaults faults;
        {
            std::lock_guard lock(state->mutex);
            faults = state->faults;
        }
        if (!req.path.starts_with(faults.pathPrefix))
            return;
        // Status 0 keeps the answer's own status.
        if (faults.status)
            res.status = faults.status;
        ShapeBody(res, faults);
    });
    // One request per connection: a kept-alive browser connection would hold the stop for seconds.
    server_->set_keep_alive_max_count(1);
    // Binding happens here and not on the thread, so a failure reaches the caller as an exception
    // and port_ is known before Origin() can be called. Port 0 takes any free port.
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
    // stop() makes listen_after_bind return. The join has to follow, as destroying a joinable
    // std::thread ends the program.
    server_->stop();
    if (thread_.joinable())
        thread_.join();
}

std::string WebServer::Origin() const
{
    return "http://127.0.0.1:" + std::to_string(port_);
}

// Works while the server listens, because the hook looks routes up per request; a request already
// past its lookup keeps the handlers it copied.
void WebServer::AddRoute(const std::string& path, Handler handler)
{
    std::lock_guard lock(state_->mutex);
    state_->routes[path].push_back(std::move(handler));
}

// The page always answers 200, so handlers added earlier for the path are no longer reached.
void WebServer::AddPage(const std::string& path, std::string body, std::string contentType)
{
    AddRoute(path, [reply = Reply{200, std::move(body), std::move(contentType)}](const Request&) { return reply; });
}

// Replaces the whole set. A request still waiting out its delay takes its status and body faults
// from the new one.
void WebServer::SetFaults(const WebFaults& faults)
{
    std::lock_guard lock(state_->mutex);
    state_->faults = faults;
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
    // `done` is called with the mutex held, so it must not call back into Requests or AddRoute. It
    // is tried at once, so earlier requests count, and after the timeout its last result is
    // returned.
    return state_->changed.wait_for(lock, timeout, [&] { return done(state_->requests); });
}
