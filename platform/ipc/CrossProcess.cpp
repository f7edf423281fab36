/*
 * Carries window calls between processes by asking the process whose id is part of the handle.
 * Posts, sends and window checks for foreign handles arrive through hooks set at load time and go
 * out as framed requests through IpcClient; copy-data to a local window is delivered here
 * directly. Listing and broadcasting start with this process's own endpoint and then ask each live
 * peer in turn. Without an endpoint, publishing fails and listings and broadcasts come back empty
 * or zero. A peer that gives no usable reply counts as a failure or is passed over.
 */
#include "platform/ipc/CrossProcess.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

#include "platform/ipc/IpcClient.h"
#include "platform/ipc/IpcEndpoint.h"
#include "platform/window/ThreadQueue.h"
#include "platform/window/Window.h"
#include "platform/window/WindowRegistry.h"

namespace ovp {

using namespace std::chrono_literals;
using ipc::FrameKind;
using ipc::IpcClient;
using ipc::IpcEndpoint;
using ipc::ResultStatus;

namespace {

// Questions that the peer's endpoint thread answers by itself, without waiting on a window's thread.
constexpr auto kQueryTimeout = 1000ms;
// A post waits only for the peer to queue it.
constexpr auto kPostTimeout = 2000ms;
// 87,600 hours, about ten years: a finite duration that stands for "no limit" where a send has to
// be given one.
constexpr auto kNoLimit = std::chrono::hours(24 * 365 * 10);

bool IsLocal(Hwnd hwnd)
{
    return hwnd.pid() == detail::CurrentProcessId();
}

// Empty when no reply came in time or its body could not be read. A filled result still carries
// the peer's status, which callers test before they use the value.
std::optional<ipc::ResultBody> RequestResult(std::uint32_t pid, FrameKind kind, std::string_view head,
                                             std::string_view payload, std::chrono::milliseconds timeout,
                                             Hwnd route = {})
{
    auto reply = IpcClient::instance().request(pid, kind, head, payload, FrameKind::Result, timeout, route.value);
    if (!reply)
        return std::nullopt;
    return ipc::ReadFixedBody<ipc::ResultBody>(*reply);
}

// Two ways to deliver: straight from the caller's bytes when the caller stays until the handler
// returns, or from a shared copy when it may leave earlier.
bool SendLocalCopyData(Hwnd target, Hwnd sender, WPARAM code, std::string_view bytes, std::chrono::milliseconds timeout,
                       LRESULT* result)
{
    // A window of the calling thread is called directly even with a finite time-out, so the
    // time-out does not cut that handler short.
    const bool ownThread = WindowRegistry::instance().windowOf(target, detail::ThreadQueue::currentIfAny()) != nullptr;
    if (timeout.count() < 0 || ownThread) {
        // The caller waits for the handler to end (a direct call on the owner thread), so the
        // handler may read the caller's bytes.
        COPYDATASTRUCT cds{code, std::uint32_t(bytes.size()), bytes.empty() ? nullptr : bytes.data()};
        return SendMessageTimeout(target, WM_COPYDATA, sender.toWParam(), reinterpret_cast<LPARAM>(&cds), kNoLimit,
                                  result);
    }
    // The caller may give up while the handler runs: the handler then works on a copy that a
    // delivering thread keeps until the handler returns.
    struct Delivery {
        std::string bytes;
        std::function<void()> wake;
        std::atomic<bool> done{false};
        bool handled = false;
        LRESULT result = 0;
    };
    // Shared by caller and delivering thread, because either may finish last: after a time-out the
    // thread alone keeps the bytes and the result slot alive.
    auto d = std::make_shared<Delivery>();
    d->bytes.assign(bytes);
    // Taken here, on the calling thread, since that is the thread to wake; the delivering thread
    // would get its own waker.
    d->wake = detail::CurrentThreadWaker();
    std::thread([d, target, sender, code] {
        COPYDATASTRUCT cds{code, std::uint32_t(d->bytes.size()), d->bytes.empty() ? nullptr : d->bytes.data()};
        d->handled = SendMessageTimeout(target, WM_COPYDATA, sender.toWParam(), reinterpret_cast<LPARAM>(&cds),
                                        kNoLimit, &d->result);
        // The release store comes after handled and result are written, and the acquire load in
        // the wait pairs with it, so the caller sees both. Waking before the store could let the
        // waiter find done still false and sleep on.
        d->done.store(true, std::memory_order_release);
        d->wake();
    }).detach();
    // Sends to this thread's windows are still served during the wait, so a handler that sends
    // back to the caller does not deadlock.
    if (!detail::WaitServingSends([&] { return d->done.load(std::memory_order_acquire); }, timeout))
        return false;
    if (d->handled && result)
        *result = d->result;
    return d->handled;
}

bool ForeignIsWindow(Hwnd hwnd)
{
    ipc::TargetBody body{hwnd.value};
    auto r = RequestResult(hwnd.pid(), FrameKind::IsWindow, ipc::BytesOf(body), {}, kQueryTimeout);
    // An unreachable process and a refused question both count as "not a window".
    return r && ResultStatus(r->status) == ResultStatus::Ok && r->value == 1;
}

bool ForeignPost(Hwnd hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_COPYDATA)
        return false;  // its data would not travel: only a send copies it
    ipc::MessageBody body{hwnd.value, msg, 0, std::uint64_t(wParam), std::int64_t(lParam)};
    auto r = RequestResult(hwnd.pid(), FrameKind::Post, ipc::BytesOf(body), {}, kPostTimeout);
    return r && ResultStatus(r->status) == ResultStatus::Ok;
}

bool ForeignSend(Hwnd hwnd, UINT msg, WPARAM wParam, LPARAM lParam, std::chrono::milliseconds timeout, LRESULT* result)
{
    // Here lParam points into this process's memory, so the structure is unpacked and its bytes
    // are sent as a payload instead of the pointer.
    if (msg == WM_COPYDATA) {
        const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        // A null data pointer is accepted only with a count of zero.
        if (!cds || (cds->cbData && !cds->lpData))
            return false;
        return SendCopyData(hwnd, Hwnd::fromWParam(wParam), cds->dwData,
                            std::string_view(static_cast<const char*>(cds->lpData), cds->cbData), timeout, result);
    }
    ipc::MessageBody body{hwnd.value, msg, 0, std::uint64_t(wParam), std::int64_t(lParam)};
    // The target handle also goes along as the route, which the shorter questions above leave
    // empty.
    auto r = RequestResult(hwnd.pid(), FrameKind::Send, ipc::BytesOf(body), {}, timeout, hwnd);
    if (!r || ResultStatus(r->status) != ResultStatus::Ok)
        return false;
    if (result)
        *result = r->value;
    return true;
}

// PostMessage, SendMessage and IsWindow hand other processes' handles to these from the start.
const bool g_hooksInstalled = [] {
    // The constant exists for its initializer, which installs the hooks as a side effect during
    // static initialization.
    detail::SetForeignWindowHooks(detail::ForeignWindowHooks{&ForeignIsWindow, &ForeignPost, &ForeignSend});
    return true;
}();

}  // namespace

bool PublishWindow(Hwnd hwnd, std::string_view title, std::string_view className)
{
    IpcEndpoint* endpoint = IpcEndpoint::get();
    return endpoint && endpoint->publish(hwnd, title, className);
}

bool PublishWindow(const Window& window)
{
    return PublishWindow(window.handle(), window.title(), window.className());
}

void UnpublishWindow(Hwnd hwnd)
{
    if (IpcEndpoint* endpoint = IpcEndpoint::get())
        endpoint->unpublish(hwnd);
}

std::vector<PublishedWindow> EnumPublishedWindows(std::string_view className, std::string_view title)
{
    IpcEndpoint* endpoint = IpcEndpoint::get();
    if (!endpoint)
        return {};
    // Own windows come straight from the endpoint, without a request.
    std::vector<ipc::WindowListEntry> all = endpoint->published(className, title);
    const auto query = ipc::EncodeListQuery(className, title);
    // Peers are asked one after another, so the waits for silent ones add up: two can take two
    // seconds.
    for (std::uint32_t pid : endpoint->livePeers()) {
        auto reply =
            IpcClient::instance().request(pid, FrameKind::ListWindows, std::string_view(query.data(), query.size()), {},
                                          FrameKind::WindowList, kQueryTimeout);
        if (!reply)
            continue;
        auto entries = ipc::ParseWindowList(*reply);
        if (!entries)
            continue;
        for (auto& e : *entries) {
            // A process answers for its own windows only, and only with what was asked for.
            if (e.hwnd.pid() != pid || (!className.empty() && e.className != className) ||
                (!title.empty() && e.title != title))
                continue;
            all.push_back(std::move(e));
        }
    }
    // Newest first. The sort is stable, so with equal times own windows stay ahead of those of
    // peers: own 5, peer 9, peer 5 becomes peer 9, own 5, peer 5.
    std::stable_sort(all.begin(), all.end(),
                     [](const auto& a, const auto& b) { return a.publishedAt > b.publishedAt; });
    std::vector<PublishedWindow> out;
    out.reserve(all.size());
    for (auto& e : all)
        out.push_back(PublishedWindow{e.hwnd, std::move(e.title), std::move(e.className)});
    return out;
}

Hwnd FindPublishedWindow(std::string_view className, std::string_view title)
{
    auto all = EnumPublishedWindows(className, title);
    return all.empty() ? Hwnd{} : all.front().hwnd;
}

int CountPublishedWindows(std::string_view className)
{
    return int(EnumPublishedWindows(className, {}).size());
}

bool SendCopyData(Hwnd target, Hwnd sender, WPARAM code, std::string_view bytes, std::chrono::milliseconds timeout,
                  LRESULT* result)
{
    if (!target)
        return false;
    if (IsLocal(target))
        return SendLocalCopyData(target, sender, code, bytes, timeout, result);
    // The size limit applies only to bytes that leave the process; local deliveries have returned
    // above.
    if (bytes.size() > ipc::kMaxCopyDataBytes)
        return false;
    ipc::CopyDataHead head{target.value, sender.value, std::uint64_t(code)};
    auto r = RequestResult(target.pid(), FrameKind::CopyData, ipc::BytesOf(head), bytes, timeout, target);
    if (!r || ResultStatus(r->status) != ResultStatus::Ok)
        return false;
    // The caller's result is left untouched on every failure path.
    if (result)
        *result = r->value;
    return true;
}

int BroadcastMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    IpcEndpoint* endpoint = IpcEndpoint::get();
    if (!endpoint || msg == WM_COPYDATA)
        return 0;  // copy-data is sent, never posted
    int reached = endpoint->postToPublished(msg, wParam, lParam);
    // Handle 0, because the message is meant for all the peer's published windows and not for one
    // target.
    ipc::MessageBody body{0, msg, 0, std::uint64_t(wParam), std::int64_t(lParam)};
    for (std::uint32_t pid : endpoint->livePeers()) {
        auto r = RequestResult(pid, FrameKind::Broadcast, ipc::BytesOf(body), {}, kPostTimeout);
        // Each peer answers with the number of windows it reached: 2 here, 3 in one peer and a
        // second peer silent give 5.
        if (r && ResultStatus(r->status) == ResultStatus::Ok && r->value > 0)
            reached += int(r->value);
    }
    return reached;
}

void AllowMessageFromOtherProcesses(UINT msg)
{
    if (IpcEndpoint* endpoint = IpcEndpoint::get())
        endpoint->allowMessage(msg);
}

// The filter is handed over to the endpoint; without an endpoint it is dropped and nothing is
// registered.
void AllowMessageFromOtherProcesses(UINT msg, std::function<bool(std::uint32_t pid)> accept)
{
    if (IpcEndpoint* endpoint = IpcEndpoint::get())
        endpoint->allowMessage(msg, std::move(accept));
}

}  // namespace ovp
