#pragma once
// Window messages declared once with their number, payload type and ownership, so the post or
// send and the handler are both written against that one declaration and the compiler checks
// the two ends. No handler reads an lParam by convention:
//  - ValueMessage<N>: wParam and lParam are plain values (codes, handles, counts).
//  - OwnedMessage<N, T>: lParam is a T the receiver adopts. It is only ever posted; when the post
//    fails or the window is gone before handling it, the payload is freed here.
//  - BorrowedMessage<N, T>: lParam is a T the sender keeps; it is only ever sent, and the payload
//    lives for the length of that send.
// Payload pointers never leave the process: a typed post or send to another process's window is
// refused (an owned payload is freed). Several receivers may declare different payloads for one
// number (the system overloads UM_PACKET); each window routes by its own declarations.
//
//   using UmNotify = ovp::OwnedMessage<2132, ov::Packet>;
//   ovp::Post<UmNotify>(view, 0, std::make_unique<ov::Packet>(...));
//   LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
//       return ovp::MessageRouter(msg, w, l)
//           .On<UmNotify>([&](WPARAM, std::unique_ptr<ov::Packet> p) { Show(*p); })
//           .Or([&] { return Base::WindowProc(msg, w, l); });
//   }
#include <concepts>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "platform/window/Window.h"

namespace ovp {

enum class Ownership { Value, Owned, Borrowed };

template <UINT N, class P, Ownership O>
struct MessageDecl {
    static constexpr UINT number = N;
    using Payload = P;
    static constexpr Ownership ownership = O;
};

template <UINT N>
using ValueMessage = MessageDecl<N, void, Ownership::Value>;
template <UINT N, class T>
using OwnedMessage = MessageDecl<N, std::remove_const_t<T>, Ownership::Owned>;
// T may be const: the handler then gets a const reference.
template <UINT N, class T>
using BorrowedMessage = MessageDecl<N, T, Ownership::Borrowed>;

template <class M>
concept Message = requires
{
    {
        M::number
        } -> std::convertible_to<UINT>;
    {
        M::ownership
        } -> std::convertible_to<Ownership>;
    typename M::Payload;
};

// What a handler of M must accept: (WPARAM, LPARAM) for a value message, (WPARAM,
// std::unique_ptr<T>) for an owned one, (WPARAM, T&) for a borrowed one. It returns void (the
// result is 0) or something convertible to LRESULT.
template <class M, class F>
concept HandlerFor = Message<M> && [] {
    if constexpr (M::ownership == Ownership::Value)
        return std::is_invocable_v<F, WPARAM, LPARAM>;
    else if constexpr (M::ownership == Ownership::Owned)
        return std::is_invocable_v<F, WPARAM, std::unique_ptr<typename M::Payload>>;
    else
        return std::is_invocable_v<F, WPARAM, typename M::Payload&>;
}();

namespace detail {
inline bool IsOwnProcess(Hwnd hwnd)
{
    return hwnd.pid() == CurrentProcessId();
}

template <class F, class... A>
LRESULT CallHandler(F& f, A&&... a)
{
    using R = std::invoke_result_t<F&, A...>;
    if constexpr (std::is_void_v<R>) {
        f(std::forward<A>(a)...);
        return 0;
    } else {
        return static_cast<LRESULT>(f(std::forward<A>(a)...));
    }
}
}  // namespace detail

// --- Sending ---------------------------------------------------------------------------------
template <Message M>
requires(M::ownership == Ownership::Value) bool Post(Hwnd hwnd, WPARAM wParam = 0, LPARAM lParam = 0)
{
    return PostMessage(hwnd, M::number, wParam, lParam);
}

template <Message M>
requires(M::ownership == Ownership::Value) LRESULT Send(Hwnd hwnd, WPARAM wParam = 0, LPARAM lParam = 0)
{
    return SendMessage(hwnd, M::number, wParam, lParam);
}

template <Message M>
requires(M::ownership == Ownership::Value) bool SendTimeout(Hwnd hwnd, WPARAM wParam, LPARAM lParam,
                                                            std::chrono::milliseconds timeout,
                                                            LRESULT* result = nullptr)
{
    return SendMessageTimeout(hwnd, M::number, wParam, lParam, timeout, result);
}

// Hands the payload to the window's thread; false (and the payload freed) when it cannot arrive.
template <Message M>
requires(M::ownership == Ownership::Owned) bool Post(Hwnd hwnd, WPARAM wParam,
                                                     std::unique_ptr<typename M::Payload> payload)
{
    if (!detail::IsOwnProcess(hwnd))
        return false;  // the unique_ptr frees it
    return PostMessageOwned(hwnd, M::number, wParam, std::move(payload));
}

// The handler reads (or, for a non-const payload, fills in) the sender's object while this call
// waits; 0 when the window is missing, of another process, or gone before handling it.
template <Message M>
requires(M::ownership == Ownership::Borrowed) LRESULT Send(Hwnd hwnd, WPARAM wParam, typename M::Payload& payload)
{
    if (!detail::IsOwnProcess(hwnd))
        return 0;
    using Bare = std::remove_const_t<typename M::Payload>;
    return SendMessage(hwnd, M::number, wParam, reinterpret_cast<LPARAM>(const_cast<Bare*>(&payload)));
}

// --- Receiving -------------------------------------------------------------------------------
// Runs `handler` when `msg` is M's number and returns its result; otherwise nothing.
template <Message M, class F>
std::optional<LRESULT> Handle(UINT msg, WPARAM wParam, LPARAM lParam, F&& handler)
{
    static_assert(HandlerFor<M, F>, "the handler does not take this message's payload");
    if (msg != M::number)
        return std::nullopt;
    if constexpr (M::ownership == Ownership::Value) {
        return detail::CallHandler(handler, wParam, lParam);
    } else if constexpr (M::ownership == Ownership::Owned) {
        std::unique_ptr<typename M::Payload> owned(reinterpret_cast<typename M::Payload*>(lParam));
        if (!owned)
            return 0;
        return detail::CallHandler(handler, wParam, std::move(owned));
    } else {
        auto* borrowed = reinterpret_cast<typename M::Payload*>(lParam);
        if (!borrowed)
            return 0;
        return detail::CallHandler(handler, wParam, *borrowed);
    }
}

// Routes one message through a chain of typed handlers; the first declaration whose number
// matches handles it, and Or() gives the fall-back (the base class's WindowProc) for the rest.
class MessageRouter {
public:
    MessageRouter(UINT msg, WPARAM wParam, LPARAM lParam) : msg_(msg), wParam_(wParam), lParam_(lParam) {}

    template <Message M, class F>
    MessageRouter& On(F&& handler)
    {
        static_assert(HandlerFor<M, F>, "the handler does not take this message's payload");
        if (!result_)
            result_ = Handle<M>(msg_, wParam_, lParam_, std::forward<F>(handler));
        return *this;
    }
    // Any message number the window handles untyped (the system's own, such as WM_TIMER).
    template <class F>
    MessageRouter& OnValue(UINT number, F&& handler)
    {
        if (!result_ && msg_ == number)
            result_ = detail::CallHandler(handler, wParam_, lParam_);
        return *this;
    }

    bool handled() const { return result_.has_value(); }
    template <class F>
    LRESULT Or(F&& fallback)
    {
        return result_ ? *result_ : static_cast<LRESULT>(fallback());
    }

private:
    UINT msg_;
    WPARAM wParam_;
    LPARAM lParam_;
    std::optional<LRESULT> result_;
};

// The copy-data record as a borrowed message: wParam is the sender's window.
using CopyDataMessage = BorrowedMessage<WM_COPYDATA, const COPYDATASTRUCT>;

}  // namespace ovp
